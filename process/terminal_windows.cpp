#include <windows.h>
#include <io.h>

#include "process/terminal.hpp"

namespace process {
namespace {

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

// The C library's isatty is true for any character device (NUL too): only a console has a mode.
bool is_terminal(int fd) {
    DWORD mode = 0;
    const HANDLE h = handle_of(fd);
    return h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

std::optional<TerminalExtent> terminal_extent(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(h, &info)) return std::nullopt;
    // The window onto the buffer is what shows; the buffer's other rows are its scroll-back.
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (columns <= 0 || rows <= 0) return std::nullopt;
    return TerminalExtent{columns, rows, 0, 0};
}

}  // namespace process
