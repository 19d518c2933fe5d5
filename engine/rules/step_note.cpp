#include "engine/rules/step_note.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/rules/items.hpp"
#include "engine/store/char_merge.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/debug_log.hpp"
#include "engine/store/file_access.hpp"
#include "engine/store/hold.hpp"
#include "engine/store/news_file.hpp"
#include "engine/store/record_fields.hpp"
#include "engine/store/shop_file.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/flags.hpp"
#include "engine/text/lookups.hpp"
#include "engine/text/play_hooks.hpp"
#include "engine/text/text_file.hpp"

namespace {
constexpr std::string_view step_head = "STEP 1";
constexpr char hex_digits[] = "0123456789ABCDEF";
constexpr std::string_view kind_words[] = {"BUY", "SELL", "READ", "RUN"};
constexpr std::string_view write_words[] = {"PLAYERS", "GUILDS", "STATS", "INVT",  "LETTER",
                                            "NEWS",    "MARK",   "FLAG",  "STOCK", "STANDS"};
static_assert(std::size(write_words) == std::variant_size_v<planned_write>);
// More than any step writes: a note that claims more does not read.
constexpr std::size_t most_planned = 10000;

// The next line of text from at, without its "\n"; nothing at the end.
std::optional<std::string_view> next_line(std::string_view text, std::size_t& at) {
    if (at >= text.size()) return std::nullopt;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    return line;
}

// A whole number of type T that is all of s, blank-free.
template <class T>
std::optional<T> whole(std::string_view s) {
    T v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// The words of a line split at single blanks.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> w;
    std::size_t at = 0;
    for (;;) {
        std::size_t blank = line.find(' ', at);
        w.push_back(line.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at));
        if (blank == std::string_view::npos) return w;
        at = blank + 1;
    }
}

// A file of the game directory itself: no directory part, no control bytes.
bool plain_name(std::string_view n) {
    if (n.empty() || n == "." || n == "..") return false;
    for (char c : n)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < ' ') return false;
    return true;
}

// A shop's stock file of the game directory.
bool stock_name(std::string_view n) {
    return plain_name(n) && n.ends_with(".shp") && n.find(' ') == std::string_view::npos;
}

// The temporary file of a rewrite of that file (file_access.hpp), or "-".
bool temp_of(std::string_view temp, std::string_view file) {
    return temp == "-" ||
           (plain_name(temp) && temp.size() > file.size() + 6 && temp.starts_with(".") &&
            temp.substr(1, file.size()) == file && temp[file.size() + 1] == '.' && temp.ends_with(".tmp"));
}

std::string to_hex(std::string_view bytes) {
    std::string t;
    for (unsigned char c : bytes) {
        t += hex_digits[c >> 4];
        t += hex_digits[c & 15];
    }
    return t;
}

// The bytes of hexadecimal digits (upper case, as written); nothing for anything else.
std::optional<std::string> from_hex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        auto digit = [](char c) -> int {
            for (int d = 0; d < 16; ++d)
                if (hex_digits[d] == c) return d;
            return -1;
        };
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

// ---- The planned writes as note words ----

template <class R>
std::string image_word(const std::optional<R>& r) {
    return r ? to_hex(encode_record(*r)) : "-";
}

// A record's image word; absent for "-". False when the word is neither.
template <class R>
bool record_of_word(std::string_view word, std::optional<R>& r) {
    if (word == "-") return true;
    std::optional<std::string> image = from_hex(word);
    if (!image || image->size() != R::record_size) return false;
    r.emplace();
    decode_record(*image, *r);
    return true;
}

template <class R>
std::string changes_words(const std::vector<record_change<R>>& changes) {
    std::string t;
    for (const record_change<R>& c : changes) t += " " + image_word(c.before) + " " + image_word(c.after);
    return t;
}

