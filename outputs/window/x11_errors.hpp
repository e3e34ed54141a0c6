#pragma once
// Xlib reports the server's errors, and the connection breaking, through handlers of its own
// whose defaults print a message and end the program without its clean-ups. While an output draws
// into a window through Xlib (the window's SDL, the screensaver's plain Xlib), its handlers are
// these: an error about the window (gone, or never there) and the connection ending are noted for
// the output to read, and the program goes on, ending as for a key. Any other error is one the
// program did not expect: it ends the program as an uncaught exception does (process.hpp), with
// one line naming the error (XGetErrorText's words), the clean-ups (an unfinished recording
// removed) and status 1. One output takes them at a time.
#include <X11/Xlib.h>

#include <initializer_list>
#include <string>

namespace outputs::x11 {

// What the errors said since they were taken.
struct Losses {
    bool window = false;      // an error about the window, or the connection ended
    bool connection = false;  // the connection to the server ended
};

// Takes the handlers for `display`: an error whose code is one of `window_errors` is the window's
// loss; any other ends the program (above).
void take_errors(Display* display, std::initializer_list<int> window_errors);
// Hands the error handler back as it was before take_errors. The I/O error handler stays the
// program's: a connection it does not watch (SDL's, before or after the window) that breaks ends
// the program with one line and its clean-ups, never with Xlib's report.
void give_back_errors();
const Losses& losses();
// Takes the I/O error handler alone (above), for a connection Xlib opens before take_errors.
void take_io_errors();

// A request the server may refuse for reasons of its own (an extension it has but cannot use for
// this client): between try_requests and tried, every error is noted rather than taken as above.
// tried returns whether any came; call XSync before it.
void try_requests();
bool tried();

// The one line for an error the program did not expect: "the X server reported an error: TEXT
// (request MAJOR.MINOR)", TEXT from XGetErrorText, escaped.
std::string unexpected_error(Display* display, const XErrorEvent& error);

}  // namespace outputs::x11
