// The door control file and the command-line switches. No terminal code lives here: the
// configuration utility links this reader on its own, and its stops write straight to fd 1.
#include <cerrno>
#include <unistd.h>

#include "door/door.hpp"
#include "door/file_forms.hpp"

namespace {
// The whole command line given to door_set_args, argv[0] included; parse_door_switches starts at
// index 1.
std::vector<std::string> args;

// The names that stand before the control file is read; every real file overrides them.
constexpr const char* default_sysop_first = "Local";
constexpr const char* default_sysop_last = "Sysop";
constexpr const char* default_bbs_name = "Local BBS";

// Pairs a BBSTYPE word with its type number. Two words may share a number (DORINFO1 and CALLINFO
// are both 9), and bbs_type_word returns the first one listed.
struct type_word {
    const char* word;
    std::uint8_t type;
};
// CALLINFO is the word the configuration utility has long written for type 9.
constexpr type_word type_words[] = {
    {"LOCAL", 1},    {"QUICK", 3},     {"PCB12", 4},    {"WWIV", 5},     {"PCB15", 6},
    {"RBBS", 7},     {"PHOENIX", 8},   {"DORINFO1", 9}, {"CALLINFO", 9}, {"PCB14", 10},
    {"DOORSYS", 11}, {"SPITFIRE", 12}, {"2AM", 13},     {"TRIBBS", 14},  {"SRDOOR", 15},
};

// Loops until all of s is written: a short write resumes after the bytes that went out, and a
// signal interruption is retried. Any other error ends the loop with the rest unwritten.
void write_fd1(std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(1, s.data(), s.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        s.remove_prefix(static_cast<std::size_t>(n));
    }
}

// An empty path stays empty; "drop" becomes "drop/", and "drop/" is left as it is.
std::string with_slash(std::string_view path) {
    std::string p(path);
    if (!p.empty() && p.back() != '/') p.push_back('/');
    return p;
}

// One line of the control file split as the reader sees it.
struct control_line {
    std::string key, word2, word3, rest;
    std::string rest_whole;  // the rest before it is cut to 80 (paths)
};

std::string cut80(std::string_view s) { return std::string(s.substr(0, 80)); }

// The key and word2/word3 are upper-cased and cut to 80; rest keeps its case. For example, "PORT1
// 3f8 4 ; x" gives key "PORT1", word2 "3F8", word3 "4", and rest "3f8 4 ; x".
control_line split_control_line(std::string_view line) {
    control_line cl;
    std::size_t i = 0;
    auto next_word = [&]() {
        while (i < line.size() && is_blank(line[i])) ++i;
        std::size_t b = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        return line.substr(b, i - b);
    };
    cl.key = cut80(upper_case(next_word()));
    // This position is taken before word2 is read, because next_word moves i past each word it
    // returns.
    std::size_t after_key = i;
    while (after_key < line.size() && is_blank(line[after_key])) ++after_key;
    cl.rest_whole = std::string(trim_trailing_blanks(line.substr(after_key)));
    // Cut to 80, a value never ends in blanks either: what the utility writes reads back the same.
    cl.rest = std::string(trim_trailing_blanks(cut80(cl.rest_whole)));
    cl.word2 = cut80(upper_case(next_word()));
    cl.word3 = cut80(upper_case(next_word()));
    return cl;
}

// A comment begins with ";", or with one blank and ";". "X;MAXTIME" is a key, not a comment.
bool is_comment(std::string_view line) {
    // A blank line counts as a comment; this also means the line[0] test below never sees an empty
    // line.
    if (trim_blanks(line).empty()) return true;
    return line[0] == ';' || (is_blank(line[0]) && line.size() > 1 && line[1] == ';');
}

door_stop invalid_parameter(std::string_view what) {
    return {exit_config_error, "Invalid parameter " + std::string(what)};
}

// Returns an empty door_stop when the line is accepted. Only BBSTYPE and STATUS can reject a line,
// and any key not listed is kept instead of refused.
door_stop apply_control_line(std::string_view raw) {
    control_line cl = split_control_line(raw);
    const std::string& k = cl.key;
    if (k == "SYSOPFIRST") {
        sysop_first_name = cl.rest;
    } else if (k == "SYSOPLAST") {
        sysop_last_name = cl.rest;
    } else if (k == "BBSNAME") {
        door_cfg.bbs_name = cl.rest;
    } else if (k == "PAUSECODE") {
        door_cfg.pause_code = cl.rest;
    } else if (k == "BBSTYPE") {
        // word2 must match a table word exactly once upper-cased; bbs_type and the word are set
        // together.
        for (const auto& tw : type_words) {
            if (cl.word2 == tw.word) {
                bbs_type = tw.type;
                door_cfg.type_word = tw.word;
                return {};
            }
        }
        return invalid_parameter(raw);
    } else if (k == "STATUS") {
        if (cl.word2 == "OFF")
            door_cfg.status_line = 0;
        else if (cl.word2 == "ON")
            door_cfg.status_line = 1;
        else
            return invalid_parameter(raw);
    } else if (k == "DIGI") {
        door_cfg.digi = true;
    } else if (k == "FOSSIL") {
        fossil_flag = true;
    } else if (k == "XFOSSIL") {
        fossil_flag = true;
        door_cfg.ext_fossil = true;
    } else if (k == "LOCKBAUD") {
        locked_baud = number_or_zero<std::int32_t>(cl.word2);
    } else if (k.size() == 5 && k.compare(0, 4, "PORT") == 0 && k[4] >= '1' && k[4] <= '4') {
        int n = k[4] - '1';
        door_cfg.port_address[n] = clamp_to<std::uint16_t>(parse_hex(cl.word2).value_or(0));
        door_cfg.port_irq[n] = number_or_zero<std::uint8_t>(cl.word3);
    } else if (k == "STATFORE") {
        door_cfg.stat_fore = number_or_zero<std::uint8_t>(cl.word2);
    } else if (k == "STATBACK") {
        door_cfg.stat_back = number_or_zero<std::uint8_t>(cl.word2);
    } else if (k == "MAXTIME") {
        door_cfg.max_time = number_or_zero<std::int16_t>(cl.word2);
    } else if (k == "COLOR") {
        door_cfg.colour = true;
    } else if (k == "MONO") {
        door_cfg.colour = false;
    } else if (k == "COLOR1") {
        door_cfg.colour1 = true;
    } else if (k == "COMPORT") {
        com_port = number_or_zero<std::uint8_t>(cl.word2);
    } else {
        // Only the last unrecognised line is kept, because each one overwrites the previous one.
        door_cfg.unknown_key = cl.key;
        door_cfg.unknown_word2 = cl.word2;
        door_cfg.unknown_rest = cl.rest;
        // The utility writes the drop path here; paths keep their case and full length.
        if (k == "DROPFILEPATH") {
            // rest_whole is used here, so a long drop path is neither cut at 80 nor upper-cased.
            door_cfg.dropfile_path = cl.rest_whole;
            door_cfg.dropfile_path_given = true;
        }
    }
    return {};
}
}  // namespace

