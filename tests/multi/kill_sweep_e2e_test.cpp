// The work that moves gold, gems or items between records and files, killed at each of its
// moments by each signal (kill_sweep.hpp): a fatal blow in a fight against a player who is
// away and in a creature fight, a win over a player who is away and a grab of its purse, a
// purchase and a sale, a script that pays for an item, a take from the guild treasury.
#include <array>
#include <tuple>

#include "kill_sweep.hpp"

#include "engine/text/text_file.hpp"
#include "fight_walk.hpp"

namespace {
using namespace kill_sweep;
using two_node::set16;
using two_node::set32;

// Fields of the records, at their offsets.
constexpr std::size_t attack_at = 68, defense_at = 70, shield_at = 72, guild_at = 80, hit_points_at = 86,
                      max_hit_points_at = 88, gold_at = 159, gems_at = 167, luck_at = 78, level_at = 175,
                      skill_uses_at = 179, thief_at = 185, dead_at = 291;

void set_text(std::string& rec, std::size_t at, const std::string& text) {
    rec[at] = static_cast<char>(text.size());
    rec.replace(at + 1, text.size(), text);
}

// Guild 1 with its hall, led by the character of that number, its treasury holding gold and gems.
std::string guild_with_hall(int leader) {
    std::string g(217, '\0');
    set16(g, 0, 1);
    set_text(g, 2, "Gilders");
    set16(g, 23, leader);
    g[25] = 1;
    set_text(g, 26, "pass");
    set32(g, 134, 3000);
    set16(g, 138, 7);
    set16(g, 140, 8);
    set_text(g, 142, "Brutus");
    return g;
}

// The game every trial starts from, after today's maintenance: Bess (Anna Berg, node 1)
// carries a dagger she bought, 5,000 gold and leads guild 1, whose hall's treasury holds
// 3,000 gold and 7 gems; Dora (Carl Dorn, node 2) is away with 2,000 gold; every weapon of
// the shop is in stock five times.
void lay_out(const std::string& dir) {
    const char* data = std::getenv("QV_DATA_DIR");
    copy_tree(data ? data : "data", dir);
    ASSERT_EQ(two_node::start_game(dir, {"MAINT"}).term->wait_exit(two_node::wait_ms), 0);
    caller bess = two_node::start_game(dir, {"/L", "/N1"}, 1);
    two_node::enter(bess, "Anna Berg", "Bess");
    for (auto [keys, wanted] : {std::pair{"w", "Command? [L] : "},
                                {"b", "Choice : "},
                                {"1\r", "[Y] :"},
                                {"y", "Command? [L] : "},
                                {"l", "Command  : "}})
        bess.type(keys, wanted);
    ASSERT_EQ(two_node::leave(bess), 0);
    caller dora = two_node::start_game(dir, {"/L", "/N2"}, 2);
    two_node::enter(dora, "Carl Dorn", "Dora");
    ASSERT_EQ(two_node::leave(dora), 0);
    int bess_number = 0;
    two_node::change_players(dir + "/players.dat", [&](const std::string& name, std::string& r) {
        if (name == "BESS") {
            bess_number = static_cast<int>(le_at(r, 62, 2));
            set32(r, gold_at, 5000);
            set16(r, guild_at, 1);
        }
        if (name == "DORA") set32(r, gold_at, 2000);
    });
    write_file(dir + "/guilds.dat", guild_with_hall(bess_number));
    std::string stock = read_file(dir + "/weapon.shp");
    for (std::size_t at = 0; at + 52 <= stock.size(); at += 52) set16(stock, at + 46, 5);
    write_file(dir + "/weapon.shp", stock);
}

using record_change = std::function<void(const std::string& name, std::string& rec)>;
using dialogue = std::vector<std::pair<std::string, std::string>>;

// A caller's work: the records changed as given, the caller back in the town square on the
// node, the keys that bring the caller up to the key of the work (each with the text it brings
// up), and the text that shows the work over.
std::function<void(trial&)> caller_at(int node, std::string bbs_name, record_change change, dialogue keys,
                                      std::string key, std::string end_text) {
    return [=](trial& t) {
        if (change) t.change_players(change);
        caller& c = t.start(node);
        two_node::come_back(c, bbs_name);
        for (const auto& [k, wanted] : keys) c.type(k, wanted);
        t.typed = &c;
        t.key = key;
        t.end_text = end_text;
    };
}
// A caller logged on at the node (the entry's own dialogue), brought up to the key of the work.
void log_on_at(trial& t, int node, const std::string& bbs_name, const dialogue& keys, std::string key,
               std::string end_text) {
    caller& c = t.start(node);
    two_node::log_on(c, bbs_name);
    for (const auto& [k, wanted] : keys) c.type(k, wanted);
    t.typed = &c;
    t.key = std::move(key);
    t.end_text = std::move(end_text);
}
std::function<void(trial&)> bess_at(record_change change, dialogue keys, std::string key, std::string end_text) {
    return caller_at(1, "Anna Berg", std::move(change), std::move(keys), std::move(key), std::move(end_text));
}

// The records of guilds.dat that hold the name.
int guilds_named(trial& t, const std::string& name) {
    int n = 0;
    each_record(t.game.file("guilds.dat"), 217, [&](const std::string& g) { n += g.substr(3, name.size()) == name; });
    return n;
}
std::int64_t guild_of(trial& t, const std::string& name) { return le_at(t.stored(name), guild_at, 2); }

// Bess's dagger made an unknown Ring of Combat worth the same, the last record of her
// inventory file: her first item.
void unknown_ring(trial& t) {
    std::string items = read_file(t.game.file("invt0001.dat"));
    for (std::size_t at = 0; at + 70 <= items.size(); at += 70) {
        if (items.substr(at + 1, 6) != "Dagger") continue;
        std::string ring(70, '\0');
        set_text(ring, 0, "Ring of Combat");
        ring.replace(25, 4, items.substr(at + 25, 4));
        set16(ring, 31, 5);
        set32(ring, 41, 1 | 4 | 128);
        set_text(ring, 45, "RCom-03091997-QZ-N");
        items.erase(at, 70);
        items += ring;
        break;
    }
    write_file(t.game.file("invt0001.dat"), items);
}

// Bess at one hit point, her shield and defense gone: the next blow kills her.
// Bess attacks Dora, who is away, from the town square, up to the fight's prompt.
const dialogue attack_dora_away = {{"p", "Command? [L] : "},
                                   {"a", "Who do you wish to attack : "},
                                   {"dora\r", "[Y] :"},
                                   {"y", "Attack Dora? (Y/N) [Y] :"},
                                   {"y", "Command? [A] : "}};

void bess_at_death_door(std::string& r, int level) {
    set16(r, hit_points_at, 1);
    set16(r, shield_at, 0);
    set16(r, level_at, level);
    set16(r, defense_at, -500);
}

std::int64_t gold_of(trial& t, const std::string& name) { return le_at(t.stored(name), gold_at, 4); }

// Daggers in Bess's inventory file.
int daggers(trial& t) {
    int n = 0;
    each_record(t.game.file("invt0001.dat"), 70, [&](const std::string& i) { n += i.substr(1, 6) == "Dagger"; });
    return n;
}

// A hang-up or a terminate after the blow leaves Bess saved dead, her gold gone; so does the
// end of the work.
void bess_saved_dead(trial& t, int sig, bool at_the_end) {
    if (sig == SIGKILL && !at_the_end) return;
    EXPECT_EQ(t.stored("BESS")[dead_at], 1);
    EXPECT_EQ(gold_of(t, "BESS"), 0);
}

// The news of a fight (and the letter to Dora) stand exactly when the death they tell of does.
void told_when(trial& t, bool died, std::initializer_list<std::pair<const char*, const char*>> told) {
    for (auto [file, text] : told)
        EXPECT_EQ(file_present(t.game.file(file)) && read_file(t.game.file(file)).find(text) != std::string::npos, died)
            << file;
}

// Killed between a shop's writes, the step is settled at Bess's next log-on: she has what she
// had before it (5,000 gold, one dagger) or after it, nothing between, and no note is left.
void settled_at_log_on(trial& t, int sig, bool at_the_end, std::int64_t gold, int carried) {
    if (sig != SIGKILL || at_the_end) return;
    std::int64_t now = gold_of(t, "BESS");
    int held = daggers(t);
    EXPECT_TRUE((now == 5000 && held == 1) || (now == gold && held == carried))
        << now << " gold, " << held << " daggers";
    EXPECT_FALSE(file_present(t.game.file("step0001.dat")));
}

// Bess at the inventory menu, at 5 hit points and attack 100, the named item's record changed as
// given; the menu's key and the item's number (the menu lists the file's records last first).
std::function<void(trial&)> bess_at_item(const std::string& name, const std::function<void(std::string&)>& change,
                                         const std::string& menu_key, const std::string& prompt) {
    return [=](trial& t) {
        std::string items = read_file(t.game.file("invt0001.dat"));
        std::size_t at = items.find(name) / 70 * 70;
        std::string item = items.substr(at, 70), number = std::to_string((items.size() - at) / 70);
        change(item);
        write_file(t.game.file("invt0001.dat"), items.replace(at, 70, item));
        bess_at(
            [](const std::string& n, std::string& r) {
                if (n == "BESS") set16(r, attack_at, 100), set16(r, hit_points_at, 5);
            },
            {{"y", "Command? [?] : "}, {menu_key, prompt}, {number, number}}, "\r", "Command? [?] : ")(t);
    };
}

// Bess, luck 30 and 5 of the treasury's gems, searching the forest on the node (whose dice
// bring the event), up to the event's question; the answer starts the work.
std::function<void(trial&)> forest_event_at(int node, std::string question = "[Y] : ", std::string key = "y") {
    return [=](trial& t) {
        std::string guild = read_file(t.game.file("guilds.dat"));
        set16(guild, 138, le_at(guild, 138, 2) - 5);
        write_file(t.game.file("guilds.dat"), guild);
        caller_at(
            node, "Anna Berg",
            [](const std::string& name, std::string& r) {
                if (name != "BESS") return;
                set16(r, luck_at, 30);
                set16(r, 167, 5);
            },
            {{"e", "Command? ["}, {"f", "Command? [S] : "}, {"s", question}}, key, "Command? [S] : ")(t);
    };
}

// A row swept by SIGKILL alone.
operation kill_only(const char* name, std::function<void(trial&)> lead_up, std::function<void(trial&, int, bool)> check,
                    bool keeps_gold = false, std::string caller_name = "Anna Berg") {
    return {name, std::move(lead_up), std::move(check), {}, keeps_gold, std::move(caller_name), true};
}

// Bess removes (worn) or wears her Stick: its power counts in her attack exactly while her
// inventory has it worn.
operation stick_row(const char* name, bool worn, const std::string& key, const std::string& prompt) {
    return kill_only(name,
                     bess_at_item(
                         "Stick", [=](std::string& i) { i[40] = worn; }, key, prompt),
                     [=](trial& t, int, bool) {
                         std::string items = read_file(t.game.file("invt0001.dat"));
                         std::string stick = items.substr(items.find("Stick") / 70 * 70, 70);
                         EXPECT_EQ(le_at(t.stored("BESS"), attack_at, 2) - stick[40] * le_at(stick, 21, 2),
                                   100 - worn * le_at(stick, 21, 2));
                     });
}

// The equipped weapon's power and maximum in Bess's inventory file, and her attack.
std::array<std::int64_t, 3> weapon_and_attack(trial& t) {
    std::array<std::int64_t, 3> v{0, 0, le_at(t.stored("BESS"), attack_at, 2)};
    each_record(t.game.file("invt0001.dat"), 70, [&](const std::string& i) {
        if (i[40] == 1 && le_at(i, 31, 2) == 7) v = {le_at(i, 21, 2), le_at(i, 23, 2), v[2]};
    });
    return v;
}

// Bess's mailbox, read at her log-on: a gift, a notice and a letter that charges her weapon,
// one line of it standing after its reply; every letter is answered No.
const std::string mailbox_at_log_on =
    "#0000 `%System Message\n  A gift.\n~\nADD GLD 777\nRESPONSE\n"
    "#0002 Dora\n  A notice.\n~\nRESPONSE\n"
    "#0000 `%Strange Event!\n  Your weapon glows.\n~\nADD MWP 3\nRESPONSE\nADD WPN 3\nADD ATT 3\n";

void read_at_log_on(trial& t) {
    // The gift is Dora's gold.
    t.change_players([](const std::string& name, std::string& r) {
        if (name == "BESS") set16(r, attack_at, 30);
        if (name == "DORA") set32(r, gold_at, 2000 - 777);
    });
    write_file(t.game.file("user0001.dat"), mailbox_at_log_on);
    log_on_at(t, 1, "Anna Berg",
              {{"x", "Selection : "},
               {"E", "You have already been on today."},
               {"", "[HIT ANY KEY]"},
               {"x", "[ Hit any key ]"},
               {"x", "[ Hit any key ]"}},
              "xnnn", "Command  : ");
}

// Over the readings, each letter is shown at least once and carried out once: the gift is in
// the sums, the weapon's power rises with the attack, both by 3 once read.
void read_once(trial& t, int sig, bool at_the_end) {
    // The Stick, 2 of 2, and an attack of 30 before.
    std::array<std::int64_t, 3> now = weapon_and_attack(t);
    std::int64_t raised = now[2] - 30, widened = now[1] - 2;
    EXPECT_TRUE((raised == 0 || raised == 3) && (widened == 0 || widened == 3) && widened >= raised)
        << raised << " " << widened;
    EXPECT_EQ(now[0] - 2, raised);
    if (sig != SIGKILL && !at_the_end) return;
    EXPECT_EQ(raised + widened, 6);
    std::string shown;
    for (const auto& [node, c] : t.nodes) shown += c->text();
    for (const char* body : {"A gift.", "A notice.", "Your weapon glows."})
        EXPECT_NE(shown.find(body), std::string::npos) << body;
}

// Bess (node 1) and Dora (node 2) on line in the town square, in a fight Bess began, Bess at
// the prompt of the blow that kills Dora (1 hit point; nothing Dora does can end Bess).
std::function<void(trial&)> online_fight_to_last_blow(int killed) {
    return [=](trial& t) {
        t.change_players([](const std::string& name, std::string& r) {
            for (std::size_t at : {attack_at, hit_points_at, max_hit_points_at})
                set16(r, at, name == "BESS" ? 30000 : 1);
        });
        caller &d = t.start(2), &b = t.start(1);
        two_node::come_back(d, "Carl Dorn");
        two_node::come_back(b, "Anna Berg");
        for (auto [keys, wanted] :
             {std::pair{"p", "Command? [L] : "}, {"a", "Who do you wish to attack : "}, {"dora\r", "[Y] : "}})
            b.type(keys, wanted);
        b.term->send("y");
        ASSERT_TRUE(d.shows("Bess has ATTACKED you!")) << d.text();
        ASSERT_TRUE(two_node::drive({&d}, {&b}, [&] { return b.text().ends_with("Command? [A] : "); }));
        d.read_up_to = d.text().size();
        t.typed = &b;
        t.killed = killed == 2 ? &d : &b;
        t.key = "a";
        t.end_text = "[ Hit any key ]";
    };
}

// The node still playing leaves: through its key waits, dead or back in the town square.
void play_out(caller& c) {
    two_node::drive({&c}, {}, [&] {
        return !c.term->running() || c.text().ends_with("Command? [L] : ") || c.text().ends_with("Command  : ");
    });
    if (c.text().ends_with("Command? [L] : ")) c.type("l", "Command  : ");
    if (c.term->running()) {
        EXPECT_EQ(two_node::leave(c), 0);
    }
}

// Dora's gold went with her death in one write, or not at all; a Dora whose node ran on died
// of the blow or of her record, and never saw the winner flee.
void dora_dead_with_her_gold(trial& t, int, bool at_the_end) {
    bool dead = t.stored("DORA")[dead_at] == 1;
    EXPECT_EQ(gold_of(t, "DORA"), dead ? 0 : 2000);
    EXPECT_TRUE(dead || !at_the_end);
    caller& dora = *t.nodes[0].second;
    std::string seen = dora.text().substr(dora.read_up_to);
    if (dead && &dora != t.killed) {
        EXPECT_TRUE(seen.find("You have been killed!") != std::string::npos && seen.find("FLED") == std::string::npos)
            << seen;
    }
}

const operation operations[] = {
    {"an online fight's killing blow, the loser's node ended", online_fight_to_last_blow(2), dora_dead_with_her_gold,
     [](trial& t) { play_out(*t.nodes[1].second); }, true, "Carl Dorn"},
    {"an online fight's killing blow, the winner's node ended", online_fight_to_last_blow(1), dora_dead_with_her_gold,
     [](trial& t) { play_out(*t.nodes[0].second); }, true},
    {"a fatal blow from a player who is away",
     bess_at(
         [](const std::string& name, std::string& r) {
             if (name == "BESS") bess_at_death_door(r, 20);
             if (name != "DORA") return;
             // Dora, stronger than Bess can hurt, hits whatever she aims at.
             for (std::size_t at : {attack_at, hit_points_at, max_hit_points_at}) set16(r, at, 30000);
             set16(r, level_at, 20);
         },
         attack_dora_away, "a", "[ Hit any key ]"),
     [](trial& t, int sig, bool at_the_end) {
         bess_saved_dead(t, sig, at_the_end);
         if (at_the_end) {
             EXPECT_EQ(gold_of(t, "DORA"), 7000);
         }
         told_when(t, t.stored("BESS")[dead_at] == 1,
                   {{"user0002.dat", "in self defense."}, {"news0.dat", "in self defense."}});
     },
     {}},
    {"a fatal blow from a creature",
     bess_at(
         [](const std::string& name, std::string& r) {
             if (name == "BESS") bess_at_death_door(r, 3);
         },
         {{"e", "Command? ["}, {"f", "Command? [S] : "}, {"s", "Command? [A] : "}}, "a", "[ Hit any key ]"),
     [](trial& t, int sig, bool at_the_end) {
         bess_saved_dead(t, sig, at_the_end);
         told_when(t, t.stored("BESS")[dead_at] == 1, {{"news0.dat", "was killed by"}});
     },
     {}},
    {"a purchase",
     bess_at({}, {{"w", "Command? [L] : "}, {"b", "Choice : "}, {"1\r", "[Y] :"}}, "y", "Command? [L] : "),
     [](trial& t, int sig, bool at_the_end) {
         settled_at_log_on(t, sig, at_the_end, 4700, 2);
         if (!at_the_end) return;
         EXPECT_EQ(gold_of(t, "BESS"), 4700);
         EXPECT_EQ(daggers(t), 2);
     },
     {}},
    {"a sale",
     bess_at({}, {{"w", "Command? [L] : "}, {"s", "Sell which Item #? : "}, {"1\r", "[N] : "}}, "y", "Command? [L] : "),
     [](trial& t, int sig, bool at_the_end) {
         settled_at_log_on(t, sig, at_the_end, 5108, 0);
         if (!at_the_end) return;
         EXPECT_EQ(gold_of(t, "BESS"), 5108);
         EXPECT_EQ(daggers(t), 0);
     },
     {}},
    {"a theft bought from Shady",
     bess_at({}, {{"t", "Command? [L] : "}, {"s", "Command? [L] : "}, {"s", "  :"}, {"dora\r", "[Y] :"}}, "y",
             "[ Hit any key ]"),
     // Paid and done in one write: Shady's price is gone exactly when Dora has his letter.
     [](trial& t, int sig, bool at_the_end) {
         if (sig == SIGKILL && !at_the_end) return;
         bool paid = gold_of(t, "BESS") == 4000;
         EXPECT_TRUE(paid || gold_of(t, "BESS") == 5000);
         EXPECT_EQ(paid, file_present(t.game.file("user0002.dat")));
     },
     {}},
    {"a win over a player who is away",
     bess_at(
         [](const std::string& name, std::string& r) {
             // Bess kills Dora at the first blow and finds gems (luck 100).
             set16(r, name == "BESS" ? attack_at : hit_points_at, name == "BESS" ? 3000 : 1);
             if (name == "BESS") set16(r, luck_at, 100);
         },
         attack_dora_away, "a", "[ Hit any key ]"),
     [](trial& t, int, bool at_the_end) {
         bool won = t.stored("DORA")[dead_at] == 1;
         EXPECT_TRUE(won || !at_the_end);
         EXPECT_EQ(gold_of(t, "BESS"), won ? 7000 : 5000);
         EXPECT_EQ(le_at(t.stored("BESS"), gems_at, 2) > 0, won);
         told_when(t, won, {{"user0002.dat", "You have been killed."}, {"news0.dat", "has killed"}});
     },
     {},
     true},
    {"a grab of the purse of a player who is away",
     bess_at(
         [](const std::string& name, std::string& r) {
             if (name != "BESS") return;
             // A sure thief who outlasts Dora's blow after the grab.
             set16(r, thief_at, 100);
             set16(r, skill_uses_at, 3);
             for (std::size_t at : {hit_points_at, max_hit_points_at}) set16(r, at, 30000);
         },
         [] {
             dialogue keys = attack_dora_away;
             keys.insert(keys.end(), {{"u", "Use the Skill of which Class? : "}, {"t", "Your Choice? : "}});
             return keys;
         }(),
         "p", "[ Hit any key ]"),
     [](trial& t, int, bool at_the_end) { EXPECT_TRUE(!at_the_end || gold_of(t, "DORA") < 2000); },
     {},
     true,
     "Anna Berg",
     true},
    {"a script that pays for an item",
     [](trial& t) {
         bess_at({}, {}, "/", "The deal is done.")(t);
         write_file(t.game.file("script.scr"),
                    "@#MAIN\n  ADD ^CS18 -1000\n  ITEM 1\n  WRITELN \"The deal is done.\"\n  PAUSE\n  HALT\n"
                    "@#ITEMS\nNAME 1 \"Silver Ring\"\nSCRID 1 \"SRng-01011998-QZ-N\"\nSTAT1 1 0 0 1000 0 5\n"
                    "STAT2 1 1 0 1\n");
     },
     // Paid: the ring is in the sums, whose gold counts what an item cost.
     [](trial& t, int, bool at_the_end) { EXPECT_TRUE(!at_the_end || gold_of(t, "BESS") == 4000); },
     {},
     true,
     "Anna Berg",
     true},
    {"a letter carrying gold",
     [](trial& t) {
         // Dora's gold, sent to Bess in a letter that Bess reads in the town square.
         bess_at(
             [](const std::string& name, std::string& r) {
                 if (name == "DORA") set32(r, gold_at, 2000 - 777);
             },
             {}, "c", "[ Hit any key ]")(t);
         // A longer letter after it: the gift is marked read in place.
         write_file(t.game.file(mailbox_file_name(static_cast<std::int16_t>(le_at(t.stored("BESS"), 62, 2)))),
                    "#0000 `%System Message\n  A gift.\n~\nADD GLD 777\n#0000 `%System Message\n  " +
                        std::string(60, 'x') + "\n~\n");
     },
     // Killed, Bess logs on again and reads what is left: the gift is hers exactly once.
     [](trial& t, int sig, bool at_the_end) {
         EXPECT_TRUE((sig != SIGKILL && !at_the_end) || gold_of(t, "BESS") == 5777) << gold_of(t, "BESS");
     },
     {},
     true},
    stick_row("removing an item", true, "r", "Remove which Item #? : "),
    stick_row("equipping an item", false, "e", "Equip which Item #? : "),
    // Bess drinks the dagger made a potion of healing (at its price): healed exactly when it is gone.
    kill_only("using an item",
              bess_at_item(
                  "Dagger",
                  [](std::string& i) {
                      set_text(i, 0, "`2Potion of Healing"), set_text(i, 45, "PotH-03091997-QZ-N");
                      set16(i, 29, 1), set16(i, 31, 10), set32(i, 35, 1), set32(i, 41, 2 | 64 | 128 | 256);
                  },
                  "u", "Use which Item #? : "),
              [](trial& t, int, bool) {
                  std::string bess = t.stored("BESS");
                  EXPECT_EQ(le_at(bess, hit_points_at, 2) == le_at(bess, max_hit_points_at, 2),
                            read_file(t.game.file("invt0001.dat")).find("Potion") == std::string::npos);
              }),
    // Bess (luck 30) finds the sack at her first search by node 5's dice; the pot holds 1,000 of
    // Dora's gold, enough to pay it.
    kill_only(
        "the sack of gold",
        [](trial& t) {
            std::string stats = read_file(t.game.file("quorstat.dat"));
            set32(stats, 534, le_at(stats, 534, 4) + 1000);
            write_file(t.game.file("quorstat.dat"), stats);
            caller_at(
                5, "Anna Berg",
                [](const std::string& name, std::string& r) {
                    name == "BESS" ? set16(r, luck_at, 30) : set32(r, gold_at, 1000);
                },
                {{"e", "Command? ["}, {"f", "Command? [S] : "}}, "s", "[ Hit any key ]")(t);
        },
        [](trial& t, int, bool at_the_end) { EXPECT_TRUE(!at_the_end || gold_of(t, "BESS") > 5000); }, true),
    // Bess (luck 30, 5 gems taken from the treasury) meets the wishing well at her first search
    // by node 12's dice, and the hag by node 2's: the gem and the wish's letter, the gems and
    // the potions, each land together.
    kill_only("the wishing well", forest_event_at(12), {}),
    kill_only("the hag's potions", forest_event_at(2, "How Many? [0]", "2\r"), {}),
    // A caller makes a character on node 3.
    kill_only(
        "a new character",
        [](trial& t) {
            log_on_at(t, 3, "Eve Ash",
                      {{"x", "Selection : "},
                       {"E", "Enter this Realm? [Y] :"},
                       {"Y", "called in this realm?"},
                       {"", ">"},
                       {"Fay\r", "Go by the name : "},
                       {"\r", "(K/B/L/H/C/T) :"},
                       {"k", "Choose your gender : "}},
                      "f", "[HIT ANY KEY]");
        },
        {}, false, "Eve Ash"),
    {"a mailbox of three letters read at log-on", read_at_log_on, read_once, {}, true},
    {"an identification",
     [](trial& t) {
         unknown_ring(t);
         bess_at({}, {{"y", "Command? [?] : "}, {"i", "Identify which Item #? : "}, {"1\r", "[N] : "}}, "y",
                 "Item Identified")(t);
     },
     // The price is paid exactly when the ring is known.
     [](trial& t, int, bool) {
         bool known = false;
         each_record(t.game.file("invt0001.dat"), 70, [&](const std::string& i) {
             if (i.substr(1, 14) == "Ring of Combat") known = i[39] == 1;
         });
         EXPECT_EQ(known, gold_of(t, "BESS") == 4500) << gold_of(t, "BESS");
     },
     {}},
    {"a guild founded",
     caller_at(
         2, "Carl Dorn",
         [](const std::string& name, std::string& r) {
             if (name == "DORA") set16(r, level_at, 6);
         },
         {{"g", "Guild Menu"},
          {"c", "Name of Guild?"},
          {"Traders\r", "[Y] :"},
          {"y", "Enter a Password"},
          {"Secret1\r", "[Y] :"},
          {"y", "Enter a Credo"},
          {"We trade every day\r", "[Y] :"}},
         "y", "Guild ADDED."),
     // Never a guild led by a non-member.
     [](trial& t, int, bool) { EXPECT_EQ(guilds_named(t, "Traders") == 1, guild_of(t, "DORA") == 2); },
     {},
     true,
     "Carl Dorn",
     true},
    {"a guild disbanded",
     bess_at(
         [](const std::string& name, std::string& r) {
             if (name == "DORA") set16(r, guild_at, 1);
         },
         {{"g", "Guild Menu"}, {"d", "[N] : "}}, "y", "Guild DISBANDED"),
     // The guild, its leader's and its member's membership, and the member's letter go together.
     [](trial& t, int, bool) {
         bool there = guilds_named(t, "Gilders") == 1;
         EXPECT_EQ(guild_of(t, "BESS"), there ? 1 : 0);
         EXPECT_EQ(guild_of(t, "DORA"), there ? 1 : 0);
         EXPECT_EQ(file_present(t.game.file("user0002.dat")), !there);
     },
     {},
     false,
     "Anna Berg",
     true},
    {"a deposit into the guild treasury",
     bess_at({},
             {{"g", "Command? [L] : "},
              {"e", "Command? [L] : "},
              {"g", "Command? [L] : "},
              {"3", "leave? : "},
              {"1000", "1000"}},
             "\r", "Command? [L] : "),
     {},
     {},
     true,
     "Anna Berg",
     true},
    {"a take from the guild treasury",
     bess_at({},
             {{"g", "Command? [L] : "},
              {"e", "Command? [L] : "},
              {"g", "Command? [L] : "},
              {"4", "take? : "},
              {"1000", "1000"}},
             "\r", "Command? [L] : "),
     [](trial& t, int, bool at_the_end) {
         if (!at_the_end) return;
         EXPECT_EQ(gold_of(t, "BESS"), 6000);
         EXPECT_EQ(le_at(read_file(t.game.file("guilds.dat")), 134, 4), 2000);
     },
     {}},
};

// One test for each row and signal, on one layout: the sweeps run side by side.
struct kill_sweep_e2e : ::testing::TestWithParam<std::tuple<int, int>> {
    static inline std::unique_ptr<temp_dir> layout;
    static void SetUpTestSuite() {
        layout = std::make_unique<temp_dir>(false);
        lay_out(layout->path());
    }
    static void TearDownTestSuite() { layout.reset(); }
};

TEST_P(kill_sweep_e2e, never_more_gold_gems_or_items_after) {
    auto [row, sig] = GetParam();
    sweep(operations[row], ending_signals()[sig], layout->path());
}

std::string row_name(const ::testing::TestParamInfo<std::tuple<int, int>>& p) {
    auto [row, sig] = p.param;
    std::string name = std::string(operations[row].name) + " " + signal_name(ending_signals()[sig]);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(work, kill_sweep_e2e,
                         ::testing::Combine(::testing::Range(0, int(std::size(operations))),
                                            ::testing::Range(0, int(ending_signals().size()))),
                         row_name);
}  // namespace