// The changes of a PLAYERS or GUILDS line: pairs of images, at least one each, never two
// absent, and a record changed (both there) keeping its number.
template <class R>
bool changes_of_words(const std::vector<std::string_view>& w, std::vector<record_change<R>>& changes) {
    if (w.size() < 3 || w.size() % 2 != 1) return false;
    for (std::size_t i = 1; i < w.size(); i += 2) {
        record_change<R> c;
        if (!record_of_word(w[i], c.before) || !record_of_word(w[i + 1], c.after) || (!c.before && !c.after) ||
            (c.before && c.after && c.before->number != c.after->number))
            return false;
        changes.push_back(std::move(c));
    }
    return true;
}

std::string planned_line(const planned_write& p) {
    std::string word(write_words[p.index()]);
    if (const auto* w = std::get_if<players_write>(&p)) return word + changes_words(w->records);
    if (const auto* w = std::get_if<guilds_write>(&p)) return word + changes_words(w->guilds);
    if (const auto* w = std::get_if<stats_write>(&p))
        return word + " " + to_hex(encode_record(w->before)) + " " + to_hex(encode_record(w->after));
    if (const auto* w = std::get_if<inventory_write>(&p)) {
        std::string items;
        for (const item_record& i : w->items) items += encode_record(i);
        return word + " " + std::to_string(w->number) + " " + (items.empty() ? "-" : to_hex(items));
    }
    if (const auto* w = std::get_if<letter_write>(&p))
        return word + " " + std::to_string(w->number) + " " + to_hex(w->bytes);
    if (const auto* w = std::get_if<news_write>(&p)) return word + " " + to_hex(w->lines);
    if (const auto* f = std::get_if<flag_write>(&p))
        return word + (f->global ? " M " : " C ") + to_hex(f->section) + " " + to_hex(f->name) + " " +
               to_hex(f->value) + " " + std::to_string(f->reset_class);
    if (const auto* k = std::get_if<stock_write>(&p))
        return word + " " + k->file + " " + to_hex(encode_record(k->item));
    if (std::holds_alternative<stands_write>(p)) return word;
    const auto& m = std::get<mark_write>(p);
    return word + " " + m.mailbox + " " + std::to_string(m.offset) + " " + std::to_string(m.inode) + " " +
           std::to_string(static_cast<unsigned char>(m.byte));
}

