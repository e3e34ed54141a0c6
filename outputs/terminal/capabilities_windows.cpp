// What the system says of the terminal on Windows (see capabilities.hpp).
#include "outputs/terminal/capabilities.hpp"

namespace outputs {

// The program sets the console's output code page to UTF-8 itself (app/main_windows.cpp),
// whatever the user's locale: the console takes UTF-8.
bool locale_takes_utf8() { return true; }

// A multiplexer is told by its variables and TERM alone: no /proc to follow the parents through.
std::vector<long> ancestor_processes() { return {}; }

// A Windows console is no Linux console.
Console linux_console(int, const char*, bool) { return {}; }

}  // namespace outputs
