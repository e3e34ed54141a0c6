#pragma once
// Xlib waits on the server without a bound: a write until the server reads, a reply until it
// answers; and a signal does not cut the wait short (Xlib goes back to waiting). A server that is
// stopped, or held by another client's grab, would hold the program there for ever, asked to end
// or not. A Deadline bounds the connection once the program is on its way out: a thread of its own
// that, when an end was asked (process::end_requested) and the connection is still in use
// give_up_ms later, or when closing the output has taken closing_ms, shuts the connection's socket
// down. Every Xlib wait on it returns at once, Xlib's I/O error handler notes the connection lost
// (x11_errors.hpp), and the output ends as for a server that went away: the advert ends as for a
// key, its files finished.
#include <X11/Xlib.h>

#include <memory>

namespace outputs::x11 {

inline constexpr int give_up_ms = 400;   // after an end request is seen (within 100 ms): the program
                                         // ends within a second
inline constexpr int closing_ms = 2000;  // for the output's close, whatever asked the end

class Deadline {
public:
    // Watches the connection of `display`, which must stay open until the Deadline is destroyed.
    explicit Deadline(Display* display);
    ~Deadline();  // stops watching: before the display is closed
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    // The output is being closed: the connection has closing_ms from now.
    void closing();

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace outputs::x11
