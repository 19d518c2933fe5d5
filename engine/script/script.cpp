/*
 * Interprets a script file. The file is split into named sections, and each line is parsed once
 * into a script_line that carries a member-function pointer to its command. A run starts in
 * DEFINE, moves to MAIN when DEFINE ends, and loops whichever section it is in until HALT, an
 * error or the caller's loss stops it. GOSUB and RETURN keep a stack of sections to go back to.
 * Variables, the current menu and its keys, the creature file and a step count are held per run.
 * Commands that change stored character data go through save_own_step or write_char_file.
 * execute_script is the entry point and limits how deeply scripts may start scripts.
 */
#include "engine/script/script.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "door/door.hpp"
#include "door/file_forms.hpp"
#include "engine/rules/item_script.hpp"
#include "engine/rules/items.hpp"
#include "engine/rules/screens.hpp"
#include "engine/rules/step_note.hpp"
#include "engine/script/script_commands.hpp"
#include "engine/script/script_hooks.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/debug_log.hpp"
#include "engine/store/file_access.hpp"
#include "engine/store/game_path.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/colour.hpp"
#include "engine/text/flags.hpp"
#include "engine/text/item_hooks.hpp"
#include "engine/text/lookups.hpp"

// The most steps a run may take without waiting for the caller; the next step fails the run as a
// runaway. Each wait for the caller (waited) sets the count back to 0, so only loops that never
// wait are stopped.
long script_step_budget = 50000;

