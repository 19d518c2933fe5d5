// The Stout Mug: the prices of Shady's services, his menu and its one visit a day, the
// beating and the theft against a victim in "players.dat" or gone meanwhile, the room at
// the inn against a guest who sleeps, wakes on another node or was never there, the bow
// behind the tavern, Paully's luck machine, Daisy's drinks, and the tavern's doors.
#include <gtest/gtest.h>
#include <unistd.h>

#include "combat_state.hpp"
#include "engine/script/script_commands.hpp"
#include "engine/store/file_access.hpp"
#include "engine/text/lookups.hpp"
#include "game/bar.hpp"
#include "game/hooks.hpp"
#include "game/menu.hpp"
#include "game/tavern.hpp"

namespace {
// Each board the tavern opens is recorded as a string, so a test can check both which boards
// opened and in what order.
std::vector<std::string> opened;  // the boards the tavern opened

const std::string shady_prompt_ranger = "\r\n   The Shady Character:  (S,P,A,K,L,?)\r\n\r\n  Command? [L] : ";
const std::string who = "  \"Who?  Never heard of 'im.\"";

struct tavern_test : combat_state {
    tavern_test() {
        // Text blocks for each tavern place, each followed by the key letters its prompt shows.
        write_file("quortext.dat",
                   "@#tavern\nTGSJPLVFR\n  (tavern)\n@#shade\nSPL\n  (shade)\n@#shade_1\nA\n  (bow)\n"
                   "@#shade_2\nK\n  (room)\n@#shade_3\nVFRL\n  (end)\n@#bowmenu\nYNWVFR\n  (yard)\n"
                   "@#bartender\nGYLVFR\n  (paully)\n@#drinks\nASFHWL\n  (daisy)\n@#\n");
        opened.clear();
        // Both board hooks record instead of opening a board; the destructor resets them so no
        // later test keeps these lambdas.
        game_hooks.conversation_board = [](std::string_view f, std::string_view t) {
            opened.push_back("cnv " + std::string(f) + " " + std::string(t));
        };
        set_message_board_hook([](const std::string& f, std::string_view t, int mode) {
            opened.push_back("msg " + f + " " + std::string(t) + " " + std::to_string(mode));
        });
        ::alarm(60);  // a key wait the test forgot to feed fails instead of hanging
    }
    ~tavern_test() override {
        ::alarm(0);
        reset_game_hooks();
        set_message_board_hook(nullptr);
    }
    // Hero (level 1, a Ranger of 5 percent, the gold given), with Sleepy (level 2, female,
    // 300 gold, asleep in room 2) and Awake (online) in "players.dat".
    character_record& hero(std::int32_t gold) {
        // The list is cleared first, so each call starts with exactly Hero, Sleepy and Awake.
        del_char_list();
        character_record& me = fighter();
        // skill_percent[4] holds the Ranger percent; Shady offers the bow at 2 or 5 but not at 1.
        me.gold = gold, me.online = 1, me.skill_percent[4] = 5;
        for (std::int16_t n : {2, 3}) {
            character_record c = make_char(n, n == 2 ? "SLEEPY" : "AWAKE");
            c.level = 2, c.sex = 2, c.gold = 300, c.hit_points = 1, c.max_hit_points = 30;
            c.sleeping_inn = n == 2, c.online = n == 3;
            add_char(c);
        }
        // Puts all three on file, where the tavern reads prices, victims and guests.
        write_char_file(false);
        return me;
    }
    // Sleepy gone from "players.dat" while this node's list still holds her.
    void delete_sleepy() {
        // Keeps a copy, writes the file without her, then puts her back in memory only, so this
        // node and the file disagree.
        character_record keep = *char_num_ptr(2);
        char_list.remove_if([](const character_record& c) { return c.number == 2; });
        write_char_file(false);
        add_char(keep);
    }
    static std::string mailbox() { return file_present("user0002.dat") ? read_file("user0002.dat") : ""; }
};
}  // namespace