// The planned write of a note's line, for the player of that number: only that player's own
// inventory and mailbox being read, a mailbox of a player number, bytes that are some.
std::optional<planned_write> planned_of_line(std::string_view line, std::int16_t number) {
    std::vector<std::string_view> w = words(line);
    auto known = std::find(std::begin(write_words), std::end(write_words), w[0]);
    if (known == std::end(write_words)) return std::nullopt;
    switch (known - std::begin(write_words)) {
    case 0: {
        players_write p;
        if (!changes_of_words(w, p.records)) return std::nullopt;
        return p;
    }
    case 1: {
        guilds_write g;
        if (!changes_of_words(w, g.guilds)) return std::nullopt;
        return g;
    }
    case 2: {
        std::optional<stat_record> before, after;
        if (w.size() != 3 || !record_of_word(w[1], before) || !record_of_word(w[2], after) || !before || !after)
            return std::nullopt;
        return stats_write{*before, *after};
    }
    case 3: {
        std::optional<std::int16_t> whose = w.size() == 3 ? whole<std::int16_t>(w[1]) : std::nullopt;
        std::optional<std::string> items = w.size() == 3 && w[2] != "-" ? from_hex(w[2]) : std::string();
        if (!whose || *whose != number || !items || items->size() % item_record::record_size != 0) return std::nullopt;
        inventory_write i{number, {}};
        for (std::size_t at = 0; at < items->size(); at += item_record::record_size) {
            item_record item;
            decode_record(std::string_view(*items).substr(at, item_record::record_size), item);
            i.items.push_back(item);
        }
        return i;
    }
    case 4: {
        std::optional<std::int16_t> to = w.size() == 3 ? whole<std::int16_t>(w[1]) : std::nullopt;
        std::optional<std::string> bytes = w.size() == 3 ? from_hex(w[2]) : std::nullopt;
        if (!to || *to < 1 || !bytes || bytes->empty()) return std::nullopt;
        return letter_write{*to, *bytes};
    }
    case 5: {
        std::optional<std::string> lines = w.size() == 2 ? from_hex(w[1]) : std::nullopt;
        if (!lines || lines->empty() || !lines->ends_with('\n')) return std::nullopt;
        return news_write{*lines};
    }
    case 8: {
        std::optional<std::string> image = w.size() == 3 ? from_hex(w[2]) : std::nullopt;
        if (!image || image->size() != item_record::record_size || !stock_name(w[1])) return std::nullopt;
        stock_write k{std::string(w[1]), {}};
        decode_record(*image, k.item);
        return k;
    }
    case 9:
        if (w.size() != 1) return std::nullopt;
        return stands_write{};
    case 7: {
        bool known_file = w.size() == 6 && (w[1] == "C" || w[1] == "M");
        std::optional<std::string> section = known_file ? from_hex(w[2]) : std::nullopt;
        std::optional<std::string> name = known_file ? from_hex(w[3]) : std::nullopt;
        std::optional<std::string> value = known_file ? from_hex(w[4]) : std::nullopt;
        std::optional<int> reset_class = known_file ? whole<int>(w[5]) : std::nullopt;
        if (!section || section->empty() || !name || name->empty() || !value || !reset_class) return std::nullopt;
        return flag_write{w[1] == "M", *section, *name, *value, *reset_class};
    }
    default: {
        if (w.size() != 5 || w[1] != mailbox_temp_name(number)) return std::nullopt;
        std::optional<std::int64_t> offset = whole<std::int64_t>(w[2]);
        std::optional<std::uint64_t> inode = whole<std::uint64_t>(w[3]);
        std::optional<std::uint8_t> byte = whole<std::uint8_t>(w[4]);
        if (!offset || *offset < 0 || !inode || !byte) return std::nullopt;
        return mark_write{std::string(w[1]), *offset, *inode, static_cast<char>(*byte)};
    }
    }
}

// The file a planned write rewrites; a mark, written in place, rewrites none.
std::string file_of(const planned_write& p, std::int16_t number) {
    switch (p.index()) {
    case 0: return players_file_name;
    case 1: return guilds_file_name;
    case 2: return stat_file_name;
    case 3: return inventory_file_name(std::get<inventory_write>(p).number);
    case 4: return mailbox_file_name(std::get<letter_write>(p).number);
    case 5: return news_file_name(0);
    case 7: return std::get<flag_write>(p).global ? main_flag_file_name : flag_file_name(number);
    case 8: return std::get<stock_write>(p).file;
    default: return "";
    }
}

// ---- Making a planned write ----
// live: while the step runs, when this node's character and statistics in memory already hold
// the step's change; else (made again at a settling) the note's change is put into them first.

// The record of char_list that is the character of the image, or null.
character_record* record_of(const character_record& id) {
    for (character_record& c : char_list)
        if (c.number == id.number && same_character(c, id)) return &c;
    return nullptr;
}

bool is_playing(const character_record& id, std::int16_t number, std::int32_t created) {
    return id.number == number && id.created_time == created;
}

void make_players(const players_write& p, bool live, std::int16_t number, std::int32_t created) {
    update_under_hold([&] {
        for (const record_change<character_record>& c : p.records) {
            const character_record& id = c.after ? *c.after : *c.before;
            bool own = is_playing(id, number, created);
            character_record* r = own && cur_char ? cur_char : record_of(id);
            if (!c.before) {
                // A character made: there once, whenever it is made.
                if (!r) r = add_char(*c.after);
                if (own) cur_char = r;
                continue;
            }
            if (!r || !c.after || (own && live)) continue;
            log_short_amounts(players_file_name, r->name.view(), merge_fields_again(*r, *c.before, *c.after));
        }
    });
}

