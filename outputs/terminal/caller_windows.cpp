// The Windows build serves no board's caller: the program refuses --telnet and --door before
// anything starts (app/main_windows.cpp), so no caller's connection ever reaches these; they
// stand in so that the terminal output is the same on every platform.
#include "outputs/terminal/caller.hpp"

namespace outputs {

int CallerInput::read_byte(int, bool* hung_up) {
    if (hung_up) *hung_up = true;
    return -1;
}

bool CallerInput::waiting() { return held_ >= 0; }

void hang_up(int) {}

}  // namespace outputs
