#pragma once
// Xlib reports the server's errors, and the connection breaking, through handlers of its own
// whose defaults print a message and end the program. While an output draws into a window through
// Xlib (the window's SDL, the screensaver's plain Xlib), its handlers are these: an error about the
// window (gone, or never there) and the connection ending are noted for the output to read, and
// the program goes on. One output takes them at a time.
#include <X11/Xlib.h>

#include <initializer_list>

namespace outputs::x11 {

// What the errors said since they were taken.
struct Losses {
    bool window = false;      // an error about the window, or the connection ended
    bool connection = false;  // the connection to the server ended
};

// Takes the handlers for `display`: an error whose code is one of `window_errors` is the window's
// loss; any other goes to the handler there was before when `pass_others`, else is dropped.
void take_errors(Display* display, std::initializer_list<int> window_errors, bool pass_others);
// Hands the handlers back as they were before take_errors.
void give_back_errors();
const Losses& losses();

}  // namespace outputs::x11