// A service costs its base times the square of the greater of the two levels: 1000 with levels 3
// and 5 is 1000 × 25 = 25,000, and levels 30000 and 1 give 9×10^11 in 64 bits. The bow costs 375
// per level, and a negative level costs 0.
TEST(tavern_prices, grow_with_the_greater_level_and_never_wrap) {
    EXPECT_EQ(service_price(1000, 3, 5), 25'000);
    EXPECT_EQ(service_price(1000, 3, 1), 9'000);
    EXPECT_EQ(service_price(400, 4, 4), 6'400);
    EXPECT_EQ(service_price(1000, 30000, 1), 900'000'000'000);
    EXPECT_EQ(bow_price(4), 1'500);
    EXPECT_EQ(bow_price(30000), 11'250'000);
    EXPECT_EQ(bow_price(-3), 0);
}

TEST_F(tavern_test, shady_once_a_day_and_what_he_offers) {
    struct row {
        std::int16_t ranger;
        std::int32_t status;
        std::string keys, shows;
    };
    // Each row starts from 3999 gold, one short of the 4,000 beating, so every row either
    // declines, fails to afford or never reaches payment; gold never changes, while the saw-Shady
    // bit is always set.
    const row rows[] = {
        {5, 0, "S\rSL",
         "  (shade)\r\n  (bow)\r\n  (room)\r\n  (end)\r\n" + shady_prompt_ranger +
             "L\r\n  (tavern)\r\n\r\n   The Stout Mug:  (T,G,S,J,P,L,V,F,R,?)\r\n\r\n  Command? [L] : S\r\n"
             "\r\n  You realize you've been seen enough with Shady already.\r\n"},
        {1, 0, "SA\r",
         "  (shade)\r\n  (room)\r\n  (end)\r\n\r\n   The Shady Character:  (S,P,K,L,?)\r\n\r\n"
         "  Command? [L] : A\r\n\r\n   The Shady Character"},
        {2, status_has_bow, "SA\r",
         "A\r\n  \"I can usually get something like that, but I'm fresh out of those\r\n"
         "  at the moment.  You'll just have to ask me again some other time.\"\r\n" +
             shady_prompt_ranger},
        {2, 0, "SAN \r",
         "  it for you.  It will cost you 375\r\n  You still interested? (Y/N) [Y] :No Thanks\r\n"
         "  \"Hey, suit yourself, You're kinda strange anyway\"\r\n      [ Hit any key ]"},
        {5, 0, "SPsleepy\rN \r",
         "P\r\n  \"Lower your voice when you talk about that.\"\r\n  \"So, who is it you want taken down?\"\r\n"
         "  :sleepy\r\n  \"Alright, I can get that done for ya...  But, it will cost ya big.\"\r\n"
         "  \"Way I see it, it will cost you 4000 to be exact.\"\r\n"},
        {5, 0, "SS\rSnobody\r\r",
         "  :\r\n\r\n  \"What, having second thoughts?\"\r\n" + shady_prompt_ranger + "S\r\n  \"Lower"},
        {5, 0, "SSnobody\r\r", "  :nobody\r\n" + who + "\r\n" + shady_prompt_ranger + "L\r\n"},
        {5, 0, "SKawake\r\r",
         "  :awake\r\n  \"I'll tell ya this, Awake is not staying in the Inn.\"\r\n" + shady_prompt_ranger},
        {5, 0, "SPsleepy\rY\r",
         "Yeah, Do it.\r\n  \"Ya know, I said 4,000.  You don't have that much.\"\r\n" + shady_prompt_ranger},
    };
    // The trailing "L" leaves the tavern after each row's keys, so the visit returns and the saved
    // location can be checked.
    for (const row& r : rows) {
        SCOPED_TRACE(r.keys);
        character_record& me = hero(3999);
        me.skill_percent[4] = r.ranger, me.status_bits = r.status;
        input_feed keys(r.keys + "L");
        tavern();
        EXPECT_TRUE(shows(out.take(), r.shows));
        EXPECT_EQ(me.status_bits, r.status | status_saw_shady);
        EXPECT_EQ(me.gold, 3999);
        EXPECT_EQ(saved(1).location.str(), "bThe Stout Mug");
    }
}

TEST_F(tavern_test, a_beating_and_a_theft_against_a_victim_or_nobody) {
    const std::string empty =
        "#0000 `%System Message\n  `3You go into your purse because you noticed it feeling a little\n"
        "  light, and notice that it is empty save for some lint.  What could\n  have happened you wonder?\n"
        "~\nSET GLD 0\n";
    // A draw of 48 against a victim with gold mails the empty-purse message that sets her gold to
    // 0, and 49 mails the caught message; a victim with 0 gold gets no mail.
    const std::string caught =
        "#0000 `%System Message\n  `3You're just strolling along when you notice a quick man come up and\n"
        "  try to remove your purse from you, but you just managed to catch him out\n"
        "  of the corner of your eye.  He disappears almost as fast as he appeared.\n~\n";
    const std::string paid = "  You give the 4,000 to Shady.\r\n";
    struct row {
        char key;
        std::int32_t victim_gold;
        int draw;
        bool deleted;
        std::string shows, mail;
    };
    const row rows[] = {
        {'P', 300, 0, false,
         paid + "  \"Alright, the next time Sleepy shows her\r\n  face outside of town, I'll take her out.\"\r\n", ""},
        {'S', 300, 48, false,
         paid + "  \"Alright, I'll take what I can get and try to leave her\r\n  in the poor house.  Got it?\"\r\n",
         empty},
        {'S', 0, 48, false, "in the poor house.  Got it?\"\r\n      [ Hit any key ]", ""},
        {'S', 300, 49, false, "in the poor house.  Got it?\"\r\n      [ Hit any key ]", caught},
        {'P', 300, 0, true, paid + who + "\r\n      [ Hit any key ]", ""},
        {'S', 300, 0, true, "in the poor house.  Got it?\"\r\n" + who + "\r\n      [ Hit any key ]", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(1, r.key) + std::to_string(r.draw) + (r.deleted ? " deleted" : ""));
        ::unlink("user0002.dat");
        // Hero pays 4,000 of 5,000, leaving 1000, but keeps 5000 when the victim is gone from
        // "players.dat"; only a beating of a victim still there marks her hunted.
        character_record& me = hero(5000);
        char_num_ptr(2)->gold = r.victim_gold;
        write_char_file(false);
        if (r.deleted) delete_sleepy();
        rolls({r.draw});
        input_feed keys(std::string(1, r.key) + "sleepy\rY ");
        shady_result got = shady_character();
        EXPECT_FALSE(got.bow || got.room);
        EXPECT_TRUE(shows(out.take(), r.shows));
        EXPECT_EQ(mailbox(), r.mail);
        int gold = r.deleted ? 5000 : 1000;
        EXPECT_EQ(me.gold, gold);
        EXPECT_EQ(saved(1).gold, gold);
        EXPECT_EQ(has_status_bit(saved(2), status_hunted), r.key == 'P' && !r.deleted);
        EXPECT_EQ(saved(2).gold, r.deleted ? 0 : r.victim_gold);  // the thief takes it by mail
        // No hold.dat may be left behind after any row.
        EXPECT_FALSE(file_present("hold.dat"));
    }
}

TEST_F(tavern_test, a_room_broken_into_only_while_the_guest_sleeps) {
    const std::string lines =
        "  \"Alright, by the time you can get over to the Inn, the room will be\r\n"
        "  unlocked.  Oh, yeah, Sleepy is in room 2.\r\n  Go, get outta here now.\"\r\n";
    const std::string run_over =
        "  You quickly leave the bar in an effort to get there before Shady\r\n"
        "  can get the lock picked.  You practically run over to the inn and go\r\n";
    // The room costs 400 × 2² = 1,600. When Sleepy wakes on another node, Hero finds the room
    // empty and gets the 1,600 back (2000 on file); otherwise Sleepy dies, leaving Hero 2000 −
    // 1600 + her 300 = 700.
    for (bool wakes : {false, true}) {
        SCOPED_TRACE(wakes);
        character_record& me = hero(2000);
        input_feed keys("Ksleepy\rY");
        // On another node Sleepy logs in once the price is looked at on file and the hold is
        // free again; then Hero hits the key. The room is paid at its door.
        std::optional<file_stamp> before = stamp_of("players.dat");
        pid_t other = start_child([&] {
            // When she stays asleep, the child only sends the rest of the keys.
            if (!wakes) return keys.send(" A          ");
            while (stamp_of("players.dat") == before || file_present("hold.dat")) ::usleep(1000);
            cur_char = nullptr;
            update_under_hold([] { char_num_ptr(2)->online = 1; });
            keys.send(" ");
        });
        shady_result got = shady_character();
        EXPECT_EQ(wait_child(other).code, 0);
        EXPECT_TRUE(got.room);
        std::string screen = out.take();
        EXPECT_TRUE(shows(screen, "  You give the 1,600 to Shady.\r\n" + lines + "      [ Hit any key ]" + run_over));
        if (wakes) {
            EXPECT_TRUE(screen.ends_with(run_over +
                                         "  to room 2, but it is empty.  Later, Shady hands you back your gold.\r\n"));
            EXPECT_EQ(saved(1).gold, 2000);
            EXPECT_FALSE(saved(2).dead);
        } else {
            EXPECT_TRUE(shows(screen, run_over + "  to room 2.  You try the handle expecting it to be locked\r\n"
                                                 "  still, but it is not, you go in and try to surprise Sleepy,\r\n"
                                                 "  but she is waiting for you.\r\n"));
            // Dead out of her bed, her gold in hand the winner's and no longer hers.
            EXPECT_TRUE(saved(2).dead);
            EXPECT_FALSE(saved(2).sleeping_inn);
            EXPECT_EQ(saved(2).gold, 0);
            EXPECT_EQ(saved(1).gold, 400 + 300);  // her gold in hand comes in the write that settles her
        }
        EXPECT_TRUE(has_status_bit(me, status_saw_shady));
    }
}

TEST_F(tavern_test, the_bow_behind_the_tavern) {
    struct row {
        std::int32_t gold;
        std::string keys;
        std::int16_t hp;
        std::int32_t gold_after;
        bool bow;
    };
    // At level 4 the bow costs 1,500. Exactly 1500 buys it and leaves 0; 1499 with the default
    // answer loses all gold and drops to 1 hit point; "WN" at 1600 keeps both gold and health.
    const row rows[] = {{1500, "Y", 20, 0, true}, {1499, "\r", 1, 0, false}, {1600, "WN", 20, 1600, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.gold);
        character_record& me = hero(r.gold);
        me.level = 4;
        input_feed keys(r.keys);
        bow_menu();
        std::string screen = out.take();
        EXPECT_TRUE(
            screen.starts_with("  (yard)\r\n\r\n   Behind The Stout Mug:  (Y,N,W,V,F,R,?)\r\n\r\n  Command? [Y] : "));
        EXPECT_TRUE(shows(screen, r.bow       ? "  Shady disappears as quickly as he had appeared.\r\n"
                                  : r.hp == 1 ? "  (They relieve you of all your gold as well)\r\n"
                                              : "  you were honest with me, I'll let you live... This time.\r\n"));
        character_record s = saved(1);
        EXPECT_EQ(s.hit_points, r.hp);
        EXPECT_EQ(s.gold, r.gold_after);
        EXPECT_EQ(has_status_bit(s, status_has_bow), r.bow);
    }
}

TEST_F(tavern_test, paullys_luck_machine_counts_luck_plus_fifty) {
    struct row {
        std::int16_t luck, gems;
        std::string keys, shows;
        std::int16_t gems_after;
    };
    // Wins count luck plus 50: luck -30 gives 20 and luck 30 gives 80. Each play takes two gems,
    // so 1 gem is turned away and declining keeps both.
    const row rows[] = {
        {-30, 2, "YY", "\r\n  You won 20 times.\r\n  You return to the bar after another minute.\r\n", 0},
        {30, 5, "Y\r", "  You won 80 times.", 3},
        {0, 1, "YY", "\r\n  You realize that you don't have two gems.  You mumble apologies\r\n", 1},
        {0, 2, "YN", "[Y] :No Thanks\r\n  \"Okay, it will be here when you want to know.\"\r\n", 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.luck);
        character_record& me = hero(0);
        me.luck = r.luck, me.gems = r.gems;
        write_char_file(false);
        input_feed keys(r.keys + "L");
        bartender();
        EXPECT_TRUE(shows(out.take(), r.shows));
        EXPECT_EQ(me.gems, r.gems_after);
        // Gems are checked in memory and on file, so a play must save them.
        EXPECT_EQ(saved(1).gems, r.gems_after);
    }
}

TEST_F(tavern_test, daisys_drinks) {
    struct row {
        std::string keys;
        std::vector<int> draws;
        std::int32_t status;
        std::string shows;
        std::array<int, 5> after;  // attack, defense, shield, max hit points, hit points
        bool drunk;
        std::int32_t gold;
    };
    // Costs follow from 1000 gold: A 50, S 90, F 120, H 100, W 75. Paired rows put their draws on
    // either side of a cut, showing where a drink's gain or drunkenness begins; an already drunk
    // Hero is refused with no charge.
    const std::string attack = "  You gain 1 Attack Points.\r\n",
                      sorry = "  \"Ah'm sorry Hero but you don't quite have enough\r\n";
    const row rows[] = {
        {" ",
         {},
         status_drunk,
         "      [ Hit any key ]  \"Ah'm afraid you've already had enough ta drink today.",
         {10, 6, 2, 20, 10},
         true,
         1000},
        {"A",
         {35, 13},
         0,
         "A\r\n  You pay Daisy for the drink and drink it down.\r\n" + attack,
         {11, 6, 2, 20, 10},
         true,
         950},
        {"A", {34, 14}, 0, "drink it down.\r\n", {10, 6, 2, 20, 10}, false, 950},
        {"S", {80, 28}, 0, attack, {11, 6, 2, 20, 10}, true, 910},
        {"S", {79, 29}, 0, "drink it down.\r\n", {10, 6, 2, 20, 10}, false, 910},
        {"F", {38}, 0, "  You gain 1 Damage Reduction.\r\n", {10, 6, 3, 20, 10}, true, 880},
        {"F", {39}, 0, "drink it down.\r\n", {10, 6, 2, 20, 10}, true, 880},
        {"H", {48}, 0, "  Hit points are MAXED.\r\n", {10, 6, 2, 20, 20}, false, 900},
        {"H", {49}, 0, "  Hit points go DOWN.\r\n", {10, 6, 2, 20, 5}, false, 900},
        {"W", {60, 23, 24}, 0, "  You gain 2 Defense Points.\r\n", {10, 8, 2, 20, 10}, true, 925},
        {"W", {59, 24, 23}, 0, "drink it down.\r\n  You gain 1 Max Hit Point.\r\n", {10, 6, 2, 21, 10}, false, 925},
        {"AL",
         {},
         0,
         "  You have 40 gold on hand.\r\n\r\n   Daisy The Waitress:  (A,S,F,H,W,L,?)\r\n\r\n  Command? [L] : A\r\n" +
             sorry + "  to pay for that drink.\r\n  You have 40 gold on hand.\r\n",
         {10, 6, 2, 20, 10},
         false,
         40},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.keys + std::to_string(r.gold));
        character_record& me = hero(r.gold == 40 ? 40 : 1000);
        me.hit_points = 10, me.status_bits = r.status;
        // The draws are consumed in order, and the rolls-empty check requires every row to use
        // exactly its own draws.
        seam.rolls.assign(r.draws.begin(), r.draws.end());
        input_feed keys(r.keys);
        waitress_drinks();
        EXPECT_TRUE(shows(out.take(), r.shows));
        // The array order matches the comment on the row's after field.
        EXPECT_EQ((std::array<int, 5>{me.attack, me.defense, me.shield_value, me.max_hit_points, me.hit_points}),
                  r.after);
        EXPECT_EQ(has_status_bit(me, status_drunk), r.drunk);
        EXPECT_EQ(saved(1).gold, r.gold);
        EXPECT_TRUE(seam.rolls.empty());
    }
}

TEST_F(tavern_test, the_bar_and_the_boards_open_from_the_tavern) {
    hero(0);
    // "T" enters Paully's and "L" returns; "J" opens the conversation board and "P" the message
    // board in mode 0; the final "L" leaves.
    input_feed keys("TLJPL");
    tavern();
    EXPECT_TRUE(shows(out.take(),
                      "T\r\n  (paully)\r\n\r\n   Paully The Bartender:  (G,Y,L,V,F,R,?)\r\n\r\n  Command? [L] : L\r\n"
                      "  (tavern)\r\n"));
    EXPECT_EQ(opened, (std::vector<std::string>{"cnv tavern.cnv Conversation at The Stout Mug",
                                                "msg tavern.msg The Stout Mug patrons 0"}));
}

TEST_F(tavern_test, a_purse_lowered_on_file_pays_for_nothing) {
    struct row {
        const char* what;
        void (*place)();
        std::string keys, answer;
        // This node sees 20,000 while the file says 100 gold and 1 gem, and each place must judge
        // by the file: 9,000 and 3,600 are too dear at level 3, the 1,125 bow fails and takes all
        // gold, the machine needs two gems and the drink costs 120.
        std::int32_t gold_after;  // on file, from 100 there; the node still sees 20,000
    };
    const row rows[] = {
        {"beating", [] { shady_character(); }, "Psleepy\rYL", "  \"Ya know, I said 9,000.  You don't have that much.\"",
         100},
        {"theft", [] { shady_character(); }, "Ssleepy\rYL", "  \"Ya know, I said 9,000.  You don't have that much.\"",
         100},
        {"room", [] { shady_character(); }, "Ksleepy\rYL", "  \"Ya know, I said 3,600.  You don't have that much.\"",
         100},
        {"bow", bow_menu, "Y", "  (They relieve you of all your gold as well)", 0},
        {"luck machine", bartender, "YYL", "  and Paully doesn't seem to mind.", 100},
        {"drink", waitress_drinks, "FL", "  to pay for that drink.", 100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ::unlink("user0002.dat");
        character_record& me = hero(20000);
        me.level = 3, me.gems = 2;
        write_char_file(false);
        // Another node (the sysop's editor) lowers the purse on file.
        edit_on_file([](character_record& c) { c.gold = 100, c.gems = 1; });
        input_feed keys(r.keys);
        r.place();
        EXPECT_TRUE(shows(out.take(), r.answer + "\r\n"));
        character_record s = saved(1);
        EXPECT_EQ(s.gold, r.gold_after);
        EXPECT_EQ(s.gems, 1);
        // After each refusal the node's gold matches the file, so the place reloads the purse and
        // does not keep its own 20,000.
        EXPECT_EQ(me.gold, r.gold_after);
        // A refusal grants nothing: no bow, no hunted victim, no drunkenness and no mail.
        EXPECT_FALSE(has_status_bit(s, status_has_bow) || has_status_bit(saved(2), status_hunted) ||
                     has_status_bit(s, status_drunk) || file_present("user0002.dat"));
    }
}