guild_record* guild_of(const guild_record& id) {
    guild_record* g = guild_num_ptr(id.number);
    return g && g->name.view() == id.name.view() ? g : nullptr;
}

void make_guilds(const guilds_write& p) {
    update_guilds_under_hold([&] {
        for (const record_change<guild_record>& c : p.guilds) {
            guild_record* g = guild_of(c.after ? *c.after : *c.before);
            if (!c.before) {
                if (!g && !guild_num_ptr(c.after->number)) add_guild(*c.after);
            } else if (!c.after) {
                if (g) delete_guild(g->number);
            } else if (g) {
                log_short_amounts(guilds_file_name, g->name.view(), merge_fields_again(*g, *c.before, *c.after));
            }
        }
    });
}

void make_mark(const mark_write& m) {
    std::optional<file_stamp> box = stamp_of(m.mailbox);
    if (box && box->inode == m.inode && m.offset < box->size && !overwrite_byte(m.mailbox, m.offset, m.byte))
        file_write_failed(m.mailbox);
}

void make(const planned_write& p, bool live, std::int16_t number, std::int32_t created) {
    if (const auto* w = std::get_if<players_write>(&p)) {
        make_players(*w, live, number, created);
    } else if (const auto* w = std::get_if<guilds_write>(&p)) {
        make_guilds(*w);
    } else if (const auto* w = std::get_if<stats_write>(&p)) {
        if (!live) log_short_amounts(stat_file_name, "", merge_fields_again(game_stats, w->before, w->after));
        write_stat_file();
    } else if (const auto* w = std::get_if<inventory_write>(&p)) {
        write_inventory(w->number, w->items);
    } else if (const auto* w = std::get_if<letter_write>(&p)) {
        std::string name = mailbox_file_name(w->number);
        if (!locked_append_when_free(name, w->bytes)) file_write_failed(name);
    } else if (const auto* w = std::get_if<news_write>(&p)) {
        text_list item;
        for (std::size_t at = 0, end; (end = w->lines.find('\n', at)) != std::string::npos; at = end + 1)
            add_desc_line(std::string_view(w->lines).substr(at, end - at), item);
        hook_add_news(item);
    } else if (const auto* f = std::get_if<flag_write>(&p)) {
        add_flag(f->name, f->value, f->reset_class, f->global ? main_flag_file_name : flag_file_name(number),
                 f->section);
    } else if (const auto* k = std::get_if<stock_write>(&p)) {
        return_one_to_stock(k->file, k->item.name.view(), k->item.script_id.view(), k->item.cost);
    } else if (const auto* m = std::get_if<mark_write>(&p)) {
        make_mark(*m);
    }
}

// True when the write's new contents stand: its temporary file was renamed over the file (a
// kill before the rename leaves it).
bool landed(const step_note::write& w) {
    if (w.temp == "-") return false;
    std::optional<file_stamp> t = stamp_of(w.temp);
    return !t || t->inode != w.inode;
}

// What is decided of the writes is noted before their leftover temporary files go: a settling
// cut off then decides again as the first did.
void note_decided(step_note& s, const std::function<bool(const step_note::write&)>& stands) {
    std::vector<std::string> leftovers;
    for (step_note::write& w : s.writes)
        if (w.temp != "-" && !stands(w)) leftovers.push_back(std::exchange(w.temp, "-"));
    if (leftovers.empty()) return;
    rewrite_file(step_file_name(s.number), encode_step(s));
    for (const std::string& t : leftovers) erase_file(t);
}

// The character's inventory on file with the step's item taken out (out: a purchase undone) or
// put in (a purchase completed, a sale undone).
inventory_write moved_in_inventory(const step_note& s, bool out) {
    inventory_write w{s.number, {}};
    read_inventory(s.number, w.items);
    std::string image = encode_record(s.item);
    if (out) {
        for (auto it = w.items.begin(); it != w.items.end(); ++it)
            if (encode_record(*it) == image) {
                w.items.erase(it);
                break;
            }
    } else {
        add_to_inv_NW(w.items, s.item);
    }
    return w;
}

