// Reading mail: the mailbox moved aside, each message shown and its command lines carried out
// once, and the reply offered.
#include "multi/mail.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "door/door.hpp"
#include "engine/rules/items.hpp"
#include "engine/rules/stats.hpp"
#include "engine/rules/step_note.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/debug_log.hpp"
#include "engine/store/file_access.hpp"
#include "engine/store/hold.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/colour.hpp"
#include "engine/text/exit.hpp"
#include "engine/text/lookups.hpp"
#include "game/me.hpp"
#include "game/menu.hpp"
#include "multi/node_queue.hpp"

namespace {
constexpr const char* mail_rule = "`#-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-`3";

// A mailbox that cannot be read or moved aside: the game ends through the orderly exit.
[[noreturn]] void mailbox_failed(const std::string& file) {
    debug_log("FORCE:Could not read " + file);
    end_prog(exit_file_stuck);
}

// ---- Reading ----

// One message's header: its sender's name for a reply, "Guild" for guild mail; empty for
// a header of one word.
std::string header_sender(std::string_view header) {
    if (word_count(header) < 2) return "";
    return upcase_first(lowcase_str(header.substr(header.find(' ') + 1)));
}

void show_header(std::string_view header) {
    if (word_count(header) > 1) {
        std::string first = word_at(header, 1);
        std::int32_t number = str_to_int(first.substr(1, 4));
        std::string name = header_sender(header);
        if (number != 0 || upcase_str(name) == "GUILD")
            disp_line("`3  Message from `%" + name + " :`9");
        else
            disp_line("`3  " + std::string(header.substr(header.find(' ') + 1)));
    }
    disp_line(mail_rule);
}

// The lines of a message after its header up to the first line that is exactly "~", each
// behind ">"; lines that are quotes already are left out, and a last ">" closes the quote.
text_list quote_of(const std::vector<text_line>& lines, std::size_t header) {
    text_list quote;
    for (std::size_t i = header + 1; i < lines.size() && lines[i].view() != "~"; ++i)
        if (lines[i].view().substr(0, 1) != ">") add_desc_line(">" + lines[i].str(), quote);
    add_desc_line(">", quote);
    return quote;
}

// Enter and Y count as yes; the answer is echoed.
bool ask_yes(std::string_view question) {
    disp_text(question);
    char k = read_key();
    bool no = k == 'n' || k == 'N';
    disp_line(no ? "N" : "Y");
    return !no;
}

void offer_reply(const std::vector<text_line>& lines, std::size_t header) {
    std::string sender = header < lines.size() ? header_sender(lines[header].view()) : "";
    if (ask_yes("  `9Reply? (`3Y`9/`3N`9) [`%Y`9] : `%")) {
        if (!ask_yes("  `9Quote Message? (`3Y`9/`3N`9) [`%Y`9] : `%"))
            send_mail(sender, {});
        else
            send_mail(sender, header < lines.size() ? quote_of(lines, header) : text_list{});
    }
    write_line();
    write_line();
}

// What is left of a message already shown: nothing of a reading is written twice, so a later
// reading skips it or the lines of it carried out.
bool starts_with(const text_line& line, char c) { return !line.empty() && line.view()[0] == c; }

bool is_reply_line(const text_line& line) { return word_at(line.view(), 1) == "RESPONSE"; }

// A line that a message's commands part runs: neither empty, nor a "~", nor carried out.
bool is_action(const text_line& line) {
    return !line.empty() && !starts_with(line, '~') && !starts_with(line, mail_line_done_mark);
}

// Where each line of a mailbox image begins, as split_text_lines divides it.
std::vector<std::size_t> line_starts(std::string_view bytes) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        starts.push_back(i + 1);
    }
    return starts;
}

// The aside file as it stands on disk while it is read: where each of its lines begins
// (at[k] for the lines from first on; at[lines] is its end).
struct aside_file {
    std::string name;
    std::vector<std::size_t> at;
    std::size_t first = 0;

    std::int64_t offset(std::size_t line) const { return static_cast<std::int64_t>(at[line]); }

