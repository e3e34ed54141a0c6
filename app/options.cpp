#include "app/options.hpp"
#include "app/values.hpp"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <functional>
#include <string_view>
#include <type_traits>

#include "display/cp437.hpp"
#include "outputs/files/file_format.hpp"
#include "outputs/files/file_output.hpp"

#ifndef STARLIT_VERSION
#define STARLIT_VERSION "0"
#endif

namespace app {
namespace {

// A name the user types for a value of an enumeration.
template <typename T>
struct Named {
    std::string_view name;
    T value;
};

constexpr Named<DisplayChoice> displays[] = {
    {"auto", DisplayChoice::Auto}, {"window", DisplayChoice::Window},
    {"terminal", DisplayChoice::Terminal}, {"none", DisplayChoice::None}};

constexpr Named<outputs::TerminalGraphics> terminal_graphics[] = {
    {"auto", outputs::TerminalGraphics::Auto}, {"kitty", outputs::TerminalGraphics::Kitty},
    {"sixel", outputs::TerminalGraphics::Sixel}, {"braille", outputs::TerminalGraphics::Braille},
    {"blocks", outputs::TerminalGraphics::Blocks}, {"ansi", outputs::TerminalGraphics::Ansi}};

// The names, with `between` between them and `last` before the last one.
template <typename T, std::size_t N>
std::string joined(const Named<T> (&names)[N], std::string_view between, std::string_view last) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) out += i + 1 == N ? last : between;
        out += names[i].name;
    }
    return out;
}

// What an option of names takes, as the help shows it: "auto|window|terminal|none".
template <typename T, std::size_t N>
std::string alternatives(const Named<T> (&names)[N]) {
    return joined(names, "|", "|");
}

// Each reader sets its option from the text given, and returns the empty string, or what it expected.
template <typename T, std::size_t N>
std::string read_name(std::string_view text, const Named<T> (&names)[N], T& out) {
    for (const Named<T>& n : names) {
        if (display::same_ignoring_case(text, n.name)) {
            out = n.value;
            return {};
        }
    }
    return "expected " + joined(names, ", ", " or ");
}

// Reads a number of the one table of ranges into a double or an optional one, or into an int or
// an optional count, which its range keeps whole.
template <typename T>
std::string read_number_into(const NumberRange& range, std::string_view text, T& out) {
    const auto value = read_number(range, text);
    if (!value) return "expected " + std::string(range.expected);
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>) {
        out = *value;
    } else {
        out = static_cast<long long>(*value);
    }
    return {};
}

// A flag given a value: --fullscreen=yes or =no, as the common words for on and off.
std::string read_switch(std::string_view text, bool& out) {
    static constexpr Named<bool> words[] = {{"yes", true}, {"no", false}, {"true", true}, {"false", false},
                                            {"on", true},  {"off", false}, {"1", true},   {"0", false}};
    if (text.empty()) {
        out = true;
        return {};
    }
    return read_name(text, words, out);
}

// The names of the formats, from the one table of file formats: "gif|mp4|webm" for the
// recordings, with `between` between them and `last` before the last.
std::string format_names(bool recordings, std::string_view before, std::string_view between, std::string_view last) {
    std::vector<std::string_view> names;
    for (const outputs::FileFormatDescription& d : outputs::file_formats) {
        if (outputs::is_recording(d.format) == recordings) names.push_back(d.name);
    }
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? last : between;
        out += std::string(before) + std::string(names[i]);
    }
    return out;
}

std::string expected_file_names(bool recordings) {
    return "expected a file name ending in " + format_names(recordings, ".", ", ", " or ");
}

// A screenshot's name says it is a PNG.
std::string read_screenshot_name(std::string_view text, std::optional<std::string>& out) {
    const auto format = outputs::format_of_extension(text);
    if (!format || outputs::is_recording(*format)) return expected_file_names(false);
    out = std::string(text);
    return {};
}

std::string read_window_id(std::string_view text, std::optional<unsigned long>& out) {
    out = window_id_number(text);
    return out ? std::string() : "expected " + std::string(window_id_range.expected);
}

std::string read_recording_format(std::string_view text, std::optional<outputs::FileFormat>& out) {
    out = outputs::format_named(text);
    if (out && outputs::is_recording(*out)) return {};
    out.reset();
    return "expected " + format_names(true, "", ", ", " or ");
}

