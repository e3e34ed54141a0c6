#include "app/options.hpp"
#include "app/option_ranges.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "outputs/files/recorder.hpp"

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
    {"blocks", outputs::TerminalGraphics::Blocks}};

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

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Each reader sets its option from the text given, and returns the empty string, or what it expected.
template <typename T, std::size_t N>
std::string read_name(std::string_view text, const Named<T> (&names)[N], T& out) {
    for (const Named<T>& n : names) {
        if (same_ignoring_case(text, n.name)) {
            out = n.value;
            return {};
        }
    }
    return "expected " + joined(names, ", ", " or ");
}

// Numbers on the command line are decimal only: "010" is ten, "0x10" is no number.
template <typename T>
std::optional<T> decimal(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

template <typename T>
std::string read_whole_number(std::string_view text, long long low, long long high, T& out) {
    const auto value = decimal<long long>(text);
    if (!value || *value < low || *value > high) {
        return "expected a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    }
    out = T(*value);  // an int, or an optional count
    return {};
}

std::string read_rate(std::string_view text, double& out) {
    const auto value = decimal<double>(text);
    if (!value || !fps_allowed(*value)) {
        return "expected 0 (unpaced) or a rate from 1e-9 to 100000 frames a second";
    }
    out = *value;
    return {};
}

std::string read_seed(std::string_view text, std::optional<double>& out) {
    const auto value = decimal<double>(text);
    if (!value || !seed_allowed(*value)) {
        return "expected a number from -3.4e38 to 3.4e38, such as 1234.5";
    }
    out = *value;
    return {};
}

// The extensions of the files the program writes, which say what it writes.
constexpr std::string_view screenshot_kinds[] = {".png"};
constexpr std::string_view recording_kinds[] = {".gif", ".mp4", ".webm"};

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && same_ignoring_case(text.substr(text.size() - end.size()), end);
}

template <std::size_t N>
std::string read_file_name(std::string_view text, const std::string_view (&kinds)[N], std::optional<std::string>& out) {
    const std::string_view name = text.substr(text.find_last_of('/') + 1);
    for (const std::string_view kind : kinds) {
        // ".png" alone is a hidden file with no extension.
        if (name.size() > kind.size() && ends_with_ignoring_case(name, kind)) {
            out = std::string(text);
            return {};
        }
    }
    std::string expected = "expected a file name ending in ";
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) expected += i + 1 == N ? " or " : ", ";
        expected += kinds[i];
    }
    return expected;
}

// A recording's name says its format; a FIFO or a device takes GIF without one.
std::string read_recording_name(std::string_view text, std::optional<std::string>& out) {
    if (!outputs::record_format(std::string(text))) return read_file_name(text, recording_kinds, out);
    out = std::string(text);
    return {};
}

std::string read_window_id(std::string_view text, std::optional<unsigned long>& out) {
    out = window_id_number(text);
    return out ? std::string() : "expected an X window id, decimal or hexadecimal after 0x";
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

// The reader of a flag: it is on.
auto turn_on(bool Options::*flag) {
    return [flag](std::string_view, Options& o) {
        o.*flag = true;
        return std::string();
    };
}

std::vector<OptionRow> option_table() {
    return {
        {"--display", alternatives(displays), "auto",
         "where to show the advert: auto is a window when one can be opened, else the terminal",
         [](std::string_view t, Options& o) { return read_name(t, displays, o.display); }},
        {"--terminal-graphics", alternatives(terminal_graphics), "auto",
         "how the terminal draws: auto asks it what it can show, else chooses by its size; kitty and sixel draw "
         "every pixel, braille draws 2x4 dots a character, blocks draw half-block characters",
         [](std::string_view t, Options& o) { return read_name(t, terminal_graphics, o.terminal_graphics); }},
        {"--scale", "FACTOR", "3, 960x720",
         "the window is 320 x FACTOR by 240 x FACTOR pixels, FACTOR from 1 to 16, reduced to fit the desktop",
         [](std::string_view t, Options& o) { return read_whole_number(t, 1, 16, o.scale); }},
        {"--fullscreen", "", "", "fill the screen, letterboxed 4:3; Alt+Enter switches between window and full screen",
         turn_on(&Options::fullscreen)},
        {"--fps", "RATE", "70, the 320x200 mode's refresh rate", "frames a second, from 1e-9 to 100000; 0 runs unpaced",
         [](std::string_view t, Options& o) { return read_rate(t, o.fps); }},
        {"--seed", "NUMBER", "the time of day", "use NUMBER in place of the time of day that places the stars",
         [](std::string_view t, Options& o) { return read_seed(t, o.seed); }},
        {"--frames", "COUNT", "until a key", "press a key after frame COUNT",
         [](std::string_view t, Options& o) { return read_whole_number(t, 1, max_frames, o.frames); }},
        {"--screenshot", "FILE.png", "", "write the last frame as an 8-bit indexed PNG",
         [](std::string_view t, Options& o) { return read_file_name(t, screenshot_kinds, o.screenshot); }},
        {"--record", "FILE.gif|mp4|webm", "",
         "record the animation, timed by the advert's own frames: a looping GIF, or an MP4 (H.264) or WebM (VP9) "
         "video, chosen by the extension (a FIFO or device without one takes GIF)",
         [](std::string_view t, Options& o) { return read_recording_name(t, o.record); }},
        {"--record-scale", "FACTOR", "2 for GIF, 640x480; 3 for video, 960x720",
         "record at 320 x FACTOR by 240 x FACTOR pixels, 4:3 like the window, FACTOR from 1 to 16",
         [](std::string_view t, Options& o) { return read_whole_number(t, 1, 16, o.record_scale); }},
        {"--record-exact", "", "", "record the screen's own 320x200 pixels, not 4:3 (for tools)",
         turn_on(&Options::record_exact)},
        {"--window-id", "ID", "XSCREENSAVER_WINDOW when set",
         "draw into the X window ID (decimal or 0x hex) as a screensaver's hack: no keys, nothing printed",
         [](std::string_view t, Options& o) { return read_window_id(t, o.window_id); }},
        {"--root", "", "", "draw on the X root window (or XSCREENSAVER_WINDOW) as a screensaver's hack",
         turn_on(&Options::root)},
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

}  // namespace

std::optional<unsigned long> window_id_number(std::string_view text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) text.remove_prefix(2);
    unsigned long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, hex ? 16 : 10);
    if (text.empty() || error != std::errc{} || stop != end || value == 0) return std::nullopt;
    return value;
}