// The note kept up as its writes land: each rewrite noted before its rename, its temporary
// file "-" when it failed. planned: the planned write being made (RUN).
rename_watch_fn note_keeper(step_note& step, const int& planned) {
    return [&step, &planned](const std::string& name, const std::string& temp) {
        // Only the planned write's own file: anything else written on the way is no part of it.
        if (planned >= 0 && static_cast<std::size_t>(planned) < step.plan.size() &&
            name != file_of(step.plan[static_cast<std::size_t>(planned)], step.number))
            return;
        std::string note = step_file_name(step.number);
        if (temp.empty()) {
            // A rename that failed removed its temporary file: the note says so whole.
            if (!step.writes.empty() && step.writes.back().file == name) step.writes.back().temp = "-";
            rewrite_file(note, encode_step(step));
            return;
        }
        // One line added to the note, on disk before the rename: a step of many writes costs
        // each of them a line, not the whole note again. A line a kill cut short is none.
        std::optional<file_stamp> t = stamp_of(temp);
        step.writes.push_back({planned, name, temp, t ? t->inode : 0});
        std::string line = encode_step(step);
        line = line.substr(line.rfind('\n', line.size() - 2) + 1);
        if (!append_durably(note, line)) file_write_failed(note);
    };
}

// The planned writes of a RUN note that have landed. A deleted guild whose deletion left no
// guild (the file erased, not renamed) has landed when the guild is gone.
std::vector<bool> landed_writes(const step_note& s) {
    std::vector<bool> done(s.plan.size(), false);
    for (const step_note::write& w : s.writes)
        if (landed(w)) done[static_cast<std::size_t>(w.planned)] = true;
    for (std::size_t i = 0; i < s.plan.size(); ++i) {
        if (std::holds_alternative<stands_write>(s.plan[i])) done[i] = true;
        const auto* g = std::get_if<guilds_write>(&s.plan[i]);
        if (done[i] || !g || g->guilds.size() != 1 || g->guilds[0].after) continue;
        load_guild_file();
        done[i] = !guild_of(*g->guilds[0].before);
    }
    return done;
}

// A RUN note settled: made whole when its first write landed, else left as never made (the
// note is erased first: nothing is left to decide). What is decided is noted before anything
// is made, and what is made is noted as it lands, so a settling cut off is settled again the
// same way.
bool settle_plan(step_note& s) {
    std::vector<bool> done = landed_writes(s);
    if (!done[0]) {
        erase_file(step_file_name(s.number));
        for (const step_note::write& w : s.writes)
            if (w.temp != "-") erase_file(w.temp);
        return false;
    }
    note_decided(s, [&done](const step_note::write& w) { return done[static_cast<std::size_t>(w.planned)]; });
    int planned = 0;
    rename_watch_scope watch(note_keeper(s, planned));
    for (std::size_t i = 1; i < s.plan.size(); ++i) {
        if (done[i]) continue;
        planned = static_cast<int>(i);
        make(s.plan[i], false, s.number, s.created_time);
    }
    return true;
}

// An earlier version's reading: its "players.dat" write, then its message's mark.
void read_as_plan(step_note& s) {
    s.kind = step_kind::run;
    s.name = "READ";
    s.plan = {players_write{}, mark_write{s.mailbox, s.message_at, s.mailbox_inode, mail_read_mark}};
    for (step_note::write& w : s.writes) w.planned = w.file == players_file_name ? 0 : 1;
}
}  // namespace

std::string step_file_name(std::int16_t number) { return "step" + zero_pad(number, 4) + ".dat"; }