// The video codecs' names, from the one table: "h264|vp9|av1", or those `format` takes.
std::string codec_names(std::string_view between, std::string_view last,
                        std::optional<outputs::FileFormat> format = std::nullopt) {
    std::vector<std::string_view> names;
    for (const outputs::VideoCodecName& n : outputs::video_codecs) {
        if (!format || outputs::video_coding(*format, n.codec)) names.push_back(n.name);
    }
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? last : between;
        out += names[i];
    }
    return out;
}

std::string read_codec(std::string_view text, std::optional<outputs::VideoCodec>& out) {
    for (const outputs::VideoCodecName& n : outputs::video_codecs) {
        if (display::same_ignoring_case(text, n.name)) {
            out = n.codec;
            return {};
        }
    }
    return "expected " + codec_names(", ", " or ");
}

// Each video's default codec: "h264 in mp4, vp9 in webm".
std::string default_codecs() {
    std::string out;
    for (const outputs::FileFormatDescription& d : outputs::file_formats) {
        if (d.videos.empty()) continue;
        out += (out.empty() ? "" : ", ") + std::string(outputs::name_of(d.videos.front().codec.id)) + " in " +
               std::string(d.name);
    }
    return out;
}

// The recordings in words: "a looping GIF, an MP4 (H.264) video or a WebM (VP9) video".
std::string recordings_in_words() {
    std::vector<std::string_view> words;
    for (const outputs::FileFormatDescription& d : outputs::file_formats) {
        if (outputs::is_recording(d.format)) words.push_back(d.what);
    }
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i]);
    }
    return out;
}

// Each recording's default size: "gif 2, 640x480; mp4 3, 960x720; webm 3, 960x720".
std::string default_record_scales() {
    std::string out;
    for (const outputs::FileFormatDescription& d : outputs::file_formats) {
        if (!outputs::is_recording(d.format) || d.default_scale == 0) continue;
        const outputs::RecordSize size = outputs::record_size(d.format, std::nullopt, false);
        out += (out.empty() ? "" : "; ") + std::string(d.name) + " " + std::to_string(d.default_scale) + ", " +
               std::to_string(size.width) + "x" + std::to_string(size.height);
    }
    return out;
}

