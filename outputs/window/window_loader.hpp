#pragma once
// The program's side of the window module (window_module.hpp): the window and the screensaver's
// drawing made by the module, loaded once, when the first of them is asked for; and whether a
// display answers, asked without mapping the window system into this process.
#include <memory>
#include <string>

#include "outputs/output.hpp"
#include "outputs/window/screensaver_output.hpp"
#include "outputs/window/window_output.hpp"

namespace outputs {

// The output from the module; when the module cannot be loaded, one whose open() says why.
std::unique_ptr<Output> load_window_output(const WindowOptions& options);
std::unique_ptr<Output> load_screensaver_output(const SaverWindow& window);

// Whether a window can be opened: a Wayland compositor takes a connection at WAYLAND_DISPLAY (a
// socket connected to and let go), else an X server answers at DISPLAY, asked as the window
// asks it (window_display_reachable) in a child process that loads the module, so that this one
// maps none of it. `why_not` says why not.
bool display_reachable(std::string* why_not);

}  // namespace outputs
