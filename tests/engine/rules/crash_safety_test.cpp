// The daily maintenance stopped after each of its writes, by a kill or by a write that
// fails, and run again: the day lands exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "door/file_forms.hpp"
#include "engine/maint_state.hpp"
#include "engine/rules/game_reset.hpp"
#include "engine/store/file_access.hpp"
#include "engine/store/hold.hpp"
#include "engine/text/exit.hpp"
#include "engine/text/hooks.hpp"
#include "engine/text/lookups.hpp"
#include "support/child.hpp"
#include "support/input_feed.hpp"

namespace {
// Counted down by stop_at_kth_write and set to k before each run, so that the k-th watched write
// is the one stopped.
int writes_left = 0;
// When true, the k-th write leaves the process alive but makes later writes fail; when false, it
// kills the process.
bool fail_instead = false;

// The k-th write: the process is killed, or every write from then on fails (the disk full).
void stop_at_kth_write(const std::string&) {
    // Past the k-th write the counter goes negative and never returns to zero, so only one write
    // acts.
    if (--writes_left != 0) return;
    if (!fail_instead) ::raise(SIGKILL);
    // A soft file-size limit of zero under an unlimited hard limit makes every later write that
    // would grow a file fail, as on a full disk.
    rlimit none{0, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &none);
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one past each hit, so overlapping hits count: "aa" in "aaa" gives 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct maint_kill : maint_state {
    // Day 35 (a lottery day): A offline, B online elsewhere, C idle and leading guild 1,
    // D its member.
    static void lay_out() {
        // Every file is removed first, hold.dat, staged .day files and temporaries too, so each k
        // starts from the same layout.
        for (const std::string& name : file_names_in(""))
            if (name != "." && name != "..") ::unlink(name.c_str());
        write_file("quorstat.dat", stat_bytes().day(34).interest(6.0).pot(500).b);
        // C, last seen on day 5, is the character the day must remove, along with its mailbox
        // user0003.dat; B is marked online.
        write_file("players.dat", players_image(player_bytes(1, "A").last_day(30).bank(1000),
                                                player_bytes(2, "B").last_day(30).bank(1000).online(true),
                                                player_bytes(3, "C").last_day(5).bank(9),
                                                player_bytes(4, "D").last_day(30).bank(2000).guild(1)));
        write_file("guilds.dat", guild_bytes(1, "G", 3));
        write_file("news0.dat", "old news\n");
        write_file("user0003.dat", "x\n");
    }
    // With in_play false the console's auto_maintenance runs alone. With it true the files are
    // loaded, A becomes the playing character and daily_maintenance runs with a CR waiting as
    // input.
    static void run(bool in_play) {
        del_char_list();
        del_guild_list();
        chars_loaded = false;
        game_stats = stat_record{};
        if (!in_play) {
            auto_maintenance();
            return;
        }
        read_stat_file(game_stats);
        read_char_file();
        read_guild_file();
        cur_char = char_full_name_ptr("A");
        input_feed keys("\r");
        daily_maintenance();
    }
    void expect_day_once(const std::string& at) {
        std::string stats = read_file("quorstat.dat");
        EXPECT_EQ(i16_at(stats, 0), 35) << at;
        EXPECT_EQ(i32_at(stats, 534), 0) << at;
        std::vector<int> numbers = player_numbers();
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, (std::vector<int>{1, 2, 4})) << at;
        // B, online elsewhere, keeps 1000 at offset 163, while A and D show 1060 and 2120.
        EXPECT_EQ(i32_at(player_record(1), 163), 1060) << at;
        EXPECT_EQ(i32_at(player_record(2), 163), 1000) << at;
        EXPECT_EQ(player_record(2).at(294), 0) << at;
        EXPECT_EQ(i32_at(player_record(4), 163), 2120) << at;
        // Exactly one such letter: a run after a stop must not mail B a second time.
        EXPECT_EQ(count_of(read_file("user0002.dat"), "ADD BNK 60\nREFRESH\n"), 1u) << at;
        // C led guild 1, so its member D is told exactly once, and guilds.dat shows 4 at offset
        // 23.
        EXPECT_EQ(count_of(read_file("user0004.dat"), "assumed leadership"), 1u) << at;
        std::string mail;
        for (int n : {1, 2, 4})
            if (file_present(mailbox_file_name(n))) mail += read_file(mailbox_file_name(n));
        // There is one LOTTERY letter in all, whichever mailbox holds it.
        EXPECT_EQ(count_of(mail, "LOTTERY"), 1u) << at;
        EXPECT_FALSE(file_present("user0003.dat")) << at;
        EXPECT_EQ(i16_at(read_file("guilds.dat"), 23), 4) << at;
        // news0.dat rotates once; a second rotation would leave news2.dat.
        EXPECT_EQ(read_file("news1.dat"), "old news\n") << at;
        EXPECT_FALSE(file_present("news2.dat")) << at;
        // Nothing of the run is left behind: no dot-named temporaries, no .day files and no
        // hold.dat.
        for (const std::string& name : file_names_in(""))
            EXPECT_TRUE(name == "." || name == ".." ||
                        (name[0] != '.' && !name.ends_with(".day") && name != "hold.dat"))
                << at << " left " << name;
    }
};
}  // namespace

