#pragma once
// Whether a standard descriptor is a terminal, and its size: the one place that asks the system
// (termios and TIOCGWINSZ on POSIX, terminal_posix.cpp; the console's mode and screen buffer on
// Windows, terminal_windows.cpp, where a character device such as NUL is no terminal).
#include <optional>

namespace process {

// A terminal's size in cells, and in pixels where it says (0 when it does not).
struct TerminalExtent {
    int columns = 0, rows = 0;
    int width_pixels = 0, height_pixels = 0;
};

// Whether `fd` is a terminal (on Windows: a console).
bool is_terminal(int fd);

// The size of the terminal behind `fd` now, or nothing when it is none or does not say.
std::optional<TerminalExtent> terminal_extent(int fd);

}  // namespace process
