#pragma once
// The program's few options: how to show the advert, and what tests and recordings need.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.hpp"
#include "outputs/files/file_format.hpp"
#include "outputs/terminal/graphics.hpp"

namespace app {

enum class DisplayChoice { Auto, Window, Terminal, None };

struct Options {
    DisplayChoice display = DisplayChoice::Auto;
    outputs::TerminalGraphics terminal_graphics = outputs::TerminalGraphics::Auto;
    int scale = 3;
    bool fullscreen = false;
    double fps = display::refresh_rate;
    std::optional<double> seed;
    std::optional<long long> frames;
    std::optional<std::string> screenshot;
    std::optional<std::string> record;  // "-": standard output
    std::optional<outputs::FileFormat> record_format;  // else by the name
    std::optional<outputs::VideoCodec> record_codec;  // else the format's default
    std::optional<int> record_scale;  // 320 N by 240 N; by default the format's own
    bool record_exact = false;        // the screen's own 320x200 pixels
    std::optional<unsigned long> window_id;  // a screensaver's window to draw into
    bool root = false;                       // a screensaver drawing on the root window
    bool telnet = false;                     // serve a telnet caller on standard input and output
    std::optional<std::string> door;         // a board's drop file: run as its door
};

// An X window id as screensavers give it: decimal, or hexadecimal after 0x.
std::optional<unsigned long> window_id_number(std::string_view text);

// What parsing the command line came to: run with the options, or end at once with this
// status after printing `output` (help and version on standard output, errors on standard error).
struct ParseResult {
    Options options;
    std::optional<int> exit_status;
    std::string output;
};

// `help_width`: the columns the help is wrapped to (the terminal's width, or 80).
ParseResult parse_options(const std::vector<std::string>& args, int help_width = 80);

}  // namespace app