TEST_F(maint_kill, stopped_after_any_write_and_run_again_the_day_lands_once) {
    struct way {
        const char* name;
        bool in_play, fail;
    };
    // Each way is stopped at write k for k = 1, 2 and so on, until a run ends before its k-th
    // write, so every write point is tried. 80 is only a bound, and the final EXPECT_TRUE checks
    // that it was not reached.
    for (way w : {way{"console killed", false, false}, way{"in play killed", true, false},
                  way{"console disk full", false, true}, way{"in play disk full", true, true}}) {
        bool ran_through = false;
        for (int k = 1; k < 80 && !ran_through; ++k) {
            std::string at = std::string(w.name) + " at write " + std::to_string(k);
            lay_out();
            writes_left = k;
            fail_instead = w.fail;
            child_result first = run_in_child([&w] {
                install_exit_handler();
                set_write_watch(stop_at_kth_write);
                run(w.in_play);
            });
            ran_through = first.exited && first.code == 0;
            if (!ran_through) {
                if (w.fail) {
                    // On a full disk the process ends with exit_file_stuck, lets go of hold.dat
                    // and has not moved the stats past day 34.
                    EXPECT_TRUE(first.exited && first.code == exit_file_stuck) << at;
                    EXPECT_FALSE(file_present("hold.dat")) << at;
                    EXPECT_EQ(i16_at(read_file("quorstat.dat"), 0), 34) << at;
                } else {
                    EXPECT_EQ(first.code, SIGKILL) << at;
                }
                // A day neither staged nor done has taken nobody's mail.
                if (!file_present("quorstat.day") && i16_at(read_file("quorstat.dat"), 0) == 34) {
                    EXPECT_TRUE(file_present("user0003.dat")) << at;
                }
                // The next run, on the console with no watch, must finish what was begun or start
                // the day afresh.
                child_result again = run_in_child([] {
                    install_exit_handler();
                    run(false);
                });
                EXPECT_EQ(again.code, 0) << at;
            }
            expect_day_once(at);
        }
        EXPECT_TRUE(ran_through) << w.name;
    }
}