std::string encode_step(const step_note& s) {
    std::string t = std::string(step_head) + "\n" + std::string(kind_words[static_cast<int>(s.kind)]) + "\n" +
                    std::to_string(s.number) + " " + std::to_string(s.created_time) + "\n";
    if (s.kind == step_kind::run) {
        t += s.name + "\n" + std::to_string(s.plan.size()) + "\n";
        for (const planned_write& p : s.plan) t += planned_line(p) + "\n";
        for (const step_note::write& w : s.writes)
            t += std::to_string(w.planned) + " " + w.file + " " + w.temp + " " + std::to_string(w.inode) + "\n";
        return t;
    }
    bool reading = s.kind == step_kind::read;
    t += (reading ? s.mailbox : s.stock_file) + "\n";
    if (reading) t += std::to_string(s.message_at) + " " + std::to_string(s.mailbox_inode);
    t += reading ? std::string() : to_hex(encode_record(s.item));
    t += "\n";
    for (const step_note::write& w : s.writes) t += w.file + " " + w.temp + " " + std::to_string(w.inode) + "\n";
    return t;
}

std::optional<step_note> parse_step(std::string_view text) {
    std::size_t at = 0;
    step_note s;
    std::optional<std::string_view> head = next_line(text, at), kind = next_line(text, at), who = next_line(text, at),
                                    stock = next_line(text, at), item = next_line(text, at);
    if (!item || *head != step_head) return std::nullopt;
    auto known = std::find(std::begin(kind_words), std::end(kind_words), *kind);
    if (known == std::end(kind_words)) return std::nullopt;
    s.kind = static_cast<step_kind>(known - std::begin(kind_words));
    std::vector<std::string_view> w = words(*who);
    std::optional<std::int16_t> number = w.size() == 2 ? whole<std::int16_t>(w[0]) : std::nullopt;
    std::optional<std::int32_t> created = w.size() == 2 ? whole<std::int32_t>(w[1]) : std::nullopt;
    if (!number || !created) return std::nullopt;
    s.number = *number;
    s.created_time = *created;
    if (s.kind == step_kind::run) {
        // The step's name, then the planned writes, then the writes begun.
        std::optional<std::size_t> count = whole<std::size_t>(*item);
        if (stock->empty() || words(*stock).size() != 1 || !plain_name(*stock) || !count || *count == 0 ||
            *count > most_planned)
            return std::nullopt;
        s.name = *stock;
        for (std::size_t i = 0; i < *count; ++i) {
            std::optional<std::string_view> line = next_line(text, at);
            std::optional<planned_write> p = line ? planned_of_line(*line, s.number) : std::nullopt;
            if (!p) return std::nullopt;
            s.plan.push_back(std::move(*p));
        }
    } else if (s.kind == step_kind::read) {
        // Only the reader's own mailbox, at an offset the file can hold.
        w = words(*item);
        std::optional<std::int64_t> at = w.size() == 2 ? whole<std::int64_t>(w[0]) : std::nullopt;
        std::optional<std::uint64_t> inode = w.size() == 2 ? whole<std::uint64_t>(w[1]) : std::nullopt;
        s.message_at = at.value_or(-1);
        if (*stock != mailbox_temp_name(s.number) || s.message_at < 0 || !inode) return std::nullopt;
        s.mailbox = *stock;
        s.mailbox_inode = *inode;
    } else {
        std::optional<std::string> image = from_hex(*item);
        bool stock_ok = s.kind == step_kind::buy ? stock_name(*stock) : stock->empty();
        if (!image || image->size() != item_record::record_size || !stock_ok) return std::nullopt;
        s.stock_file = *stock;
        decode_record(*image, s.item);
    }
    bool run = s.kind == step_kind::run;
    while (std::optional<std::string_view> line = next_line(text, at)) {
        w = words(*line);
        int planned = -1;
        if (run) {
            // A write of a planned write, of that write's file.
            std::optional<std::size_t> p = w.size() == 4 ? whole<std::size_t>(w[0]) : std::nullopt;
            if (!p || *p >= s.plan.size() || w[1] != file_of(s.plan[*p], s.number)) return std::nullopt;
            planned = static_cast<int>(*p);
            w.erase(w.begin());
        }
        std::optional<std::uint64_t> inode = w.size() == 3 ? whole<std::uint64_t>(w[2]) : std::nullopt;
        if (!inode || !plain_name(w[0]) || !temp_of(w[1], w[0])) return std::nullopt;
        s.writes.push_back({planned, std::string(w[0]), std::string(w[1]), *inode});
    }
    // What follows the last line end is a line a kill cut short: no write of the list.
    return s;
}