    // The messages up to line end are carried out and marked. When they are at least as much as
    // what is left, the rest is written anew without them (erased when nothing is left), so
    // each byte of the mailbox is written a bounded number of times, however many messages it
    // holds. A kill before that only leaves marked messages behind.
    void drop_done(const std::vector<text_line>& lines, std::size_t end) {
        if (end >= lines.size()) {
            erase_file(name);
            return;
        }
        if (at[end] - at[first] < at[lines.size()] - at[end]) return;
        std::string image;
        for (std::size_t i = end; i < lines.size(); ++i) {
            image += lines[i].view();
            image += '\n';
        }
        rewrite_file(name, image);
        first = end;
        at[end] = 0;
        for (std::size_t k = end; k < lines.size(); ++k) at[k + 1] = at[k] + lines[k].size() + 1;
    }
};

// A reading under way: the mailbox's lines, the aside file as it stands on disk, and where
// the reading is in them.
struct mail_reading {
    std::vector<text_line> lines;
    aside_file on_disk;
    bool in_body = false;       // between a header and its "~"
    bool* first = nullptr;      // no message shown since the last key wait (across both files)
    bool ran_commands = false;  // a message's reply line was reached
    std::size_t header = 0;     // the header of the message read (lines.size(): none)
    std::size_t i = 0;          // the next line
};

// The kinds of a mailbox line, in the order they are told apart (commands the last).
enum class line_kind { read_mark, header, text_end, done_line, body, blank, commands };

line_kind kind_of(const mail_reading& r) {
    const text_line& line = r.lines[r.i];
    if (starts_with(line, mail_read_mark)) return line_kind::read_mark;
    if (starts_with(line, '#')) return line_kind::header;
    if (starts_with(line, '~')) return line_kind::text_end;
    if (r.in_body) return line_kind::body;
    if (starts_with(line, mail_line_done_mark)) return line_kind::done_line;
    if (line.empty()) return line_kind::blank;
    return line_kind::commands;
}

// A message carried out by a reading that was cut off: skipped up to the next header.
void skip_read_message(mail_reading& r) {
    for (++r.i; r.i < r.lines.size() && !starts_with(r.lines[r.i], '#'); ++r.i) {
    }
    r.in_body = false;
    r.header = r.lines.size();
}

// A message's header: after a key wait when a message was shown before it.
void show_message_header(mail_reading& r) {
    r.in_body = true;
    r.header = r.i;
    if (!*r.first) {
        hit_any_key();
        write_line();
        write_line();
    }
    *r.first = false;
    show_header(r.lines[r.i].view());
    ++r.i;
}

void end_message_text(mail_reading& r) {
    r.in_body = false;
    write_line();
    ++r.i;
}

void show_body_line(mail_reading& r) {
    disp_line(r.lines[r.i].view());
    ++r.i;
}

void skip_line(mail_reading& r) { ++r.i; }

// What a part of a message that ends at line to leaves marked: the whole message (its header)
// when nothing after it is left to run, else each line of the part.
void mark_done(const mail_reading& r, std::size_t from, std::size_t to, std::size_t end, step_plan& plan) {
    bool last = std::none_of(r.lines.begin() + static_cast<std::ptrdiff_t>(to),
                             r.lines.begin() + static_cast<std::ptrdiff_t>(end), is_action);
    if (last && r.header < r.lines.size()) {
        plan.mark(r.on_disk.name, r.on_disk.offset(r.header), mail_read_mark);
        return;
    }
    for (std::size_t k = from; k < to; ++k)
        if (is_action(r.lines[k])) plan.mark(r.on_disk.name, r.on_disk.offset(k), mail_line_done_mark);
}

// Command lines [from, to) of a message that ends at line end, carried out under the hold with
// what they change of the character and its items and their marks as one step (step_note.hpp),
// so that no kill or hang-up makes them run twice or lost. A death they bring is fallen in the
// same step and played out after it.
void run_commands(mail_reading& r, std::size_t from, std::size_t to, std::size_t end) {
    // What the message showed reaches the caller before it counts as read: a node cut off
    // between the two never loses a message the caller did not see.
    flush_output();
    {
        hold_guard hold;
        refresh_char_file();
        for (std::size_t k = from; k < to; ++k)
            if (is_action(r.lines[k])) run_mail_command(r.lines[k].view());
        if (me().hit_points < 1) fall_in_memory();
        save_own_step("READ", [&](step_plan& plan) { mark_done(r, from, to, end, plan); });
    }
    if (me().hit_points < 1) player_killed();
}