// The console run is killed at its first write of players.dat, with quorstat.day already staged. A
// caller on A then ends normally with 777 gold, and that end must put the staged day in place and
// keep the save, so a further run adds nothing.
TEST_F(maint_kill, a_caller_ending_normally_finishes_a_day_cut_off_and_keeps_its_last_save) {
    lay_out();
    child_result killed = run_in_child([] {
        // Killed once the day is staged, before any of it is put in place.
        set_write_watch([](const std::string& name) {
            if (name == "players.dat") ::raise(SIGKILL);
        });
        run(false);
    });
    ASSERT_EQ(killed.code, SIGKILL);
    ASSERT_TRUE(file_present("quorstat.day"));
    EXPECT_EQ(run_in_child([] {
                  install_exit_handler();
                  read_stat_file(game_stats);
                  read_char_file();
                  cur_char = char_full_name_ptr("A");
                  set_own_base();
                  cur_char->gold = 777;
                  end_prog(exit_normal);
              }).code,
              0);
    EXPECT_EQ(run_in_child([] { run(false); }).code, 0);
    expect_day_once("after the caller's end");
    // A's 777 at offset 159 shows that the caller's own save survived.
    EXPECT_EQ(i32_at(player_record(1), 159), 777);
}

TEST_F(maint_kill, a_staged_letters_file_cut_short_or_damaged_sends_only_its_whole_unsent_letters) {
    auto letter = [](int number, const std::string& text, std::int64_t length) {
        // A letter is a six-byte head, with the recipient's number at 0 and the text length at 2,
        // followed by the text.
        return golden(6).i16(0, number).i32(2, length).b + text;
    };
    // The head: the next letter's offset; a process and an inode while a letter is sent.
    auto from = [](int at, std::int32_t pid = 0, std::int64_t inode = 0) {
        return golden(16).i32(0, at).i32(4, pid).i32(8, static_cast<std::int32_t>(inode)).b;
    };
    // Each letter is 12 bytes, so after the 16-byte head seven spans 16 to 28 and eight spans 28
    // to 40. from(28) marks seven sent and from(40) both, and an offset inside seven, such as 21,
    // still skips it.
    std::string seven = letter(7, "seven\n", 6), eight = letter(8, "eight\n", 6);
    // A letter to 7 cut off while it was sent: its temporary file renamed (gone), still there
    // and noted, or there before it was noted.
    enum class sending { no, renamed, left, not_noted };
    struct row {
        const char* name;
        std::string image, to_7, to_8;
        sending cut = sending::no;
    };
    // A record that runs past the end, or whose head or text is cut, is dropped. A negative length
    // drops that record and all after it, and a number with no mailbox is skipped while the next
    // letter still goes.
    for (const row& r : {row{"whole", from(16) + seven + eight, "seven\n", "eight\n"},
                         row{"first sent", from(28) + seven + eight, "", "eight\n"},
                         row{"head inside the first", from(21) + seven + eight, "", "eight\n"},
                         row{"all sent", from(40) + seven + eight, "", ""},
                         row{"head past the end", from(1 << 30) + seven + eight, "", ""},
                         row{"record head cut", from(16) + seven + eight.substr(0, 4), "seven\n", ""},
                         row{"letter cut", from(16) + seven + eight.substr(0, 10), "seven\n", ""},
                         row{"length past the end", from(16) + seven + letter(8, "eight\n", 1 << 30), "seven\n", ""},
                         row{"negative length", from(16) + letter(8, "eight\n", -1) + seven, "", ""},
                         row{"no such mailbox", from(16) + letter(10000, "x\n", 2) + seven, "seven\n", ""},
                         row{"head cut", "\x10\0", "", ""}, row{"empty", "", "", ""},
                         row{"cut off after the rename", seven + eight, "", "eight\n", sending::renamed},
                         row{"cut off before the rename", seven + eight, "seven\n", "eight\n", sending::left},
                         row{"cut off before the note", seven + eight, "seven\n", "eight\n", sending::not_noted}}) {
        lay_out();
        write_file("quorstat.day", stat_bytes().day(35).b);
        std::string temp = ".user0007.dat.99999-0123456789abcdef.tmp";
        std::string head;
        // In the cut-off rows, a temporary holding seven's text is made and noted in the head with
        // pid 99999 and its inode; the not_noted row notes 0 instead.
        if (r.cut != sending::no) {
            write_file(temp, "seven\n");
            head = from(16, 99999, r.cut == sending::not_noted ? 0 : std::int64_t(stamp_of(temp)->inode));
            if (r.cut == sending::renamed) ::rename(temp.c_str(), "user0007.dat");
        }
        write_file("letters.day", head + r.image);
        EXPECT_EQ(run_in_child([] { finish_staged_day(); }).code, 0) << r.name;
        // After a rename, seven arrives once, from the rename itself. A temporary still present is
        // removed and its letter sent.
        EXPECT_EQ(file_present("user0007.dat") ? read_file("user0007.dat") : "",
                  r.to_7 + (r.cut == sending::renamed ? "seven\n" : ""))
            << r.name;
        EXPECT_EQ(file_present("user0008.dat") ? read_file("user0008.dat") : "", r.to_8) << r.name;
        // No mailbox 0 is made, and the temporary is gone in every row.
        EXPECT_FALSE(file_present("user0000.dat") || file_present(temp)) << r.name;
        EXPECT_FALSE(file_present("letters.day")) << r.name;
        EXPECT_EQ(i16_at(read_file("quorstat.dat"), 0), 35) << r.name;
    }
}