std::string in_decimal(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// One entry an option, the one place that says everything about it. To add an option: a field
// in Options, and an entry here with its name, the value it takes in words (empty for a flag), its
// default in words (empty when there is nothing to say), one line of what it does, and the reader
// that checks its value and sets the field (for a flag, called with the empty text).
struct OptionRow {
    std::string name;
    std::string value;
    std::string default_value;
    std::string meaning;
    std::function<std::string(std::string_view text, Options&)> read;
};

// The reader of a flag: on, or the yes or no it was given.
auto turn_on(bool Options::*flag) {
    return [flag](std::string_view t, Options& o) { return read_switch(t, o.*flag); };
}

std::vector<OptionRow> option_table() {
    return {
        {"--display", alternatives(displays), "auto",
         "where to show the advert: auto is a window when one can be opened, else the terminal",
         [](std::string_view t, Options& o) { return read_name(t, displays, o.display); }},
        {"--terminal-graphics", alternatives(terminal_graphics), "auto",
         "how the terminal draws: auto asks it what it can show, else chooses by its size; kitty and sixel draw "
         "every pixel, braille draws 2x4 dots a character, blocks draw half-block characters, ansi draws them in code "
         "page 437 and the 16 colours, as board terminals show (auto's choice where TERM names one, or the locale "
         "takes no UTF-8)",
         [](std::string_view t, Options& o) { return read_name(t, terminal_graphics, o.terminal_graphics); }},
        {"--scale", "FACTOR", "3, 960x720",
         "the window is 320 x FACTOR by 240 x FACTOR pixels, FACTOR from 1 to 16, reduced to fit the desktop",
         [](std::string_view t, Options& o) { return read_number_into(scale_range, t, o.scale); }},
        {"--fullscreen", "", "", "fill the screen, letterboxed 4:3; Alt+Enter switches between window and full screen",
         turn_on(&Options::fullscreen)},
        {"--fps", "RATE", in_decimal(display::refresh_rate) + ", the 320x200 mode's refresh rate",
         "frames a second, from 1e-9 to 100000; 0 runs unpaced",
         [](std::string_view t, Options& o) { return read_number_into(fps_range, t, o.fps); }},
        {"--seed", "NUMBER", "the time of day", "use NUMBER in place of the time of day that places the stars",
         [](std::string_view t, Options& o) { return read_number_into(seed_range, t, o.seed); }},
        {"--frames", "COUNT", "until a key", "press a key after frame COUNT",
         [](std::string_view t, Options& o) { return read_number_into(frames_range, t, o.frames); }},
        {"--screenshot", "FILE." + format_names(false, "", "|", "|"), "",
         "write the last frame as " + std::string(outputs::describe(outputs::FileFormat::Png).what),
         [](std::string_view t, Options& o) { return read_screenshot_name(t, o.screenshot); }},
        {"--record", "FILE." + format_names(true, "", "|", "|"), "",
         "record the animation, timed by the advert's own frames: " + recordings_in_words() +
             ", chosen by --record-format or else the extension; - is standard output (which, like a FIFO or a "
             "device, takes GIF without a format named)",
         [](std::string_view t, Options& o) {
             o.record = std::string(t);
             return std::string();
         }},
        {"--record-format", format_names(true, "", "|", "|"), "the extension",
         "the format of the recording, whatever its name",
         [](std::string_view t, Options& o) { return read_recording_format(t, o.record_format); }},
        {"--record-codec", codec_names("|", "|"), default_codecs(),
         "the video's codec: av1 makes the smallest files, in either container, but is coded slower than the advert "
         "runs, so not beside the advert shown at its pace; a WebM takes no h264",
         [](std::string_view t, Options& o) { return read_codec(t, o.record_codec); }},
        {"--record-scale", "FACTOR", default_record_scales(),
         "record at 320 x FACTOR by 240 x FACTOR pixels, 4:3 like the window, FACTOR from 1 to 16",
         [](std::string_view t, Options& o) { return read_number_into(record_scale_range, t, o.record_scale); }},
        {"--record-exact", "", "", "record the screen's own 320x200 pixels, not 4:3 (for tools)",
         turn_on(&Options::record_exact)},
        {"--window-id", "ID", "XSCREENSAVER_WINDOW when set",
         "draw into the X window ID (decimal or 0x hex) as a screensaver's hack: no keys, nothing printed",
         [](std::string_view t, Options& o) { return read_window_id(t, o.window_id); }},
        {"--root", "", "", "draw on the X root window (or XSCREENSAVER_WINDOW) as a screensaver's hack",
         turn_on(&Options::root)},
        {"--telnet", "", "",
         "serve one caller over telnet on standard input and output, a socket as inetd or a systemd socket hands it "
         "(see docs/BOARDS.md)",
         turn_on(&Options::telnet)},
        {"--door", "FILE", "",
         "run as a board's door from its drop file FILE, DOOR32.SYS or DOOR.SYS: the caller on standard input and "
         "output or the socket it names, shown as its emulation says",
         [](std::string_view t, Options& o) {
             o.door = std::string(t);
             return std::string();
         }},
    };
}

// `text` broken into lines of at most `width` columns (a longer word stands alone), the first
// line starting at column `first`, every line after it at `indent`.
std::string wrapped(std::string_view text, std::size_t first, std::size_t indent, std::size_t width) {
    std::string out;
    std::size_t column = first;
    bool line_empty = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line_empty && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            line_empty = true;
        }
        if (!line_empty) out += ' ', ++column;
        out += word;
        column += word.size();
        line_empty = false;
    }
    return out + '\n';
}

std::string help_text(const std::vector<OptionRow>& table, int help_width) {
    const std::size_t width = static_cast<std::size_t>(std::max(help_width, 40));
    const std::size_t indent = std::min<std::size_t>(26, width / 3);  // where the meanings start
    std::string out = "Usage: starlit-advert [OPTION]...\n";
    out += wrapped("The Starlit Cove BBS: a self-running advert for the board. Any key ends it.", 0, 0, width);
    out += "\nOptions:\n";
    const auto entry = [&](const std::string& option, const std::string& meaning) {
        out += "  " + option;
        std::size_t column = 2 + option.size();
        if (column + 2 > indent) {
            out += '\n';
            column = 0;
        }
        out.append(indent - column, ' ');
        out += wrapped(meaning, indent, indent, width);
    };
    for (const OptionRow& row : table) {
        std::string meaning = row.meaning;
        if (!row.default_value.empty()) meaning += " (default: " + row.default_value + ")";
        entry(row.value.empty() ? row.name : row.name + " " + row.value, meaning);
    }
    entry("-h, --help", "show this help and end");
    entry("--version", "show the name and version and end");
    out += '\n';
    out += wrapped("Exit status: 0 when the advert ends (by a key, a closed window or a signal), 1 after a failure "
                   "report or when nothing here can show the advert, 2 for a wrong option or value.",
                   0, 0, width);
    return out;
}

