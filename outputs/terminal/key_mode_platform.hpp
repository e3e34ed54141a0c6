#pragma once
// What each platform gives key_mode.cpp, the part of taking the terminal for keys that is the same
// everywhere (the steps, the process's slot): the terminal's own mode, kept, changed and put back.
// key_mode_posix.cpp does it with termios, key_mode_windows.cpp with the console's input mode.
#include <string>

#include "outputs/terminal/key_mode.hpp"

namespace outputs::key_mode_platform {

// Keeps standard input's mode as it is now and takes it into `mode`. Returns the empty text, or
// why it could not (the system's words).
std::string keep_and_take(KeyMode mode);
// Puts back the mode kept, at once (keys typed and not read stay for the shell). Safe in a signal
// handler.
void put_back();
// Takes the mode again after a stop. Safe in a signal handler.
void take_again();

}  // namespace outputs::key_mode_platform