namespace {
// GOSUB upper-cases and expands a section name, then cuts it to this many characters before
// looking it up.
constexpr std::size_t section_name_width = 20;
// LOCATION keeps at most this many characters of its expanded text.
constexpr std::size_t location_width = 20;

// The commands carried out by the game-bound command handler.
constexpr const char* flag_commands[11] = {"MESSAGEBOARD", "ADDFLAG",      "REMOVEFLAG", "FLAGVALUE",
                                           "MENUFILE",     "ITEMFILE",     "WRITELN",    "WRITE",
                                           "DISPLAYSTATS", "DISPLAYRANKS", "FINDPLAYERS"};

// The number of execute_script calls open at once, including scripts started from within scripts.
// It is checked against script_max_nesting, and the guard in execute_script lowers it on every way
// out.
int nesting = 0;

// The caller has gone while the program may not end yet (a hold is raised): every key read
// answers at once, so nothing a script waits for will come.
bool caller_gone() { return !carrier_present || carrier_lost; }

// False both when game_path gave no path and when the path is not a plain file.
bool plain_file(const std::optional<std::string>& path) { return path && is_plain_file(*path); }

// Leading blanks are ignored, so an indented ';' line is also a comment.
bool blank_or_comment(std::string_view line) {
    std::string s = trim_leading(line);
    return s.empty() || s[0] == ';';
}

// The sections of a script file, read once at the start of a run: the first section of each
// name (upper-cased), its lines up to the next header or "~" line, each cut to a text line's
// 100 characters, comments stripped.
using section_map = std::map<std::string, std::vector<std::string>>;

// A repeated header or an empty name sets current to null, so that section's lines are dropped
// until the next header. For example, "@#main" followed later by "@#MAIN" keeps only the first,
// because both upper-case to MAIN. Lines before the first header are dropped too.
section_map read_sections(const std::string& contents) {
    section_map sections;
    std::vector<std::string>* current = nullptr;
    for (const std::string& line : split_text_lines(contents)) {
        if (line.substr(0, 2) == "@#") {
            std::string name = upcase_str(std::string_view(line).substr(2));
            current = name.empty() || sections.count(name) ? nullptr : &sections[name];
        } else if (line.substr(0, 1) == "~") {
            current = nullptr;
        } else if (current && !blank_or_comment(line)) {
            current->push_back(line.substr(0, text_line::capacity));
        }
    }
    return sections;
}

// Right-justified in width without cutting: numbers keep every digit.
std::string justify(const std::string& text, std::size_t width) {
    // For example, justify("12345", 2) gives "12345" and justify("7", 3) gives "  7".
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// One command line taken apart once, when its script is read.
class script_run;
// A line whose command names no handler keeps nullptr and does nothing when run, with no error.
struct script_line {
    std::string text;                         // the line as it stands
    std::string keyword;                      // its first word as written
    std::string command;                      // the first word upper-cased
    std::string rest;                         // the text after the keyword, blanks trimmed at both ends
    std::vector<std::string> words;           // the blank-separated words of the rest
    void (script_run::*handler)() = nullptr;  // the command it names, if any
};
using line_list = std::vector<script_line>;

// The line number pushed by GOSUB is already one past the GOSUB line, and the section is kept by
// name and looked up again on RETURN.
struct return_entry {
    std::string section;
    int line_number;
};

// One run of a script.
class script_run {
public:
    // A file that cannot be read leaves no sections. DEFINE is then empty, and the first move_on
    // fails the run with "No Main Section". Up to script_vars::count words of params go into the
    // first variables in order. Variables 24 and 25, the menu file and the item file, both start
    // as this script's own path.
    script_run(std::string file, std::string_view params, std::string_view name) : file_(std::move(file)), name_(name) {
        std::string contents;
        read_whole_file(file_, contents);
        for (auto& [section_name, raw] : read_sections(contents)) {
            line_list& parsed = sections_[section_name];
            for (const std::string& l : raw) parsed.push_back(parse_line(l));
        }
        randomize();
        // Kept so that commands handing control to shared game code can put the character's
        // location back afterwards.
        if (cur_char) saved_location_ = cur_char->location.str();
        lines_ = &section("DEFINE");
        section_ = "DEFINE";
        vars_.clear();
        int count = std::min(word_count(params), script_vars::count);
        for (int k = 1; k <= count; ++k) vars_.set(k, word_at(params, k));
        vars_.set(24, file_);
        vars_.set(25, file_);
        vars_.reset_flags();
    }

    // Each pass runs the line at line_number_, or an empty line when the section has none left,
    // and then lets move_on step forward or wrap. The loop also ends when the caller is gone,
    // because no key the script waits for would ever come.
    void run() {
        static const script_line no_line;
        while (!stop_ && !caller_gone()) {
            now_ = has_line() ? &(*lines_)[line_number_ - 1] : &no_line;
            // The log lines are built only when they are written: a run takes many steps.
            std::string what = debug_mode ? now_->keyword + " " + now_->rest : std::string();
            debug_enter(debug_mode ? "entering " + what : what);
            if (++steps_ > script_step_budget)
                fail_with("Runaway", "Script");
            else if (now_->handler)
                (this->*(now_->handler))();
            // Handlers that jump ahead (IF, WRITEBLOCK, MAIL) leave line_number_ on the closing
            // line, and this step moves past it.
            if (!stop_) move_on();
            // Set back each pass, so a jump's advance_ = false suppresses only the one step that
            // follows it.
            advance_ = true;
            debug_leave(debug_mode ? "leaving " + what : what);
        }
    }

private:
    // ---- State ----
    std::string file_;
    std::string name_;
    // Filled in the constructor and never changed afterwards, so lines_ and now_ may point into it
    // for the whole run.
    std::map<std::string, line_list> sections_;
    std::string section_;
    // Points either into sections_ or at section()'s static empty list.
    const line_list* lines_ = nullptr;
    const script_line* now_ = nullptr;  // the command being carried out
    // Counted from 1, like the line numbers script_error shows.
    int line_number_ = 1;
    script_vars vars_;
    text_list menu_;
    std::string menu_keys_;
    script_creatures creatures_;
    std::vector<return_entry> stack_;
    // GOSUB and RETURN clear it, so that the line they set is run rather than stepped over.
    bool advance_ = true;
    bool stop_ = false;
    // REDISPMENU FALSE clears it to hide the menu for the next MENU only; cmd_menu sets it back.
    bool menu_display_ = true;
    // Set by RETURN and REDISPMENU, cleared by MENU. At each wrap of a section it becomes
    // menu_allowed_, so a loop back to the top skips its MENU once unless a redisplay was asked
    // for.
    bool redisplay_pending_ = true;
    bool menu_allowed_ = true;
    std::string saved_location_;
    long steps_ = 0;

    bool has_line() const { return line_number_ >= 1 && std::size_t(line_number_) <= lines_->size(); }
    int depth() const { return static_cast<int>(stack_.size()); }

    // An unknown name returns a shared empty list and never adds an entry to sections_.
    const line_list& section(const std::string& name) const {
        static const line_list none;
        auto it = sections_.find(upcase_str(name));
        return it == sections_.end() ? none : it->second;
    }

    // The keyword as written, and the rest of the command line.
    const std::string& keyword() const { return now_->keyword; }
    const std::string& rest() const { return now_->rest; }
    // Word n of the rest, from 1; empty beyond the last.
    const std::string& word(int n) const {
        static const std::string none;
        return n >= 1 && std::size_t(n) <= now_->words.size() ? now_->words[n - 1] : none;
    }
    int words() const { return static_cast<int>(now_->words.size()); }
    bool has_section(const std::string& name) const { return sections_.count(upcase_str(name)) > 0; }

    // The caller is being waited for: the run is not running away.
    void waited() { steps_ = 0; }

    // script_error waits for a key, so the step count is reset here too. Any error ends the whole
    // run; there is no recovery inside the script.
    void fail_with(std::string_view keyword, std::string_view rest) {
        script_error(file_, keyword, rest, section_, line_number_);
        waited();
        stop_ = true;
    }
    void fail() { fail_with(keyword(), rest()); }

    // ---- Expansion ----
    std::string expand(std::string text) const {
        expand_macros(text);
        expand_menu_chars(text, menu_keys_);
        expand_vars(text, vars_);
        return text;
    }
    // Variable 21 holds the default command, set by DEFAULTCOMMAND and by MENU from the menu's
    // first key.
    std::string expanded_default() const { return expand(std::string(vars_.get(21))); }

    // ---- Moving through the section ----
    void move_on() {
        if (advance_ && has_line()) ++line_number_;
        if (has_line()) return;
        if (section_ == "DEFINE") {
            if (!has_section("MAIN")) {
                fail_with("No Main", "Section");
                return;
            }
            lines_ = &section("MAIN");
            section_ = "MAIN";
            line_number_ = 1;
            if (lines_->empty()) {
                fail_with("Empty", "Section");
                return;
            }
        } else if (lines_->empty()) {
            // Nothing to run: starting it again would spin for ever.
            fail_with("Empty", "Section");
            return;
        }
        line_number_ = 1;
        menu_allowed_ = redisplay_pending_;
    }

    // The file a script names, inside the game directory; nothing (and a script error) when
    // there is no such file.
    std::optional<std::string> named_file(std::string_view name) {
        std::optional<std::string> path = game_path(name);
        if (plain_file(path)) return path;
        fail_with("Missing File", name);
        return std::nullopt;
    }

    // The target of a command that must name a variable: true when it begins "^VR".
    bool variable_target(std::string_view target) {
        if (target.substr(0, 3) == "^VR") return true;
        fail();
        return false;
    }
    void store(std::string_view target, std::string_view value) { vars_.set(script_var_number(target), value); }

    void restore_location() {
        if (cur_char) cur_char->location = saved_location_;
    }

    // ---- Commands ----
    using handler = void (script_run::*)();

    script_line parse_line(const std::string& text) const;

    // Runs the eleven commands listed in flag_commands. A true result from the hook ends the run.
    // MESSAGEBOARD resets the step count before the hook, because the board waits for the caller.
    void cmd_game() {
        if (upcase_str(keyword()) == "MESSAGEBOARD") waited();  // the board waits for the caller
        if (hook_exec_flag_command(keyword(), rest(), file_, section_, name_, line_number_, vars_)) {
            waited();
            stop_ = true;
        }
    }

    // A MENU reached while menu_allowed_ is false only re-enables menus and loads nothing.
    // Otherwise the named menu is read from the file in variable 24. A menu that cannot be found
    // shows a message, waits for a key and ends the run. The menu's first key becomes the default
    // command in variable 21.
    void cmd_menu() {
        if (!menu_allowed_) {
            menu_allowed_ = true;
            return;
        }
        std::string menu_file(vars_.get(24));
        text_list lines;
        std::optional<std::string> path = game_path(menu_file);
        if (plain_file(path)) read_menu_text(*path, rest(), lines);
        if (lines.empty()) {
            disp_line("`4  Menu not found -" + rest() + "- in MenuFile : " + menu_file);
            hit_any_key();
            waited();
            stop_ = true;
            return;
        }
        menu_keys_ = prep_menu_text(lines);
        vars_.set(21, menu_keys_.substr(0, 1));
        menu_.clear();
        for (const text_line& l : lines) {
            std::string s = l.str();
            expand_vars(s, vars_);
            add_desc_line(s, menu_);
        }
        // Not shown when own_status_bit2 is set, or when REDISPMENU FALSE asked to skip this one
        // showing.
        if (!own_status_bit2() && menu_display_) dispdesc(menu_);
        menu_display_ = true;
        redisplay_pending_ = false;
    }

    void cmd_display_menu() { dispdesc(menu_); }

    // The prompt is shown again only when something wrote below it. Every check_frequency polls
    // (at least 1), node messages are checked, or else a random event may fire. When the caller is
    // gone, the command returns without storing anything in the target.
    void cmd_read_menu_commands() {
        if (!variable_target(rest())) return;
        bool due = true;
        std::int32_t polls = 0;
        char key;
        for (;;) {
            if (due) {
                disp_key_list(menu_keys_);
                write_line();
                disp_text("`9  Command? [`!" + expanded_default() + "`9] : `%");
                due = false;
            }
            if (key_waiting()) {
                key = read_key();
                break;
            }
            if (caller_gone()) return;
            if (++polls >= std::max<std::int32_t>(1, check_frequency)) {
                polls = 0;
                below_prompt([&] {
                    if (hook_node_msg_waiting()) {
                        hook_check_node_messages(0);
                        due = true;
                    } else {
                        due = hook_check_for_random_event();
                    }
                });
            }
        }
        store_key(key, expanded_default());
    }

    // The key upper-cased into the target; Enter stands for the default's first character.
    void store_key(char key, const std::string& default_command) {
        std::string value = key == '\r' ? default_command.substr(0, 1) : std::string(1, key);
        store(rest(), upcase_str(value));
        waited();
    }

    void cmd_read_char() {
        if (!variable_target(rest())) return;
        char key = read_key();
        store_key(key, upcase_str(expanded_default()));
    }

    // An empty answer takes variable 21's text as it stands. Either way the answer is stored
    // upper-cased.
    void cmd_read_line() {
        if (!variable_target(rest())) return;
        std::string line = read_line();
        if (line.empty()) line = vars_.get(21);
        store(rest(), upcase_str(line));
        waited();
    }

    // The lines up to ENDBLOCK are only displayed, each expanded, and never run. Leaving
    // line_number_ on ENDBLOCK lets move_on step past it. With no ENDBLOCK, every remaining line
    // is shown and then the run fails.
    void cmd_write_block() {
        for (int n = line_number_ + 1; std::size_t(n) <= lines_->size(); ++n) {
            const script_line& l = (*lines_)[n - 1];
            if (l.command == "ENDBLOCK") {
                line_number_ = n;
                return;
            }
            disp_line(expand(l.text));
        }
        fail();
    }

    void cmd_gosub() {
        std::string name = upcase_str(expand(rest())).substr(0, section_name_width);
        const line_list& lines = section(name);
        if (lines.empty()) {
            fail_with(keyword(), name);
            return;
        }
        if (depth() >= script_max_depth) {
            fail_with("Gosub Too Deep", name);
            return;
        }
        stack_.push_back({section_, line_number_ + 1});
        section_ = name;
        lines_ = &lines;
        line_number_ = 1;
        advance_ = false;
        menu_allowed_ = true;
    }

    // A RETURN with no frame is an error. Setting redisplay_pending_ lets the caller's next wrap
    // run its MENU again.
    void cmd_return() {
        if (stack_.empty()) {
            fail();
            return;
        }
        return_entry back = stack_.back();
        stack_.pop_back();
        section_ = back.section;
        lines_ = &section(section_);
        line_number_ = back.line_number;
        advance_ = false;
        redisplay_pending_ = true;
    }

    void cmd_redisp_menu() {
        if (upcase_str(rest()) == "FALSE") {
            menu_display_ = false;
        } else {
            menu_display_ = true;
            redisplay_pending_ = true;
        }
        menu_allowed_ = true;
    }

    // Both sides must come back unchanged from a round trip through a number, or they compare as
    // text. For example, "10" against "9" compares as numbers and 10 > 9, while as text "10" <
    // "9".
    static bool whole_number(const std::string& text) { return int_to_str(str_to_int(text)) == text; }

    // A true condition simply goes on into the body, and the ENDIF line has no handler, so it does
    // nothing. A false one skips to the matching ENDIF, counting nested IFs: for IF, IF, ENDIF,
    // ENDIF the count goes 1, 2, 1, 0 and stops at the last ENDIF. Fewer than three words or an
    // unknown operator is an error.
    void cmd_if() {
        std::string op = word(2);
        static const char* const ops[] = {"==", "<=", ">=", "<>", "!=", "<", ">"};
        if (words() < 3 || std::find(std::begin(ops), std::end(ops), op) == std::end(ops)) {
            fail();
            return;
        }
        std::string a = expand(word(1));
        std::string b = expand(word(3));
        int cmp;
        if (whole_number(a) && whole_number(b)) {
            std::int32_t x = str_to_int(a), y = str_to_int(b);
            cmp = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            cmp = a.compare(b);
            cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
        }
        bool holds = (op == "==" && cmp == 0) || (op == "<=" && cmp <= 0) || (op == ">=" && cmp >= 0) ||
                     ((op == "<>" || op == "!=") && cmp != 0) || (op == "<" && cmp < 0) || (op == ">" && cmp > 0);
        if (holds) return;
        int open = 1;
        for (int n = line_number_ + 1; std::size_t(n) <= lines_->size(); ++n) {
            const std::string& first = (*lines_)[n - 1].command;
            if (first == "IF") ++open;
            if (first == "ENDIF" && --open == 0) {
                line_number_ = n;
                return;
            }
        }
        fail();
    }

    // Empty when no creature file has been loaded.
    std::vector<creature_row> creature_rows() const {
        return creatures_ ? hook_creature_rows(*creatures_) : std::vector<creature_row>();
    }

    void cmd_display_creatures() {
        disp_line("`0Monsters Present `%:");
        for (const creature_row& c : creature_rows())
            disp_line("`2Level `%: " + justify(int_to_str(c.level), 2) + " `0" + pad_right(c.name, 20) +
                      "  `2Exp : `0" + justify(comma_number(c.experience), 8) + "  `2Verif # : `0" +
                      justify(comma_number(c.verification), 6));
        disp_line("`9Free Memory : `4" + int_to_str(free_memory_bytes()) + " bytes");
    }

    void cmd_display_game_stats() { hook_display_game_settings(); }

    void cmd_display_script_info() {
        disp_line("`9  File        :`% " + file_ + "      `9Free Memory :`4 " + int_to_str(free_memory_bytes()));
        disp_line("`9  Section     :`% " + section_);
        disp_line("`9  Loops Deep  :`% " + int_to_str(depth()));
        disp_line("`9  Current Default Command :`% " + expanded_default());
        disp_line("`9  Current Creature File   :`% " + std::string(vars_.get(22)));
        disp_line("`9  Current Flags           :`% " + std::string(vars_.get(23)));
        hit_any_key();
        disp_line("");
        // Only variables 1 to 20 are listed; 21 to 23 appear above as the default command,
        // creature file and flags.
        for (int n = 1; n <= 20; ++n) disp_line("`9  ^VR" + zero_pad(n, 2) + "     :`8" + std::string(vars_.get(n)));
        waited();
    }

    void cmd_pause() {
        hit_any_key();
        waited();
    }

    // Expanded when set, and expanded again each time expanded_default reads it.
    void cmd_default_command() { vars_.set(21, expand(rest())); }

    // Variable 22 keeps the name even when the file is missing. creatures_ is reset first, so a
    // failed load leaves no creatures rather than the previous file's.
    void cmd_creature_file() {
        vars_.set(22, rest());
        creatures_.reset();
        if (std::optional<std::string> path = named_file(rest())) creatures_ = hook_read_creature_file(*path);
    }

    // Takes the result of round_half_even(random_real() * (N - 1)) + 1. For example, with N = 6
    // and random_real() giving 0.5, this is round_half_even(2.5) + 1 = 3. When variable_target has
    // already reported an error, it is not reported a second time.
    void cmd_random() {
        if (words() != 2 || !variable_target(word(1))) {
            if (!stop_) fail();
            return;
        }
        double m = str_to_int(expand(word(2)));
        store(word(1), int_to_str(round_half_even(random_real() * (m - 1)) + 1));
    }

    // Reads the target's current value through expansion, multiplies it by the factor, clamps the
    // product to the 32-bit range and rounds half to even. A factor that does not parse counts as
    // 0. For example, 7 times 1.5 gives 10.5, which rounds to 10.
    void cmd_mult() {
        if (words() != 2) {
            fail();
            return;
        }
        std::string target = word(1);
        double factor = parse_real(expand(word(2))).value_or(0);
        double product = double(str_to_int(expand(target))) * factor;
        product = std::clamp(product, -2147483648.0, 2147483647.0);
        set_macro_value(target, int_to_str(round_half_even(product)), vars_);
    }

    // A change of an equipped item's power or name: the playing character's items change in
    // memory and land with the record as one step; a player opponent's are written at once,
    // after the script's work before them has landed.
    static void change_field(std::string_view target, const std::function<void()>& change) {
        // The two characters after the three-character prefix give the field number; for example,
        // "^OS13" gives 13. Only the field numbers in the two ranges tested here cause saves.
        int nn = target.size() >= 5 ? str_to_int(target.substr(3, 2)) : 0;
        bool items = (nn >= 12 && nn <= 17) || (nn >= 29 && nn <= 31);
        // Opponent fields of the playing character itself, or of a monster, are not treated as
        // another player's.
        bool theirs = target.starts_with("^OS") && opponent && opponent != cur_char && !hook_is_mob(*opponent);
        if (items && theirs) save_own_step("SCRIPT");
        change();
        inventory_list* own = hook_current_inventory();
        // Saved with the inventory that hook_current_inventory gives, so the step holds the items
        // the scripts changed.
        if (items && target.starts_with("^CS") && cur_char && own) save_own_step("SCRIPT", {}, *own);
    }

    void cmd_add() {
        if (words() != 2) {
            fail();
            return;
        }
        change_field(word(1), [&] { hook_adjust_script_value(word(1), expand(word(2)), vars_); });
    }

    void cmd_set() {
        if (words() != 2) {
            fail();
            return;
        }
        change_field(word(1), [&] { set_macro_value(word(1), expand(word(2)), vars_); });
    }

    // The value is stored as written between the quotes, with no expansion, unlike SET. A rest
    // that does not unquote is an error.
    void cmd_setstr() {
        std::string text = rest();
        if (words() < 2 || !unquote(text)) {
            fail();
            return;
        }
        set_macro_value(word(1), text, vars_);
    }

    // The new text also becomes saved_location_, so commands that later put the location back
    // return to this one. It is written to the character file at once.
    void cmd_location() {
        std::string text = rest();
        if (!unquote(text)) {
            fail();
            return;
        }
        expand_macros(text);
        expand_vars(text, vars_);
        saved_location_ = text.substr(0, location_width);
        if (cur_char) {
            cur_char->location = saved_location_;
            write_char_file(true);
        }
    }

    void cmd_gotoxy() {
        if (words() != 2) {
            fail();
            return;
        }
        // For example, "0" becomes 1 and "300" becomes 255.
        int x = std::clamp(str_to_int(expand(word(1))), 1, 255);
        int y = std::clamp(str_to_int(expand(word(2))), 1, 255);
        goto_xy(x, y);
    }

    // The item number is word 1, read from the item file in variable 24's sibling, variable 25. An
    // item that is not found is only written to the debug log, and the run goes on. An item
    // without script events takes the count of its event sections in the file.
    void cmd_item() {
        if (words() < 1) {
            fail();
            return;
        }
        std::string n = upcase_str(word(1));
        std::string item_file(vars_.get(25));
        std::optional<std::string> path = named_file(item_file);
        if (!path) return;
        std::optional<item_record> item = hook_read_internal_item(*path, str_to_int(n), vars_);
        if (!item) {
            debug_log("FORCE:Item " + n + " not found in " + item_file);
            return;
        }
        item->equipped = 0;
        std::int32_t sections = item_file_events(*path, n);
        if (item->script_events == 0) item->script_events = sections;
        hook_register_item(*item);
        std::int32_t number = hook_get_item_script_num(*item);
        if (number >= 1) write_item_script(number, n, *path, sections);
        if (words() < 2 || upcase_str(word(2)) != "NODISPLAY") disp_line("`!  You now have the " + item->name);
        inventory_list* inv = hook_current_inventory();
        if (cur_char && inv) {
            // On file with the script's work before it, then the inventory menu of a player
            // who now carries too many.
            item_record* added = hook_add_to_inv(*inv, *item);
            save_own_step("SCRIPT", {}, *inv);
            carry_or_drop(added);
        }
    }

    // "^VRnn INT k" fights monster k of this script file; "^VRnn EXT" fights a random creature of
    // the character's level from the creature file. The target gets 2 when there is no foe, 1 for
    // a win and 0 for a loss. The global opponent is swapped in for the fight and put back
    // afterwards.
    void cmd_combat() {
        int count = words();
        std::string target = word(1);
        std::string form = upcase_str(word(2));
        std::shared_ptr<monster_record> internal;
        const monster_record* mob = nullptr;
        if (target.substr(0, 3) == "^VR" && form == "INT" && count == 3) {
            if (!named_file(file_)) return;
            internal = hook_read_internal_monster(file_, str_to_int(word(3)), vars_);
            mob = internal.get();
        } else if (target.substr(0, 3) == "^VR" && form == "EXT" && count == 2) {
            if (creatures_ && cur_char) mob = hook_random_creature(*creatures_, cur_char->level);
        } else {
            fail();
            return;
        }
        std::unique_ptr<character_record> foe = mob ? hook_mob_to_char(*mob) : nullptr;
        if (!foe) {
            store(target, "2");
            return;
        }
        character_record* before = opponent;
        opponent = foe.get();
        bool won = hook_do_combat(*foe);
        opponent = before;
        store(target, won ? "1" : "0");
    }

    // Stores 1 when any creature row has exactly the playing character's level. With no character
    // or no creature file it stores 0.
    void cmd_monster_available() {
        if (words() != 1) {
            fail();
            return;
        }
        bool found = false;
        if (cur_char)
            for (const creature_row& c : creature_rows()) found = found || c.level == cur_char->level;
        store(rest(), found ? "1" : "0");
    }

    void cmd_shared_event() {
        // The number is clamped into the 16-bit range that the encounter hook takes.
        hook_random_encounter(clamp_to<std::int16_t>(str_to_int(rest())));
        restore_location();
    }

    void cmd_healer() {
        hook_do_healers();
        restore_location();
    }

    void cmd_inventory() {
        hook_do_inv();
        restore_location();
    }

    void cmd_display_script_text() {
        for (const script_line& l : *lines_) write_line(l.text);
        hit_any_key();
        waited();
    }

    // The recipient is found by the full name in word 1, expanded. The sender is the rest after
    // the first blank, also expanded: for "^VR01 The Innkeeper" the sender is "The Innkeeper". The
    // header line is "#" plus the sender's number padded to four digits, or 0000 when the sender
    // is no character. Lines run up to ENDMAIL; without ENDMAIL the run fails.
    void cmd_mail() {
        if (words() < 2) {
            fail();
            return;
        }
        // By number: the step re-reads "players.dat", and a record found now may move.
        const character_record* found = char_full_name_ptr(expand(word(1)));
        std::optional<std::int16_t> to = found ? std::optional<std::int16_t>(found->number) : std::nullopt;
        std::string sender = expand(trim_leading(rest().substr(rest().find(' '))));
        character_record* from = char_full_name_ptr(sender);
        text_list mail;
        add_desc_line("#" + zero_pad(from ? from->number : 0, 4) + " " +
                          controls_to_dots(from ? proper_case(from->name.view()) : sender),
                      mail);
        bool commands = false;
        for (int n = line_number_ + 1; std::size_t(n) <= lines_->size(); ++n) {
            const script_line& l = (*lines_)[n - 1];
            const std::string& first = l.command;
            if (first == "ENDMAIL") {
                // A "~" line ends the text part even when no MAILCOMMANDS line came, so the letter
                // always has one.
                if (!commands) add_desc_line("~", mail);
                // Sent as one step together with the script's unsaved work. An unknown recipient
                // gets only a message, and ENDMAIL is still the line left on.
                if (to)
                    save_own_step("SCRIPT", [&](step_plan& plan) { plan.letter(*to, mail); });
                else
                    disp_line("`9  That player does not `4EXIST`9.");
                line_number_ = n;
                return;
            }
            if (first == "MAILCOMMANDS") {
                commands = true;
                add_desc_line("~", mail);
            } else if (commands && l.words.size() == 2) {
                // Three words: the command and the stat as written, the amount expanded.
                add_desc_line(mail_safe_line(l.keyword + " " + l.words[0] + " " + expand(l.words[1])), mail);
            } else {
                add_desc_line(mail_safe_line(expand(l.text)), mail);
            }
        }
        fail();
    }

    void cmd_halt() { stop_ = true; }
};

// flag_commands is checked before the command map, so those eleven names always go to cmd_game.
// For example, "  add ^VR01  5 " gives the keyword "add", the command "ADD", the rest "^VR01  5"
// and the words "^VR01" and "5".
script_line script_run::parse_line(const std::string& text) const {
    static const std::map<std::string, handler> commands = {
        {"MENU", &script_run::cmd_menu},
        {"DISPLAYMENU", &script_run::cmd_display_menu},
        {"READMENUCOMMANDS", &script_run::cmd_read_menu_commands},
        {"READCHAR", &script_run::cmd_read_char},
        {"READLINE", &script_run::cmd_read_line},
        {"WRITEBLOCK", &script_run::cmd_write_block},
        {"GOSUB", &script_run::cmd_gosub},
        {"RETURN", &script_run::cmd_return},
        {"REDISPMENU", &script_run::cmd_redisp_menu},
        {"IF", &script_run::cmd_if},
        {"DISPLAYCREATURES", &script_run::cmd_display_creatures},
        {"DISPLAYGAMESTATS", &script_run::cmd_display_game_stats},
        {"DISPLAYSCRIPTINFO", &script_run::cmd_display_script_info},
        {"PAUSE", &script_run::cmd_pause},
        {"DEFAULTCOMMAND", &script_run::cmd_default_command},
        {"CREATUREFILE", &script_run::cmd_creature_file},
        {"RANDOM", &script_run::cmd_random},
        {"MULT", &script_run::cmd_mult},
        {"ADD", &script_run::cmd_add},
        {"SET", &script_run::cmd_set},
        {"SETSTR", &script_run::cmd_setstr},
        {"LOCATION", &script_run::cmd_location},
        {"GOTOXY", &script_run::cmd_gotoxy},
        {"ITEM", &script_run::cmd_item},
        {"COMBAT", &script_run::cmd_combat},
        {"MONSTERAVAILABLE", &script_run::cmd_monster_available},
        {"SHAREDEVENT", &script_run::cmd_shared_event},
        {"HEALER", &script_run::cmd_healer},
        {"INVENTORY", &script_run::cmd_inventory},
        {"DISPLAYSCRIPTTEXT", &script_run::cmd_display_script_text},
        {"MAIL", &script_run::cmd_mail},
        {"HALT", &script_run::cmd_halt},
    };
    script_line l;
    l.text = text;
    std::string line = trim_leading(text);
    std::size_t blank = line.find(' ');
    l.keyword = line.substr(0, blank);
    l.command = upcase_str(l.keyword);
    l.rest = blank == std::string::npos ? "" : trim_trailing(trim_leading(line.substr(blank)));
    for (int k = 1, n = word_count(l.rest); k <= n; ++k) l.words.push_back(word_at(l.rest, k));
    if (std::find(std::begin(flag_commands), std::end(flag_commands), l.command) != std::end(flag_commands))
        l.handler = &script_run::cmd_game;
    else if (auto it = commands.find(l.command); it != commands.end())
        l.handler = it->second;
    return l;
}
}  // namespace

// Two digits after "^VR" are required: "^VR07" gives 7, "^VR7" gives 0, "^VR123" gives 12, and a
// number above script_vars::count gives 0.
int script_var_number(std::string_view target) {
    if (target.substr(0, 3) != "^VR" || target.size() < 5) return 0;
    char a = target[3], b = target[4];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    int n = (a - '0') * 10 + (b - '0');
    return n <= script_vars::count ? n : 0;
}

void strip_script_comments(text_list& lines) {
    lines.remove_if([](const text_line& l) { return blank_or_comment(l.view()); });
}

// The place and the offending line each go to the debug log and to the screen, followed by a key
// wait.
void script_error(std::string_view file, std::string_view keyword, std::string_view rest, std::string_view section,
                  int line_number) {
    std::string where = "Script Error : " + std::string(file) + " Section : " + std::string(section) +
                        "    Line : " + int_to_str(line_number);
    std::string what = std::string(keyword) + " " + std::string(rest);
    debug_log("FORCE:" + where);
    debug_log("FORCE:" + what);
    disp_line("`7");
    write_line("  " + where);
    write_line("  " + what);
    hit_any_key();
}

// The path and the nesting depth are checked before the count is raised, so a refused script does
// not count. The guard lowers the count when the run returns or ends by an exception.
void execute_script(const std::string& file, std::string_view params, std::string_view script_name) {
    std::optional<std::string> path = game_path(file);
    if (!plain_file(path)) {
        script_error(file, "Missing File", file, "DEFINE", 0);
        return;
    }
    if (nesting >= script_max_nesting) {
        script_error(file, "Too Deep", "Script", "DEFINE", 0);
        return;
    }
    ++nesting;
    struct leave_guard {
        ~leave_guard() { --nesting; }
    } guard;
    script_run(*path, params, script_name).run();
}