// The arguments as getopt_long splits them, as GNU programs take them ("--name value",
// "--name=value", -h): the values of the table's options in the order given, whether help or
// the version was asked for, and why the arguments are not well formed, if they are not.
// getopt_long and not an option library: the table above already says everything about an
// option (its help wrapped to the terminal, its reader, its message), so splitting is all that
// is left, and getopt_long tells its faults by value (':' and '?' with the option), not in text.
struct Split {
    std::vector<Given> given;
    bool help = false, version = false;
    std::string why;  // the first fault, in the order of the arguments
};

Split split_arguments(const std::vector<std::string>& args, const std::vector<OptionRow>& table) {
    enum : int { help = 'h', version = 1000, first_row = 1001 };
    std::vector<option> longs;
    for (std::size_t i = 0; i < table.size(); ++i) {
        longs.push_back({table[i].name.c_str() + 2, table[i].value.empty() ? optional_argument : required_argument,
                         nullptr, first_row + static_cast<int>(i)});
    }
    longs.push_back({"help", no_argument, nullptr, help});
    longs.push_back({"version", no_argument, nullptr, version});
    longs.push_back({});
    std::vector<std::string> words = {"starlit-advert"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    Split split;
    const auto fault = [&split](std::string why) {
        if (split.why.empty()) split.why = std::move(why);
    };
    // '+': the options end at the first other argument (refused below); ':': a missing value is
    // told apart from an unknown option. optind 0 starts getopt_long afresh; opterr 0 keeps it quiet.
    optind = 0;
    opterr = 0;
    for (;;) {
        const std::size_t at = static_cast<std::size_t>(std::max(optind, 1));  // the option's own word
        const int c = getopt_long(static_cast<int>(words.size()), argv.data(), "+:h", longs.data(), nullptr);
        if (c == -1) break;
        const std::string& word = words[at];
        const std::string written = word.substr(0, word.find('='));
        const int code = c == ':' ? optopt : c;
        const OptionRow* row = code >= first_row ? &table[static_cast<std::size_t>(code - first_row)] : nullptr;
        const std::string name = row ? row->name : code == version ? "--version" : "--help";
        // getopt_long takes an abbreviated name; this program does not, so that a script's options
        // keep their meaning when options are added.
        if (c == '?' || (written.rfind("--", 0) == 0 && written != name)) {
            fault("unknown option " + shown(c == '?' ? word : written));
            continue;
        }
        // The value from the words themselves, which may hold a NUL that optarg would end at.
        const bool joined = word != written;  // "--name=value"
        const std::string value = joined ? word.substr(written.size() + 1)
                                  : optarg ? words[static_cast<std::size_t>(optind - 1)] : "";
        const bool no_value = joined ? value.empty() : value.rfind("--", 0) == 0;
        if (c == ':' || (row && !row->value.empty() && no_value)) {
            // Nothing after it, "--fps=", or an option in its place: "--seed --fps 3".
            fault(name + " needs a value: " + (row ? row->value : ""));
        } else if (c == help) {
            split.help = true;
        } else if (c == version) {
            split.version = true;
        } else {
            split.given.push_back({row->name, value});
        }
    }
    const std::size_t rest = static_cast<std::size_t>(optind);
    if (rest > 1 && words[rest - 1] == "--") {
        fault("unknown option --");
    } else if (rest < words.size()) {
        const std::string& extra = words[rest];
        fault(extra.rfind('-', 0) == 0 ? "unknown option " + shown(extra)
                                       : "unexpected argument '" + shown(extra) + "': the advert takes only options");
    }
    return split;
}

// Why the video the options ask for cannot be recorded as asked (empty when it can): a codec its
// container does not take, one its encoder cannot code at the size within a gigabyte, or one coded
// slower than the advert runs beside the advert shown at its pace.
std::string video_refused(const Options& o) {
    if (!o.record) return {};
    const outputs::FileFormat format = *outputs::recording_format(*o.record, o.record_format);
    const std::string name(outputs::describe(format).name);
    const std::string given = o.record_codec ? "--record-codec " + std::string(outputs::name_of(*o.record_codec)) : "";
    if (outputs::describe(format).videos.empty()) {
        return given.empty() ? "" : given + ": the recording is a " + name + ", not a video (mp4 or webm)";
    }
    const outputs::RecordSize size = outputs::record_size(format, o.record_scale, o.record_exact);
    const outputs::VideoCoding* coding = outputs::video_coding(format, o.record_codec, size);
    if (!coding) return given + ": a " + name + " takes " + codec_names(", ", " or ", format);
    // The largest scale at which a codec still codes the frames, for the messages.
    const auto largest_scale = [format](const outputs::CodecCoding& c) {
        int scale = static_cast<int>(record_scale_range.high);
        while (scale > 1 && !outputs::codes(c, outputs::record_size(format, scale, false))) --scale;
        return std::to_string(scale);
    };
    const std::string codec(outputs::name_of(coding->codec.id));
    const std::string pixels = std::to_string(size.width) + "x" + std::to_string(size.height);
    if (!outputs::codes(coding->codec, size)) {
        return given + ": " + codec + " takes more than a gigabyte to code frames of " + pixels +
               ": record at --record-scale " + largest_scale(coding->codec) + " or less, or choose another codec";
    }
    if (!coding->codec.live[0].key && o.display != DisplayChoice::None && o.fps > 0) {
        if (!given.empty()) {
            return given + " is coded slower than the advert runs: record it with --display none or --fps 0, "
                           "or choose another codec to record beside the advert shown at its pace";
        }
        const outputs::CodecCoding& first = outputs::describe(format).videos.front().codec;
        return "--record-scale: a " + name + " of " + pixels + " is coded in " + codec + " (" +
               std::string(outputs::name_of(first.id)) + " takes more than a gigabyte), which is coded slower than the "
               "advert runs: record it with --display none or --fps 0, or at --record-scale " + largest_scale(first) +
               " or less";
    }
    return {};
}

}  // namespace

