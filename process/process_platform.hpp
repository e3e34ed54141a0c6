#pragma once
// What the process's shared part (process.cpp: the slots every clean-up reads, the clean-ups, the
// one rule for an ending from outside, the last words) and each platform's (process_posix.cpp:
// the signals; process_windows.cpp: the console's control handler) give each other.
#include <cstddef>

namespace process {

// The terminal's hooks: every let_go, the last remembered first; every take_again, in order.
// Safe in a signal handler.
void let_the_terminal_go();
void take_the_terminal_again();

// What an ending from outside (an ending signal, a console's control event) comes to.
enum class Ending {
    Asked,        // the advert is asked to end, as a key would (the one end request set)
    AskedAgain,   // the same ending sent again within half a second of the first: nothing more
    Now,          // the program is to end at once: the advert does not run yet, or it was asked before
};
// Decides it, and asks the advert to end when it is the first. Safe in a signal handler and on any
// thread.
Ending ask_to_end();

// The terminate handler: ends the program for the exception nothing caught (end_for).
[[noreturn]] void on_terminate();

}  // namespace process

// What each platform gives the shared part.
namespace process::platform {

// Room for a temporary file's name as kept for its removal: the longest whole name either system
// takes (on Windows 32767 wide characters with the \\?\ prefix).
inline constexpr std::size_t name_room = 65536;

// Keeps `name` in `room` (name_room bytes, aligned for a wide character) as remove_temporary
// takes it; false when it cannot (too long, not UTF-8).
bool keep_name(const char* name, std::size_t size, char* room);
// Removes the temporary file kept so, relative to `directory` where the system has such a thing.
// Safe in a signal handler.
void remove_temporary(const char* kept, int directory);
// Whether this process is the one whose clean-ups these are: a child started to try something
// leaves them alone. Safe in a signal handler.
bool is_owner();
// Milliseconds on a clock that never goes back. Safe in a signal handler.
long long now_ms();
// After the last words: the clean-ups, then status 1 for an exception, else the end an abort
// makes on this system.
[[noreturn]] void end_after_last_words(bool exception);

}  // namespace process::platform