void noted_step(step_note step, const std::function<void()>& work) {
    if (!cur_char) return;
    std::string note = step_file_name(step.number);
    hold_guard hold;
    rewrite_file(note, encode_step(step));
    {
        int planned = -1;
        rename_watch_scope watch(note_keeper(step, planned));
        work();
    }
    erase_file(note);
}

// ---- Plans ----

namespace {
// The write a change of records goes into: the last one when it is of the same kind.
template <class W>
W& last_write(std::vector<planned_write>& writes) {
    if (writes.empty() || !std::holds_alternative<W>(writes.back())) writes.emplace_back(W{});
    return std::get<W>(writes.back());
}
}  // namespace

step_plan::step_plan(std::string step_name) : name(std::move(step_name)) {
    if (cur_char) {
        number = cur_char->number;
        created_time = cur_char->created_time;
    }
}

step_plan& step_plan::own(const character_record& before) {
    if (cur_char) last_write<players_write>(writes).records.push_back({before, *cur_char});
    return *this;
}

step_plan& step_plan::made(const character_record& made) {
    number = made.number;
    created_time = made.created_time;
    last_write<players_write>(writes).records.push_back({std::nullopt, made});
    return *this;
}

step_plan& step_plan::other(const character_record& before, const character_record& after) {
    last_write<players_write>(writes).records.push_back({before, after});
    return *this;
}

step_plan& step_plan::guild(std::optional<guild_record> before, std::optional<guild_record> after) {
    if (before || after) last_write<guilds_write>(writes).guilds.push_back({std::move(before), std::move(after)});
    return *this;
}

step_plan& step_plan::stats(const stat_record& before) {
    writes.emplace_back(stats_write{before, game_stats});
    return *this;
}

step_plan& step_plan::inventory(const inventory_list& items) {
    writes.emplace_back(inventory_write{number, items});
    return *this;
}

step_plan& step_plan::letter(std::int16_t to, const text_list& lines) {
    std::string bytes;
    add_desc_to_file(bytes, lines);
    if (!bytes.empty()) writes.emplace_back(letter_write{to, std::move(bytes)});
    return *this;
}

step_plan& step_plan::news(const text_list& lines) {
    std::string item;
    for (const text_line& l : lines) item += l.str() + "\n";
    if (!item.empty()) writes.emplace_back(news_write{std::move(item)});
    return *this;
}

step_plan& step_plan::flag(std::string_view name, std::string_view value, int reset_class) {
    writes.emplace_back(
        flag_write{false, std::string(flags_section_name), std::string(name), std::string(value), reset_class});
    return *this;
}

step_plan& step_plan::main_flag(std::string_view section, std::string_view name, std::string_view value,
                                int reset_class) {
    writes.emplace_back(flag_write{true, std::string(section), std::string(name), std::string(value), reset_class});
    return *this;
}

step_plan& step_plan::mark(const std::string& mailbox, std::int64_t offset, char byte) {
    std::optional<file_stamp> box = stamp_of(mailbox);
    writes.emplace_back(mark_write{mailbox, offset, box ? box->inode : 0, byte});
    return *this;
}