std::optional<unsigned long> window_id_number(std::string_view text) {
    const auto value = read_number(window_id_range, text);
    if (!value) return std::nullopt;
    return static_cast<unsigned long>(*value);
}

ParseResult parse_options(const std::vector<std::string>& args, int help_width) {
    ParseResult result;
    const std::vector<OptionRow> table = option_table();
    const auto fail = [&result](const std::string& why) {
        result.exit_status = 2;
        result.output = "starlit-advert: " + why + "\nRun with --help for the options.\n";
        return result;
    };
    // Screensavers start their hacks with -root and -window-id, one dash. (Built by appending:
    // GCC 12 warns falsely of overlapping copies for an insert at the front.)
    std::vector<std::string> words;
    for (const std::string& arg : args) {
        const bool one_dash = arg == "-root" || arg == "-window-id" || arg.rfind("-window-id=", 0) == 0;
        std::string word = one_dash ? "-" : "";
        word += arg;
        words.push_back(std::move(word));
    }
    const Split split = split_arguments(words, table);
    if (split.help || split.version) {
        result.exit_status = 0;
        result.output = split.version ? "starlit-advert " STARLIT_VERSION "\n" : help_text(table, help_width);
        return result;
    }
    if (!split.why.empty()) return fail(split.why);
    // The last of a repeated option counts.
    for (const OptionRow& row : table) {
        const Given* g = last_given(split.given, row.name);
        if (!g) continue;
        if (const std::string expected = row.read(g->text, result.options); !expected.empty()) {
            // A FILE's value is a name, shown as typed.
            const bool a_name = row.value.rfind("FILE", 0) == 0;
            return fail(row.name + " '" + (a_name ? shown_name(g->text) : shown(g->text)) + "': " + expected);
        }
    }
    const Options& o = result.options;
    if (o.record_format && !o.record) {
        return fail("--record-format names the format of a recording: use it with --record");
    }
    if (o.record && o.record->empty()) return fail("--record '': expected a file name, or - for standard output");
    if (o.record && !outputs::recording_format(*o.record, o.record_format)) {
        return fail("--record '" + shown_name(*o.record) + "': " + expected_file_names(true) + ", or --record-format");
    }
    if (result.options.record_scale && result.options.record_exact) {
        return fail("--record-scale and --record-exact cannot be used together: the exact frames are 320x200");
    }
    if (o.record_codec && !o.record) return fail("--record-codec names the codec of a video: use it with --record");
    if (const std::string why = video_refused(o); !why.empty()) return fail(why);
    if (o.telnet && o.door) return fail("--telnet and --door cannot be used together: a door's board speaks to the caller");
    if ((o.telnet || o.door) && o.display != DisplayChoice::Auto && o.display != DisplayChoice::Terminal) {
        return fail(std::string(o.telnet ? "--telnet" : "--door") + " shows the advert to a caller: use it without --display");
    }
    return result;
}

}  // namespace app