// Must run before load_door_config, whose switch pass reads args.
void door_set_args(int argc, char** argv) { args.assign(argv, argv + argc); }

const std::vector<std::string>& door_args() { return args; }

// Type 0 gives "MAINT", and a type not in the table gives an empty view; type 9 reads back as
// DORINFO1.
std::string_view bbs_type_word(int type) {
    if (type == 0) return "MAINT";
    for (const auto& tw : type_words)
        if (tw.type == type) return tw.word;
    return {};
}

// Prints the text between bell pairs, ending with CR LF, waits two seconds so it can be read, then
// halts with the stop's code.
void door_error_stop(const door_stop& stop) {
    write_fd1("\a\aERROR: " + stop.text + "\r\n\a\a");
    delay_ms(2000);
    halt(stop.code);
}

void config_error_exit(std::string_view text) { door_error_stop({exit_config_error, std::string(text)}); }

// Only arguments of at least two characters that start with "/" or "-" count. The letter is
// case-free, and the value is everything after it: "/N3" sets node 3, "-m02" sets suffix "02".
// Unknown letters are ignored, and only a bad /N makes this fail.
door_stop parse_door_switches() {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || (a[0] != '/' && a[0] != '-')) continue;
        char letter = upper_case(std::string_view(&a[1], 1))[0];
        std::string_view value = std::string_view(a).substr(2);
        switch (letter) {
        case 'B': locked_baud = number_or_zero<std::int32_t>(value); break;
        case 'C': com_port = number_or_zero<std::uint8_t>(value); break;
        case 'D': debug_mode = true; break;
        case 'E': break;
        case 'F':
        // /F and /H give 0 and /L gives 1; load_door_config then lets this value override BBSTYPE.
        case 'H': door_cfg.logon_switch = 0; break;
        case 'L': door_cfg.logon_switch = 1; break;
        // The suffix keeps at most two characters, and door_config_name inserts it into the
        // control file name.
        case 'M': door_cfg.suffix = value.substr(0, 2); break;
        case 'N': {
            // A node number never wraps: one the kit cannot hold is refused.
            std::int64_t n = parse_whole(value).value_or(0);
            if (n < 0 || n > 255) return invalid_parameter(a);
            node_number = static_cast<std::uint8_t>(n);
            node_given = true;
            break;
        }
        case 'P':
            // An empty /P is the current directory.
            drop_path = with_slash(value);
            door_cfg.path_switch_given = true;
            break;
        case 'R': door_cfg.rip_requested = true; break;
        case 'V':
        case 'W': break;
        default: break;
        }
    }
    return {};
}

