// Guilds: numbering, founding and its refusals, joining, the leader's keys, kicks and the
// last disband, the member list, and two nodes founding guilds at once.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "engine/golden.hpp"
#include "engine/rules/step_note.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/file_access.hpp"
#include "game/menu.hpp"
#include "multi/guilds.hpp"
#include "multi_state.hpp"
#include "support/child.hpp"

namespace {
// A guild record written by hand at its documented offsets.
std::string guild_image(int number, const std::string& name, int leader, const std::string& password, int hall = 0,
                        const std::string& credo = "") {
    // The record is 217 bytes: number at 0, name at 2, leader's character number at 23, hall flag
    // byte at 25, password at 26 and credo at 47; the rest stays as golden leaves it.
    golden g(217);
    g.i16(0, number).str(2, name).i16(23, leader).u8(25, hall).str(26, password).str(47, credo);
    return g.b;
}

// The menu text that the guild screens read, written to quortext.dat by the fixture before each
// test.
std::string quortext() {
    return "@#guild\nCJ\n(guild text)\n@#guild_1\nQEM\n@#guild_2\nE\n@#guild_3\nNKTDB\n@#guild_4\nGRVL\n"
           "@#hall_message\nSRPVFL\n@#\n";
}

// Each test plays character 1 ("anna smith") at level 6, the lowest level the area lets found a
// guild, online, with room for five guilds; the setup's output is taken so that each run sees only
// its own screen.
struct guilds : multi_state {
    guilds() {
        write_file("quortext.dat", quortext());
        game_stats.max_guilds = 5;
        character_record& me = play_as("anna smith", 2, 1);
        me.level = 6;
        me.online = 1;
        save();
        out.take();
    }
    // Writes the image and reloads the guild table from it, so the functions under test see
    // exactly these records; an empty image means no guilds.
    void put_guilds(const std::string& image) {
        write_file("guilds.dat", image);
        load_guild_file();
    }
    // The keys are fed only while fn runs; the screen is taken, so the next run starts from an
    // empty output.
    std::string run(const std::string& keys, void (*fn)()) {
        input_feed feed(keys);
        fn();
        return plain(out.take());
    }
    // The guild area with the keys, then L.
    std::string area(const std::string& keys) { return run(keys + "L", guild_area); }
    // Reads the saved character file, not memory, so the checks see what was written; a number not
    // found gives a default record.
    static character_record stored(std::int16_t number) {
        for (const character_record& c : file_chars())
            if (c.number == number) return c;
        return {};
    }
};

// Fifteen characters: the shortest credo accepted, since the refusal test drops its first letter
// and is turned away.
const std::string credo15 = "We fight as one";

// Holes are filled first and file order does not matter: with guilds 3 and 1 the next is 2, with
// only 2 it is 1, and with 1 and 2 it is 3.
TEST_F(guilds, the_next_number_is_the_lowest_free_one) {
    struct row {
        std::string image;
        int next;
    };
    const row rows[] = {
        {"", 1},
        {guild_image(1, "A", 1, "x") + guild_image(2, "B", 2, "x"), 3},
        {guild_image(2, "B", 2, "x"), 1},
        {guild_image(3, "C", 2, "x") + guild_image(1, "A", 1, "x"), 2},
    };
    for (const row& r : rows) {
        put_guilds(r.image);
        // The image size tells which row failed.
        EXPECT_EQ(next_guild_number(), r.next) << r.image.size();
    }
}

// Guild 1 is free, so founding takes number 1 and must delete the hall files a former guild 1 left
// behind.
TEST_F(guilds, a_new_guild_is_stored_at_its_offsets_and_clears_what_an_old_one_left) {
    write_file("hall0001.dat", "old hall\n");
    write_file("hall0001.msg", "@#1\nold\n");
    std::string screen =
        run("Wolves\rY"
            "Secret1\rY" +
                credo15 + "\rY",
            create_guild);
    EXPECT_NE(screen.find("  Guild ADDED."), std::string::npos) << screen;
    golden g(217);
    g.i16(0, 1).str(2, "Wolves").i16(23, 1).str(26, "Secret1").str(47, credo15);
    // From offset 140 on, the record holds the fixed fields every new guild starts with; the whole
    // 217 bytes are compared, so any change to them shows here.
    g.i16(140, 1)
        .str(142, "Wyvern")
        .i16(163, 10)
        .i16(165, 6)
        .i16(167, 1)
        .i16(169, 20)
        .str(171, "Claw")
        .str(192, "Hide");
    EXPECT_EQ(read_file("guilds.dat"), g.b);
    EXPECT_EQ(stored(1).guild, 1);
    EXPECT_FALSE(file_present("hall0001.dat"));
    EXPECT_FALSE(file_present("hall0001.msg"));
}

// With guild 2 present, each row must abort without adding a record or making the player a member;
// "kNIGHTS" shows that the name check ignores case.
TEST_F(guilds, founding_refuses_bad_names_passwords_and_credos) {
    put_guilds(guild_image(2, "Knights", 9, "abc"));
    const std::string name = "Wolves\rY", pass = "Secret1\rY";
    struct row {
        std::string keys, shown;
    };
    const row rows[] = {
        {"ab\rY\r", "Your guild name must be at least THREE characters long."},
        {"kNIGHTS\rY\r", "That name is already being USED."},
        {name + "ab\rY\r", "Your guild password must be at least THREE characters long."},
        {name + "a b1\rY\r", "You have used unacceptable characters, ONLY numbers and letters are allowed."},
        {name + pass + credo15.substr(1) + "\rY\r", "Come on! Even \"We like to kill\" is long enough for a credo!"},
        {name + "\r", "Guild Creation : ABORTED."},
    };
    for (const row& r : rows) {
        std::string screen = run(r.keys, create_guild);
        EXPECT_NE(screen.find(r.shown), std::string::npos) << r.keys << "\n" << screen;
        EXPECT_NE(screen.find("Guild Creation : ABORTED."), std::string::npos) << r.keys;
        EXPECT_EQ(guild_count, 1) << r.keys;
        EXPECT_EQ(cur_char->guild, 0);
    }
}

// Rule by rule: level 5 is too low to found; two guilds reach a maximum of 2; a member may not
// found; J with no guilds; the leader of guild 2 may neither join nor quit; guild 1 has no hall;
// and building needs level 8. Each refusal leaves guilds.dat unchanged and the player back at
// location 1.
TEST_F(guilds, the_area_refuses_what_the_player_may_not_do) {
    const std::string two = guild_image(1, "Knights", 2, "Secret") + guild_image(2, "Rogues", 1, "abc");
    struct row {
        std::string image;
        int level, guild, max;
        std::string keys, shown;
    };
    const row rows[] = {
        {two, 5, 0, 2, "C", "Sorry, you must be at least level SIX to create a guild."},
        {two, 6, 0, 2, "C", "Sorry, the MAXIMUM number of guilds has been reached."},
        {two, 6, 1, 5, "C", "You already belong to a guild (you must join a different one instead)"},
        {"", 1, 0, 5, "J", "There are NO guilds in the realm."},
        {two, 6, 2, 5, "J", "leadership before you can change guilds."},
        {two, 6, 2, 5, "Q", "leadership before you can quit your guild."},
        {two, 6, 1, 5, "E", "Your Guild doesn't have a HALL."},
        {two, 7, 2, 5, "B", "You must be level 8 to build a guild hall."},
    };
    for (const row& r : rows) {
        put_guilds(r.image);
        cur_char->level = static_cast<std::int16_t>(r.level);
        cur_char->guild = static_cast<std::int16_t>(r.guild);
        game_stats.max_guilds = static_cast<std::int16_t>(r.max);
        std::string screen = area(r.keys + "x");
        EXPECT_NE(screen.find(r.shown), std::string::npos) << r.keys << "\n" << screen;
        EXPECT_EQ(read_file("guilds.dat"), r.image) << r.keys;
        EXPECT_EQ(sub_location, 1);
    }
}

// Anna is a member of guild 1 but character 2 leads it, so none of these keys may reach a leader's
// prompt or change the file or her membership.
TEST_F(guilds, a_member_who_does_not_lead_changes_nothing_with_the_leaders_keys) {
    put_guilds(guild_image(1, "Knights", 2, "Secret"));
    other(2, "bob").guild = 1;
    cur_char->guild = 1;
    save();
    std::string before = read_file("guilds.dat");
    std::string screen = area("KNTDB");
    EXPECT_EQ(screen.find("Who do you wish"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Password"), std::string::npos);
    EXPECT_EQ(screen.find("DISBANDING"), std::string::npos);
    EXPECT_EQ(read_file("guilds.dat"), before);
    EXPECT_EQ(stored(1).guild, 1);
}

// The file holds guild 3 before guild 1, yet the list shows them by number.
TEST_F(guilds, join_lists_every_guild_by_number_and_checks_the_password_with_case) {
    put_guilds(guild_image(3, "Rogues", 7, "Secret") + guild_image(1, "Knights", 2, "abc"));
    cur_char->guild = 1;  // a member may change guilds directly
    struct row {
        std::string keys, shown;
        int guild;
    };
    // In order: a wrong-case password is refused; 2 is no guild and "x" no number, so neither asks
    // for a password; a backspace corrects "Secrex" to "Secret", and she joins.
    const row rows[] = {
        {"3\rsecret\r", "You have entered an incorrect password.", 1},
        {"2\r", "", 1},
        {"x\r", "", 1},
        {"3\rSecrex\bt\r", "The Rogues welcome you to their guild.", 3},
    };
    for (const row& r : rows) {
        std::string screen = run(r.keys, join_guild);
        EXPECT_NE(screen.find("  (1) Knights\n  (3) Rogues\n"), std::string::npos) << screen;
        if (r.shown.empty())
            EXPECT_EQ(screen.find("Password"), std::string::npos) << r.keys;
        else
            EXPECT_NE(screen.find(r.shown), std::string::npos) << r.keys << "\n" << screen;
        EXPECT_EQ(stored(1).guild, r.guild) << r.keys;
    }
    put_guilds(guild_image(3, "Rogues", 7, "Secret"));
    // The echo masks each typed character with X and echoes the backspace too.
    EXPECT_NE(run("3\rSecrex\bt\r", join_guild).find("Password : XXXXXX\bX\n"), std::string::npos);
}

// Bob is offline and asleep in the hall; the kick must clear both his membership and his sleeping
// place, move him to the town square and leave him a letter.
TEST_F(guilds, kicking_a_sleeper_puts_them_in_the_square_and_mails_them) {
    put_guilds(guild_image(1, "Knights", 1, "abc"));
    cur_char->guild = 1;
    character_record& bob = other(2, "bob");
    bob.guild = 1;
    bob.online = 0;
    bob.sleeping_guild = 1;
    bob.location = "hGuild Hall";
    save();
    std::string screen = run("bob\rYYx", kick_guild_member);
    EXPECT_NE(screen.find("  Bob has been kicked out!"), std::string::npos) << screen;
    character_record b = stored(2);
    EXPECT_EQ(b.guild, 0);
    EXPECT_EQ(b.sleeping_guild, 0);
    EXPECT_EQ(b.location.str(), "tTown Square");
    EXPECT_EQ(read_file("user0002.dat"),
              "#0000 `%System Message\n`!  Anna Smith`9 has kicked you out of `4Knights`9.\n"
              "  `3You were even thrown out on the streets while you slept!\n~\nSET GUI 0 1\n");
    // The leader is refused when she names herself.
    EXPECT_NE(run("anna\rY", kick_guild_member).find("You cannot kick yourself out."), std::string::npos);
}

// Guild 1 is the only guild and has a hall: removing it deletes guilds.dat and the hall file, but
// not the hall's messages. Every member of guild 1 is mailed and cleared, while Dora of guild 2
// gets no letter.
TEST_F(guilds, the_last_disband_mails_the_members_and_clears_every_member_at_once) {
    put_guilds(guild_image(1, "Knights", 1, "abc", 1));
    cur_char->guild = 1;
    other(2, "bob").guild = 1;
    char_num_ptr(2)->online = 0;
    char_num_ptr(2)->sleeping_guild = 1;
    char_num_ptr(2)->location = "hGuild Hall";
    other(3, "carl").guild = 1;
    other(4, "dora").guild = 2;
    save();
    write_file("hall0001.dat", "hall\n");
    write_file("hall0001.msg", "@#1\n");
    std::string screen = run("Y", disband_guild);
    EXPECT_NE(screen.find("  Guild DISBANDED!"), std::string::npos) << screen;
    EXPECT_FALSE(file_present("guilds.dat"));
    EXPECT_FALSE(file_present("hall0001.dat"));
    EXPECT_TRUE(file_present("hall0001.msg"));
    EXPECT_EQ(stored(1).guild, 0);
    EXPECT_EQ(stored(2).guild, 0);
    EXPECT_EQ(stored(2).sleeping_guild, 0);
    EXPECT_EQ(stored(2).location.str(), "tTown Square");
    EXPECT_EQ(stored(3).guild, 0);  // on line too: its node takes it in at its next refresh
    const std::string mail =
        "#0000 `%System Message\n`4  Knights`9 has been disbanded by `!Anna Smith.\n"
        "`9  All members will have to leave the guild hall as it is being demolished.\n~\nSET GUI 0 1\n";
    EXPECT_EQ(read_file("user0002.dat"), mail);
    EXPECT_EQ(read_file("user0003.dat"), mail);
    EXPECT_FALSE(file_present("user0004.dat"));
    EXPECT_NE(read_file("news0.dat").find("`3`4  Knights`3 has been disbanded by `!Anna Smith."), std::string::npos);
    // With no guilds left, numbering starts again at 1.
    EXPECT_EQ(next_guild_number(), 1);
}

// A disband cut off after the guild went is completed at its leader's next log-on; a member who
// joined another guild meanwhile stays in it.
bool disband_deleted_the_guild = false;
// The watcher kills the child at the first players.dat write after guilds.dat was written, so the
// guild is gone but its members are still stored with it; the child must not exit normally.
TEST_F(guilds, a_disband_completed_at_log_on_leaves_a_member_where_he_went_meanwhile) {
    put_guilds(guild_image(1, "Knights", 1, "abc") + guild_image(2, "Wolves", 4, "xyz"));
    cur_char->guild = 1;
    other(2, "bob").guild = 1;
    other(3, "carl").guild = 1;
    other(4, "dora").guild = 2;
    save();
    // The flag is global because the watcher lambda captures nothing.
    EXPECT_FALSE(run_in_child([this] {
                     set_write_watch([](const std::string& name) {
                         if (name == "players.dat" && disband_deleted_the_guild) ::raise(SIGKILL);
                         disband_deleted_the_guild = disband_deleted_the_guild || name == "guilds.dat";
                     });
                     run("Y", disband_guild);
                 }).exited);
    // Bob joins guild 2 under the hold before the leader returns; the settling at log-on must
    // clear only those still in guild 1.
    update_under_hold([] { char_num_ptr(2)->guild = 2; });
    settle_at_log_on(1);
    EXPECT_EQ(stored(1).guild, 0);
    EXPECT_EQ(stored(2).guild, 2);
    EXPECT_EQ(stored(3).guild, 0);
    load_guild_file();
    EXPECT_EQ(guild_num_ptr(1), nullptr);
}

// Two characters of one name: the letters of a quit and a disband reach the member's own mailbox.
TEST_F(guilds, letters_to_members_go_by_number_not_by_a_shared_name) {
    // Characters 2 and 3 are both named bob, and only 3 is in the guild; the quit row has
    // character 2 leading, so Anna may quit, and the disband row has her leading.
    struct row {
        const char* what;
        int leader;
        const char* keys;
        void (*fn)();
        const char* letter;
    } rows[] = {
        {"quit", 2, "Y", quit_guild, "#0000 `%System Message\n`!  Anna Smith`9 has quit `4Knights`9.\n~\n"},
        {"disband", 1, "Y", disband_guild,
         "#0000 `%System Message\n`4  Knights`9 has been disbanded by `!Anna Smith.\n~\nSET GUI 0 1\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Mailboxes from the previous row are removed so that each row checks only its own letter.
        for (const char* f : {"user0002.dat", "user0003.dat"}) unlink(f);
        put_guilds(guild_image(1, "Knights", r.leader, "abc"));
        cur_char->guild = 1;
        // The second row reuses the characters that the first row made.
        if (!char_num_ptr(2)) other(2, "bob").guild = 0;
        if (!char_num_ptr(3)) other(3, "bob");
        char_num_ptr(3)->guild = 1;
        save();
        run(r.keys, r.fn);
        EXPECT_FALSE(file_present("user0002.dat"));
        EXPECT_EQ(read_file("user0003.dat"), r.letter);
    }
}

// In the member line, 1234567 experience is shown as 1,234,567, and an online member is marked
// "On!".
TEST_F(guilds, a_member_line_of_the_list) {
    put_guilds(guild_image(4, "Knights", 1, "abc"));
    cur_char->guild = 4;
    cur_char->class_bits = class_warrior | (class_thief << 6);
    cur_char->experience = 1234567;
    cur_char->level = 12;
    std::string screen = run("", [] { display_guild_members(4); });
    EXPECT_NE(
        screen.find("\n W   M   T   H   P   R   Anna Smith                12      1,234,567     Alive     4   On!\n"),
        std::string::npos)
        << screen;
}

// Real pauses, shortened, so two nodes really wait for each other's hold.
struct scaled_seam : system_seam {
    // Each pause runs at a fifth of its length: 1000 ms becomes 200,000 µs.
    void sleep_ms(int ms) override { ::usleep(static_cast<useconds_t>(ms) * 200); }
};

// Bob is raised to level 6 so that both characters may found; each child sets its own pauses and
// current character and founds a guild with the same keys except the name.
TEST_F(guilds, two_nodes_founding_at_once_get_distinct_numbers) {
    other(2, "bob").level = 6;
    save();
    auto found = [](std::int16_t me, std::string name) {
        return start_child([me, name] {
            scaled_seam seam;
            set_sys(&seam);
            cur_char = char_num_ptr(me);
            input_feed feed(name +
                            "\rY"
                            "Secret1\rY" +
                            credo15 + "\rY");
            create_guild();
        });
    };
    pid_t a = found(1, "Wolves"), b = found(2, "Bears");
    EXPECT_EQ(wait_child(a).code, 0);
    EXPECT_EQ(wait_child(b).code, 0);
    load_guild_file();
    ASSERT_EQ(guild_count, 2);
    // The character records are reloaded, since the children wrote them.
    refresh_char_file();
    // Both guilds exist with different numbers, and each founder is stored in his own guild.
    EXPECT_NE(guild_name_ptr("Wolves")->number, guild_name_ptr("Bears")->number);
    EXPECT_EQ(stored(1).guild, guild_name_ptr("Wolves")->number);
    EXPECT_EQ(stored(2).guild, guild_name_ptr("Bears")->number);
}
}  // namespace