// The reset killed at any of its writes is finished whole by the next run that takes the hold,
// or was never begun: no player's file, guild, news or pot survives half of it.
TEST_F(maint_kill, a_reset_stopped_after_any_write_is_finished_by_the_next_hold) {
    bool ran_through = false;
    // Each k kills reset_game_files at its k-th write while the child holds the hold. A child that
    // exits rather than being killed ends the loop.
    for (int k = 1; k < 40 && !ran_through; ++k) {
        std::string at = "reset killed at write " + std::to_string(k);
        lay_out();
        writes_left = k;
        fail_instead = false;
        child_result first = run_in_child([] {
            set_write_watch(stop_at_kth_write);
            read_char_file();
            read_guild_file();
            hold_guard hold;
            reset_game_files();
        });
        ran_through = first.exited;
        // Taking the hold in a fresh process must finish the reset left behind or undo it.
        EXPECT_EQ(run_in_child([] { hold_guard hold; }).code, 0) << at;
        // All of the game as it was, or none of it.
        bool reset = !file_present("players.dat");
        for (const char* name : {"guilds.dat", "news0.dat", "user0003.dat"})
            EXPECT_EQ(file_present(name), !reset) << at << " " << name;
        EXPECT_FALSE(file_present("reset.day")) << at;
        std::string stats = read_file("quorstat.dat");
        // The stats show day 0 and 0 at offset 534 after a reset, and day 34 and 500 without one.
        EXPECT_EQ(i16_at(stats, 0), reset ? 0 : 34) << at;
        EXPECT_EQ(i32_at(stats, 534), reset ? 0 : 500) << at;
    }
    EXPECT_TRUE(ran_through);
}

TEST_F(maint_kill, files_of_writers_that_are_gone_are_removed_by_the_day) {
    lay_out();
    // The child is started and reaped at once, so its pid names a writer that is gone.
    pid_t dead = start_child([] {});
    wait_child(dead);
    std::string dead_tmp = ".players.dat." + std::to_string(dead) + ".tmp";
    // Kept are a temporary of this live process and two names without a numeric pid in that place.
    std::vector<std::string> kept = {".players.dat." + std::to_string(::getpid()) + ".tmp", ".notes.tmp", ".x.12a.tmp"};
    for (const std::string& name : kept) write_file(name, "part");
    write_file(dead_tmp, "part");
    run(false);
    EXPECT_FALSE(file_present(dead_tmp));
    for (const std::string& name : kept) EXPECT_TRUE(file_present(name)) << name;
}

