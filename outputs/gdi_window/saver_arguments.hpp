#pragma once
// The command line Windows gives a screensaver (NAME.scr): `/s` runs it full screen, `/p HWND`
// (or `/p:HWND`) draws the preview inside that window, `/c` (or `/c:HWND`, `/c HWND`) shows its
// settings, owned by that window, and no argument at all means the settings too. Letters are
// taken in either case, after `/` or `-`. Plain C++: the rule is tested on any platform.
#include <cstdint>
#include <string>
#include <vector>

namespace outputs::gdi {

struct SaverRun {
    enum class Mode { Settings, FullScreen, Preview, Refused };
    Mode mode = Mode::Settings;
    std::uintptr_t window = 0;  // the preview's parent, the settings' owner (0: none)
    std::string why;            // for Refused: what was wrong, in one line
};

// The run the arguments (the program's name left out) ask for.
SaverRun read_saver_arguments(const std::vector<std::string>& arguments);

}  // namespace outputs::gdi
