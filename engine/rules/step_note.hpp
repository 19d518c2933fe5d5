// A change that touches several files, or one file now and the character's record too, reaches
// the disk as one step: whatever moment a kill comes at, the files hold after the character's
// next log-on the state before the step or the complete state after it.
//
// The step is noted in "stepNNNN.dat" (the player's number, four digits) before its first
// write; each rewrite is noted just before its temporary file is renamed over the file (the
// temporary file's name and inode: a kill before the rename leaves it, so the note tells
// afterwards whether that write landed), and the note is erased after the last write. At the
// character's next log-on a note left behind is settled.
//
// Most steps are a plan (RUN): the writes it makes, in order, each kept whole in the note so
// that it can be made again. The first write is the one that takes (gold or gems from the
// purse, a treasury, the pot), checked on the fresh read under the same hold; every later
// write only gives. Settled, a plan whose first write did not land never happened (nothing
// after it did either); one whose first write landed is completed: every later write that had
// not landed is made now, from the note. The writes a plan makes:
//   PLAYERS: records of "players.dat", each as it was and as the step left it, merged onto the
//     file's record as every writer merges (record_fields.hpp): amounts as differences;
//   GUILDS:  records of "guilds.dat" the same way; a guild made (none before) or deleted (none
//     after);
//   STATS:   "quorstat.dat", as it was and as the step left it;
//   INVT:    a character's inventory file, whole;
//   LETTER:  a letter appended to a character's mailbox (inside a step an append rewrites the
//     file, so it too is known to have landed or not);
//   NEWS:    an item of today's news: its lines, whose macros the news writer expands;
//   MARK:    a byte written in place in the character's mailbox being read (a message or a
//     part of one carried out), made whenever the mailbox is still the one noted: making it
//     again changes nothing;
//   FLAG:    a flag set in a section of the character's flag file or of "mainflag.dat";
//   STOCK:   one of an item given back to a shop's stock;
//   STANDS:  no write: the step stands, and the writes after it are made whole.
// The playing character's own record and the statistics are written from what this node holds
// when the step runs, and from the note's change when it is made again.
//
// A purchase or a sale in a shop (BUY, SELL) writes the shop's stock file, "players.dat" and
// the inventory (a sale: the inventory, then "players.dat"). Settled, when "players.dat" took
// the step (the price paid, after the stock gave the item, or the offer received) it is
// completed (a bought item not in the inventory yet is put there), else every write of it
// that landed is undone (the stock counts one back, the sold item comes back). What is
// decided becomes the note's plan (STANDS, then what is left to make), settled as any plan,
// so a settling cut off makes nothing twice. A reading of a letter noted by an earlier version
// (READ) is settled as a plan of its "players.dat" write and its mark.
//
// The note, a text file of lines ending "\n":
//   "STEP 1"
//   "BUY", "SELL", "READ" or "RUN"
//   the player's number and creation time, blank between
//   BUY, SELL, READ: the stock file of a purchase, the player's own mailbox being read of a
//     reading (an empty line for a sale); then the item's 70-byte record, 140 hexadecimal
//     digits; of a reading, the message's first byte's offset in the mailbox and the
//     mailbox's inode, blank between; then for each write begun, in order, one line: the file,
//     the temporary file that is to be renamed over it and that temporary file's inode, blank
//     between; the temporary file "-" for a write that failed (or, settled, did not land).
//   RUN: the step's name (one word, for the log); the number of writes planned; one line each:
//     "PLAYERS" and for each record its image before and after (hexadecimal, "-" for none),
//     "GUILDS" the same, "STATS" the two images, "INVT" the character's number and its items'
//     images run together ("-" for none), "LETTER" the character's number and the letter's
//     bytes, "NEWS" the item's lines, "MARK" the mailbox, the offset, the inode and the byte,
//     "FLAG" "C" (the character's) or "M" ("mainflag.dat"), the section, the flag's name,
//     value and reset class, "STOCK" the stock file and the item's
//     image, "STANDS"; words blank between, bytes, names and values in hexadecimal; then for each write begun one line:
//     the number of the planned write (from 0), the file, the temporary file and its inode.
// A file name holds no blank and no directory part; a stock file ends ".shp", a mailbox is its
// player's own and a temporary file is "." + the file + "." + a process number + ".tmp", so a
// note can only ever touch those files of the game directory. A note of another character (the
// number given out again) or one that does not read so is erased unsettled, with a line in the
// debug log.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/rules/items.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/records.hpp"
#include "engine/text/text_file.hpp"

enum class step_kind { buy, sell, read, run };

// A record's change as its writer made it: the record as it was and as the writer left it
// (before absent: a record made; after absent: a record deleted).
template <class R>
struct record_change {
    std::optional<R> before, after;
};