ParseResult parse_options(const std::vector<std::string>& args, int help_width) {
    ParseResult result;
    const std::vector<OptionRow> table = option_table();
    CLI::App cli{"", "starlit-advert"};
    cli.set_help_flag("-h,--help");
    cli.allow_extras();  // said below in this program's words
    cli.set_version_flag("--version", std::string("starlit-advert ") + STARLIT_VERSION);
    // Values are taken as they were typed and read by the table's readers; the last of a repeated
    // option counts.
    // A flag is read when it is on (`--fullscreen`, or `--fullscreen=yes`).
    std::vector<std::string> texts(table.size());
    std::unique_ptr<bool[]> flags_on(new bool[table.size()]());
    std::vector<CLI::Option*> given(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionRow& row = table[i];
        given[i] = row.value.empty() ? cli.add_flag(row.name, flags_on[i])
                                      : cli.add_option(row.name, texts[i])
                                            ->type_name(row.value)
                                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }

    // CLI11 takes the arguments last first. Screensavers start their hacks with -root and
    // -window-id, one dash.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    for (std::string& arg : reversed)
        if (arg == "-root" || arg == "-window-id" || arg.rfind("-window-id=", 0) == 0) arg.insert(0, "-");
    const auto fail = [&result](const std::string& why) {
        result.exit_status = 2;
        result.output = "starlit-advert: " + why + "\nRun with --help for the options.\n";
    };
    try {
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.exit_status = 0;
        result.output = help_text(table, help_width);
        return result;
    } catch (const CLI::CallForVersion&) {
        result.exit_status = 0;
        result.output = cli.version() + "\n";
        return result;
    } catch (const CLI::ArgumentMismatch& e) {
        // CLI11 names the option first: "--seed: 1 required NUMBER missing".
        const std::string what = e.what();
        const std::string name = what.substr(0, what.find(':'));
        for (const OptionRow& row : table) {
            if (row.name == name && !row.value.empty()) {
                fail(name + " needs a value: " + row.value);
                return result;
            }
        }
        fail(what);
        return result;
    } catch (const CLI::ParseError& e) {
        fail(e.what());
        return result;
    }
    if (const std::vector<std::string> extra = cli.remaining(); !extra.empty()) {
        fail(extra.front().rfind('-', 0) == 0 ? "unknown option " + extra.front()
                                             : "unexpected argument '" + extra.front() + "': the advert takes only options");
        return result;
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (given[i]->count() == 0 || (table[i].value.empty() && !flags_on[i])) continue;
        if (const std::string expected = table[i].read(texts[i], result.options); !expected.empty()) {
            fail(table[i].name + " '" + texts[i] + "': " + expected);
            return result;
        }
    }
    if (result.options.record_scale && result.options.record_exact) {
        fail("--record-scale and --record-exact cannot be used together: the exact frames are 320x200");
        return result;
    }
    return result;
}

}  // namespace app
