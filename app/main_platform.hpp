#pragma once
// What the program's run, the same on every platform (main.cpp: the options, the files, the
// outputs, the advert, the files finished), asks of the platform it runs on. Each platform's
// entry file defines these: main_posix.cpp, and main_windows.cpp on Windows.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "outputs/output.hpp"
#include "outputs/terminal/caller.hpp"

namespace app::platform {

// Once the signals are caught, before the options are read: what the run takes from the system
// and puts back however it ends (on Windows the console's output, in UTF-8 with escape sequences).
void set_up();

// The command line's arguments in UTF-8, the program's name left out.
std::vector<std::string> arguments(int argc, char** argv);

// Why the options cannot run here (those of another platform), as a line for standard error;
// nothing when they can. Asked before anything else is.
std::optional<std::string> refused(const Options& o);

// The board's caller the options name (--telnet, --door), on standard input and output, or
// nothing; `why` says why a door's drop file names none.
std::optional<outputs::Caller> caller_of(const Options& o, std::string& why);

// Whether the advert is a screensaver's, shown in the window it gives.
bool screensaver(const Options& o);

// Whether a window can be opened, asked without opening one; `why_not` says why it cannot.
bool window_reachable(std::string& why_not);

// What to say, after "starlit-advert: ", when the options leave the choice to the program and
// neither a window (`why_no_window`) nor a terminal can show the advert: what would work.
std::string nothing_can_show(const std::string& why_no_window);

// The window that shows the advert: the screensaver's, or one on the desktop.
std::unique_ptr<outputs::Output> window_output(const Options& o);

}  // namespace app::platform