namespace {
void wait_until_present(const std::string& name) {
    // Polls every 500 microseconds for at most 20000 rounds, about ten seconds.
    for (int i = 0; i < 20000 && !file_present(name); ++i) ::usleep(500);
}
// Each shown line is appended to shown.txt, so the test can read what the caller displayed.
void shown_to_file(std::string_view text) {
    std::string old = file_present("shown.txt") ? read_file("shown.txt") : "";
    write_file("shown.txt", old + std::string(text) + "\n");
}
}  // namespace

// A caller has loaded OLD, number 2 and idle since day 5, and has changed its gold. Meanwhile the
// day deletes OLD and a newcomer takes number 2, so the caller's save must end the process with a
// message and write nothing.
TEST_F(maint_kill, a_caller_whose_character_was_deleted_and_its_number_given_out_again_writes_nothing) {
    lay_out();
    write_file("players.dat",
               players_image(player_bytes(2, "OLD").last_day(5).gold(10), player_bytes(1, "A").last_day(30)));
    pid_t caller = start_child([] {
        install_exit_handler();
        set_disp_line_hook(shown_to_file);
        read_stat_file(game_stats);
        read_char_file();
        cur_char = char_full_name_ptr("OLD");
        cur_char->gold = 777;
        // The files ready and go order the processes: the caller saves only after the day and the
        // newcomer are done.
        write_file("ready", "");
        wait_until_present("go");
        write_char_file(true);
        write_file("returned", "");
    });
    wait_until_present("ready");
    // The daily maintenance on another node deletes the idle character; a newcomer gets its number.
    EXPECT_EQ(run_in_child([] { run(false); }).code, 0);
    EXPECT_EQ(run_in_child([] {
                  update_under_hold([] {
                      // lowest_free_char_number gives 2 here, the number OLD left free.
                      character_record c = make_char(lowest_free_char_number(), "NEWCOMER");
                      c.gold = 5;
                      c.created_time = 200;
                      add_char(c);
                  });
              }).code,
              0);
    write_file("go", "");
    EXPECT_EQ(wait_child(caller).code, 0);
    // write_char_file never returned, yet the process ended with code 0.
    EXPECT_FALSE(file_present("returned"));
    EXPECT_EQ(read_file("shown.txt"),
              "`9  Your character is no longer in the realm: it was removed while you were away.\n");
    std::string newcomer = player_record(2);
    EXPECT_EQ(str_at(newcomer, 0), "NEWCOMER");
    // The newcomer keeps its 5 gold rather than the caller's 777.
    EXPECT_EQ(i32_at(newcomer, 159), 5);
    std::vector<int> numbers = player_numbers();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
}

TEST_F(maint_kill, a_hold_that_cannot_be_created_ends_at_once_with_the_reason) {
    child_result r = run_in_child([] {
        install_exit_handler();
        // A game directory in which nothing can be created any more (as root, the one way
        // that holds whatever the permissions): it was removed under the node.
        ::mkdir("gone", 0777);
        ::chdir("gone");
        ::rmdir("../gone");
        // Creating hold.dat must fail here, and the process must end with exit_file_stuck and the
        // system's reason instead of waiting.
        place_hold();
        ::chdir("..");
        write_file("returned", "");
    });
    EXPECT_EQ(r.code, exit_file_stuck);
    EXPECT_NE(r.out.find("Could not write hold.dat : No such file or directory"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("WAITING"), std::string::npos);
    EXPECT_FALSE(file_present("returned"));
}

TEST_F(maint_kill, the_signals_that_end_a_process_release_the_hold) {
    // Each of these signals, raised while the hold is held, ends the child by that signal and
    // leaves no hold.dat.
    for (int sig : {SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF}) {
        child_result r = run_in_child([sig] {
            install_exit_handler();
            place_hold();
            ::raise(sig);
        });
        EXPECT_EQ(r.code, sig);
        EXPECT_FALSE(file_present("hold.dat")) << sig;
    }
}