// The writes a plan makes.
struct players_write {
    std::vector<record_change<character_record>> records;
};
struct guilds_write {
    std::vector<record_change<guild_record>> guilds;
};
struct stats_write {
    stat_record before, after;
};
struct inventory_write {
    std::int16_t number = 0;
    inventory_list items;
};
struct letter_write {
    std::int16_t number = 0;
    std::string bytes;
};
struct news_write {
    std::string lines;  // each ended by "\n"
};
struct mark_write {
    std::string mailbox;
    std::int64_t offset = 0;
    std::uint64_t inode = 0;
    char byte = 0;
};
struct flag_write {
    bool global = false;  // "mainflag.dat", else the character's own flag file
    std::string section, name, value;
    int reset_class = 0;
};
// One of the item given back to the stock of a shop.
struct stock_write {
    std::string file;
    item_record item;
};
// The step stands: what comes after it is made whole (a purchase or a sale whose settling
// decided so).
struct stands_write {};
using planned_write = std::variant<players_write, guilds_write, stats_write, inventory_write, letter_write, news_write,
                                   mark_write, flag_write, stock_write, stands_write>;

struct step_note {
    step_kind kind = step_kind::buy;
    std::int16_t number = 0;
    std::int32_t created_time = 0;
    // BUY, SELL and READ.
    std::string stock_file;
    item_record item;
    std::string mailbox;
    std::int64_t message_at = 0;
    std::uint64_t mailbox_inode = 0;
    // RUN.
    std::string name;
    std::vector<planned_write> plan;
    struct write {
        int planned = -1;  // RUN: the planned write it is
        std::string file, temp;
        std::uint64_t inode = 0;
    };
    std::vector<write> writes;
};

// "step" + the number zero-padded to four digits + ".dat".
std::string step_file_name(std::int16_t number);
std::string encode_step(const step_note& s);
// The note of a file's contents; nothing when they do not read as one.
std::optional<step_note> parse_step(std::string_view text);

// Runs the step's writes (work, inside the hold, in the order above) with the note kept beside
// them; the note is erased once work has returned and the hold is still held. Needs a playing
// character.
void noted_step(step_note step, const std::function<void()>& work);

// ---- Plans ----
// A plan of the playing character (or of a character being made), built in the order of its
// writes; the first write added is the one that takes. The playing character's record and the
// statistics are taken as they stand when the plan runs: the plan may be begun before the
// step's changes to them are made.
struct step_plan {
    std::string name;
    std::int16_t number = 0;  // whose step: the playing character's, or the one made
    std::int32_t created_time = 0;
    std::vector<planned_write> writes;

    explicit step_plan(std::string step_name);
    // The playing character's record: the change from before to what this node holds when the
    // plan runs.
    step_plan& own(const character_record& before);
    // A character made by the step, whose step it then is.
    step_plan& made(const character_record& made);
    // Another character's record, as it was and as the step leaves it.
    step_plan& other(const character_record& before, const character_record& after);
    // A guild as it was and as the step leaves it; nothing before a guild made, nothing after
    // one deleted.
    step_plan& guild(std::optional<guild_record> before, std::optional<guild_record> after);
    // The statistics: the change from before to what this node holds when the plan runs.
    step_plan& stats(const stat_record& before);
    // The inventory of the character whose step it is, as given.
    step_plan& inventory(const inventory_list& items);
    // A letter to the character of that number; nothing for an empty one.
    step_plan& letter(std::int16_t to, const text_list& lines);
    // An item of today's news, its lines as the news writer takes them.
    step_plan& news(const text_list& lines);
    // A byte of the playing character's mailbox being read, where it stands now.
    step_plan& mark(const std::string& mailbox, std::int64_t offset, char byte);
    // A flag of the character's flag file (FLAGS section), or of a section of "mainflag.dat".
    step_plan& flag(std::string_view name, std::string_view value, int reset_class);
    step_plan& main_flag(std::string_view section, std::string_view name, std::string_view value, int reset_class);
};
// Records changed one after another go into one write of their file.

// Makes the plan's writes in order under the hold, with the note kept beside them from before
// the first write until after the last. A plan of one write needs no note. Needs a playing
// character; the callers take the hold around the checks and the changes the plan writes, so
// that the first write lands on what the checks read.
void run_plan(const step_plan& plan);

// What the playing character holds and this node has not written, its record first and then its
// items (cur_inventory, or the list the scripts reach), with what add plans after them, as one step under the hold (a
// step of what is already on file writes nothing of it): for a change of the record and the items together, or of
// either with another file.
void save_own_step(std::string name, const std::function<void(step_plan&)>& add = {},
                   const inventory_list& items = cur_inventory);

// The playing character's note left by a kill, settled as above; at log-on, before the
// inventory and the mailbox are read. Nothing when there is none.
void settle_step();