// A reply line: the reply offered, then the line (or the whole message, when it is the last
// thing in it) marked, so that a reading cut off while the reply is written offers it again
// and one cut off after it does not.
void reply_line(mail_reading& r, std::size_t k, std::size_t end) {
    *r.first = true;
    r.ran_commands = true;
    offer_reply(r.lines, r.header);
    step_plan plan("REPLY");
    mark_done(r, k, k + 1, end, plan);
    run_plan(plan);
}

// The lines after a message's text up to the next header, in their order: command lines in
// runs between reply lines, each run one step; a "~" ends a line.
void run_command_lines(mail_reading& r) {
    const std::vector<text_line>& lines = r.lines;
    std::size_t end = r.i;
    while (end < lines.size() && !starts_with(lines[end], '#') && !starts_with(lines[end], mail_read_mark)) ++end;
    for (std::size_t k = r.i; k < end;) {
        if (starts_with(lines[k], '~')) {
            write_line();
            ++k;
        } else if (!is_action(lines[k])) {
            ++k;
        } else if (is_reply_line(lines[k])) {
            reply_line(r, k, end);
            ++k;
        } else {
            std::size_t to = k;
            while (to < end && !(is_action(lines[to]) && is_reply_line(lines[to]))) ++to;
            run_commands(r, k, to, end);
            k = to;
        }
    }
    r.i = end;
    // Messages carried out whole are dropped from the aside file when they are enough of it.
    if (r.header < lines.size()) r.on_disk.drop_done(lines, end);
}

using line_handler = void (*)(mail_reading& r);

constexpr menu_key<line_handler, line_kind> line_table[] = {
    {line_kind::read_mark, skip_read_message}, {line_kind::header, show_message_header},
    {line_kind::text_end, end_message_text},   {line_kind::done_line, skip_line},
    {line_kind::body, show_body_line},         {line_kind::blank, skip_line},
    {line_kind::commands, run_command_lines},
};
static_assert(handles_every_kind(line_table, line_kind::commands));

// Reads, shows and carries out the aside file; erased once it is all read. True when a
// message's reply line was reached.
bool read_aside(const std::string& aside, bool& first) {
    std::string image;
    file_status st = read_whole_file(aside, image);
    if (st == file_status::corrupt) mailbox_failed(aside);
    if (st == file_status::missing) return false;
    text_reader file(image);
    text_list list;
    read_text_lines(file, list);
    mail_reading r{{list.begin(), list.end()}, {aside, line_starts(image)}};
    deldesc(list);
    r.on_disk.at.resize(r.lines.size());
    r.on_disk.at.push_back(image.size());
    r.header = r.lines.size();
    r.first = &first;
    image.clear();
    while (r.i < r.lines.size()) key_handler(line_table, kind_of(r))(r);
    erase_file(aside);
    return r.ran_commands;
}
}  // namespace

bool mail_waiting() {
    return cur_char &&
           (file_exists(mailbox_file_name(cur_char->number)) || file_exists(mailbox_temp_name(cur_char->number)));
}

void read_text_lines(text_reader& file, text_list& list) {
    deldesc(list);
    std::string line;
    while (file.read_line(line)) add_desc_line(line, list);
    if (list.empty()) add_desc_line("", list);
}

void read_mail() {
    if (!cur_char) return;
    debug_enter("Entering read_mail");
    std::int16_t number = cur_char->number;
    std::string box = mailbox_file_name(number);
    std::string aside = mailbox_temp_name(number);
    // What a cut-off reading left is read first, then the mailbox, moved aside whole in one
    // rename under its lock: its letters are in one of the two files, never in both.
    bool left = file_exists(aside);
    if (!left) locked_rename(box, aside);
    if (!file_exists(aside)) {
        write_line();
        disp_line("`%  You don't have any mail.");
        hit_any_key();
        debug_leave("Leaving read_mail");
        return;
    }
    write_line();
    disp_line("`9  You are stopped with some important news.");
    write_line();
    bool first = true;
    bool ran_commands = read_aside(aside, first);
    if (left && locked_rename(box, aside)) ran_commands = read_aside(aside, first) || ran_commands;
    if (!first) hit_any_key();
    if (ran_commands) write_char_file(true);
    debug_leave("Leaving read_mail");
}
