#pragma once
// What the window needs of X11 beyond SDL, kept apart because Xlib's headers define names such
// as None and Status as macros.
#include <string>

struct SDL_Window;
union SDL_Event;

namespace outputs::x11 {

// Whether an X server answers at $DISPLAY within answer_ms (a stale forwarding over SSH, which
// takes the connection and never answers, does not). Empty when it does, else why not.
inline constexpr int answer_ms = 300;
std::string server_answers();
// Whether `count` more descriptors can be opened now: empty when they can, else why not ("cannot
// open a descriptor for the connection to the X server (too many open files)"). For after a
// connection failed to open, to say whether the server or the descriptors were the cause.
std::string descriptors_short(int count);

// Before SDL opens its connection: that connection breaking ends the program its own way, with
// one line and its clean-ups, not with Xlib's report and exit (x11_errors.hpp).
void take_io_errors();

// Once the window is open on X11: another client destroying the window, and the connection to the
// server ending, are noted here rather than ending the program through Xlib's own handlers.
// From then on the connection is bounded once the program is asked to end (x11_deadline.hpp).
// Nothing happens for a window that is not on X11.
void watch(SDL_Window* window);
// The window is gone (destroyed by another client) or the connection with it.
bool window_lost();
bool connection_lost();
// Whether an event SDL passes on untranslated says the window was destroyed.
bool destroys_window(const SDL_Event& event);
// SDL hides a window before it destroys it, and waits for the server to say that the window is
// unmapped; for a window that another client destroyed first, that word never comes (SDL then
// reads the state of a window that is gone). This puts the word at the head of the queue, so that
// closing the window never waits on the server or the window manager; for just before
// SDL_DestroyWindow.
void never_wait_for_unmap(SDL_Window* window);
// The window is being closed: its connection is bounded from now on, as it is from an end request
// on (x11_deadline.hpp), so that closing it never waits on a server that stopped answering.
void closing();
// Takes every error still on its way from the server while the handlers are this file's, stops
// bounding the connection, then hands the handlers back (kept when the connection is lost: Xlib
// may still call them); for once the window is destroyed, just before the display is closed.
void unwatch();

// The frame a window manager puts around the window (_NET_FRAME_EXTENTS), waiting up to a
// quarter of a second for it to say; false when no window manager runs or none says.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};
bool window_manager_frame(SDL_Window* window, FrameExtents& frame);

// Without a window manager nobody resizes the window for full screen or back: the window is
// moved and sized to cover its display when it is full screen, else to `width` by `height`
// centred on it. Does nothing when a window manager runs.
void match_size_without_window_manager(SDL_Window* window, int width, int height);

}  // namespace outputs::x11
