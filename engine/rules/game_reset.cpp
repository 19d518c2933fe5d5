/*
 * Writes the reset note from the current lists, then carries out the reset from the note alone, so
 * that finish_game_reset can redo a reset cut off at any step. Under the hold it erases the shared
 * files, then each noted character's and guild's own files, then rewrites the reset fields of the
 * first stat record. The note is erased last, and that erase is what marks the reset as finished.
 */
#include "engine/rules/game_reset.hpp"

#include <optional>
#include <vector>

#include "door/file_forms.hpp"
#include "engine/rules/player_files.hpp"
#include "engine/rules/step_note.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/file_access.hpp"
#include "engine/store/hold.hpp"
#include "engine/store/news_file.hpp"
#include "engine/store/record_file.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/text_file.hpp"

namespace {
constexpr const char* reset_note_name = "reset.day";

// For example, guild 7 with ".dat" gives the hall file name "hall" plus the guild number padded to
// four digits, then ".dat".
std::string hall_name(std::int16_t guild, const char* ending) { return "hall" + zero_pad(guild, 4) + ending; }
}  // namespace

void reset_game_files() {
    std::string note;
    for (const character_record& c : char_list) note += "C " + int_to_str(c.number) + "\n";
    for (const guild_record& g : guild_list) note += "G " + int_to_str(g.number) + "\n";
    // The note is written before anything is erased, so a run cut off after this point leaves the
    // note for the next finish_game_reset.
    rewrite_file(reset_note_name, note);
    finish_game_reset();
}

void finish_game_reset() {
    std::string note;
    // When there is no note, or it cannot be read, nothing is touched, so this can be called on
    // every start.
    if (read_whole_file(reset_note_name, note) != file_status::ok) return;
    hold_guard hold;
    erase_file(players_file_name);
    erase_file(guilds_file_name);
    for (int n = 0; n <= news_days_kept; ++n) erase_file(news_file_name(n));
    text_reader lines(note);
    for (std::string line; lines.read_line(line);) {
        std::optional<std::int64_t> n = parse_whole(word_at(line, 2));
        // Unreadable lines and numbers outside 1..9999 are skipped, which keeps the cast to int16
        // in range.
        if (!n || *n < 1 || *n > 9999) continue;
        auto number = static_cast<std::int16_t>(*n);
        if (word_at(line, 1) == "G") {
            erase_file(hall_name(number, ".dat"));
            erase_file(hall_name(number, ".msg"));
        } else if (word_at(line, 1) == "C") {
            clear_leftover_files(number);
            erase_file(inventory_file_name(number));
            erase_file(step_file_name(number));
        }
    }
    // Every field the reset sets is written, whatever else the file holds.
    std::vector<stat_record> stats;
    if (read_record_file(stat_file_name, stats) == file_status::ok && !stats.empty()) {
        stat_record& s = stats.front();
        s.day = 0;
        s.last_maint_date = "19800101";
        s.started_text = date_time_text();
        s.floating_gold = 0;
        rewrite_file(stat_file_name, encode_record(s));
    }
    // Until this erase, a rerun repeats every erase above, including erases of files that are
    // already gone.
    erase_file(reset_note_name);
}
