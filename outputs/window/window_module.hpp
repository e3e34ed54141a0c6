#pragma once
// The window system as a module of its own, starlit-window.so, built from this folder's sources:
// SDL2 and Xlib (and what they pull in: the sound servers', Wayland's and D-Bus's libraries) are
// mapped only when a window or the screensaver shows, never for the terminal, the files alone or
// --display none. The program loads it through its one loader (outputs/module_loader.hpp); the
// module's one entry point, named by the build's identity, gives this table.
#include <string>

#include "outputs/output.hpp"
#include "outputs/window/screensaver_output.hpp"
#include "outputs/window/window_output.hpp"

namespace outputs {

struct WindowModule {
    Output* (*window)(const WindowOptions& options);
    Output* (*screensaver)(const SaverWindow& window);
    // window_display_reachable (window_output.hpp), in the module.
    bool (*reachable)(std::string* why_not);
};

}  // namespace outputs