void run_plan(const step_plan& plan) {
    if (plan.writes.empty()) return;
    hold_guard hold;
    if (plan.writes.size() == 1) {
        make(plan.writes.front(), true, plan.number, plan.created_time);
        return;
    }
    step_note s;
    s.kind = step_kind::run;
    s.number = plan.number;
    s.created_time = plan.created_time;
    s.name = plan.name;
    s.plan = plan.writes;
    // The playing character and the statistics as the step leaves them: whatever the plan was
    // built in, its changes are all made by now.
    for (planned_write& p : s.plan) {
        if (auto* w = std::get_if<players_write>(&p)) {
            for (record_change<character_record>& c : w->records)
                if (c.before && c.after && cur_char && is_playing(*c.after, s.number, s.created_time))
                    c.after = *cur_char;
        } else if (auto* st = std::get_if<stats_write>(&p)) {
            st->after = game_stats;
        }
    }
    std::string note = step_file_name(s.number);
    if (stamp_of(note)) {
        // A step of the character still open (one whose write failed ends the game through an
        // exit that saves): its note stands for the next log-on to settle, and this step's
        // writes go without one.
        debug_log("FORCE:" + note + " still open, " + s.name + " written without a note");
        for (const planned_write& p : s.plan) make(p, true, s.number, s.created_time);
        return;
    }
    rewrite_file(note, encode_step(s));
    {
        int planned = 0;
        rename_watch_scope watch(note_keeper(s, planned));
        for (; planned < static_cast<int>(plan.writes.size()); ++planned)
            make(plan.writes[static_cast<std::size_t>(planned)], true, s.number, s.created_time);
    }
    erase_file(note);
}

void save_own_step(std::string name, const std::function<void(step_plan&)>& add, const inventory_list& items) {
    hold_guard hold;
    step_plan plan(std::move(name));
    if (cur_char) {
        refresh_char_file();
        if (own_record_unwritten()) plan.own(*cur_char);
        if (own_inventory_unwritten(items)) plan.inventory(items);
    }
    if (add) add(plan);
    run_plan(plan);
}

void settle_step() {
    if (!cur_char) return;
    std::string note = step_file_name(cur_char->number);
    if (!stamp_of(note)) return;
    hold_guard hold;
    std::string text;
    if (read_whole_file(note, text) != file_status::ok) return;
    std::optional<step_note> s = parse_step(text);
    if (!s || s->number != cur_char->number || s->created_time != cur_char->created_time) {
        debug_log("FORCE:" + note + " is no step of " + cur_char->name.str() + ", erased");
        erase_file(note);
        return;
    }
    if (s->kind == step_kind::read) read_as_plan(*s);
    if (s->kind == step_kind::run) {
        bool made = settle_plan(*s);
        debug_log("FORCE:" + note + " (" + s->name + (made ? ") completed" : ") never made") + " for " +
                  cur_char->name.str());
        if (made) erase_file(note);
        // What the settling wrote reaches this node's copies.
        read_stat_file(game_stats);
        return;
    }
    bool paid = false, stock = false, inventory = false;
    bool buying = s->kind == step_kind::buy;
    std::string inventory_name = inventory_file_name(s->number);
    std::vector<std::string> leftovers;
    for (const step_note::write& w : s->writes) {
        bool l = landed(w);
        if (!l && w.temp != "-") leftovers.push_back(w.temp);
        if (w.file == players_file_name) paid = paid || l;
        if (w.file == s->stock_file) stock = stock || l;
        if (w.file == inventory_name) inventory = inventory || l;
    }
    // A purchase is paid only after the stock gave the item: a refusal's write of the purse
    // (short, or the stock sold out) took nothing.
    if (buying) paid = paid && stock;
    // The price paid or the offer received: the step is completed (a bought item that had not
    // reached the inventory yet is put there). Else what landed goes back.
    step_note left = *s;
    left.kind = step_kind::run;
    left.name = buying ? "BUY" : "SELL";
    left.plan = {stands_write{}};
    left.writes.clear();
    if (paid && buying && !inventory) left.plan.push_back(moved_in_inventory(*s, false));
    if (!paid && stock) left.plan.push_back(stock_write{s->stock_file, s->item});
    if (!paid && inventory) left.plan.push_back(moved_in_inventory(*s, buying));
    rewrite_file(note, encode_step(left));
    for (const std::string& t : leftovers) erase_file(t);
    settle_plan(left);
    debug_log("FORCE:" + note + (paid ? " completed" : " undone") + " for " + cur_char->name.str());
    erase_file(note);
}
