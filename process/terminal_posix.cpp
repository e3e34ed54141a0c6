/*
 * Asks the kernel about a descriptor on each call and keeps nothing between calls.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "process/terminal.hpp"

namespace process {

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

std::optional<TerminalExtent> terminal_extent(int fd) {
    winsize size{};
    // A terminal reporting 0 columns or rows counts as unknown, so callers never get an empty
    // grid; 0 pixels pass.
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
    return TerminalExtent{size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

}  // namespace process