// Inserts the suffix before the extension of the last path part. With suffix "2", "data/door.ctl"
// becomes "data/door2.ctl", while "dir.x/door" becomes "dir.x/door2" because its dot lies in the
// directory.
std::string door_config_name(std::string_view name) {
    std::string n(name);
    if (door_cfg.suffix.empty()) return n;
    std::size_t slash = n.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = n.rfind('.');
    if (dot == std::string::npos || dot < base) dot = n.size();
    return n.substr(0, dot) + door_cfg.suffix.str() + n.substr(dot);
}

// Run at the start of every load, so a second load does not carry over values set by the first.
void reset_door_config() {
    door_cfg = door_config_values{};
    door_cfg.bbs_name = default_bbs_name;
    door_cfg.pause_code = "@PAUSE@";
    sysop_first_name = default_sysop_first;
    sysop_last_name = default_sysop_last;
    bbs_type = 1;
    fossil_flag = false;
    locked_baud = 0;
    drop_path = "";
    node_given = false;
}

// Order matters: defaults first, then switches, because /M changes which file is read, then the
// file. If the named file cannot be read, the fallback name is tried. Lines are applied in order
// and the first rejected line stops the load.
door_stop load_door_config(std::string_view control_file_name) {
    reset_door_config();
    if (door_stop s = parse_door_switches()) return s;
    std::string name = door_config_name(control_file_name);
    auto lines = read_text_lines(name);
    door_cfg.file_name = name;
    if (!lines) {
        lines = read_text_lines(fallback_control_file_name);
        door_cfg.file_name = fallback_control_file_name;
    }
    if (!lines) return {exit_config_error, "Configuration file, " + name + ", is missing!"};
    // The raw lines are kept, comments included, alongside the values parsed from them.
    door_cfg.lines = *lines;
    for (const std::string& line : *lines) {
        if (is_comment(line)) continue;
        if (door_stop s = apply_control_line(line)) return s;
    }
    // A logon switch overrides BBSTYPE wherever BBSTYPE appears in the file; 0xFF is taken to mean
    // that no such switch was given.
    if (door_cfg.logon_switch != 0xFF) bbs_type = door_cfg.logon_switch;
    // /P wins over DROPFILEPATH. The file's path gets the same trailing slash as the switch.
    if (!door_cfg.path_switch_given && door_cfg.dropfile_path_given)
        drop_path = with_slash(door_cfg.dropfile_path.view());
    return {};
}

// Any load failure ends the program through door_error_stop.
void read_door_config(std::string_view control_file_name) {
    if (door_stop s = load_door_config(control_file_name)) door_error_stop(s);
}
