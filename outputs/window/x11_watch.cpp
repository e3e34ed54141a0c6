#include "outputs/window/x11_watch.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "display/cp437.hpp"
#include "outputs/window/x11_deadline.hpp"
#include "outputs/window/x11_errors.hpp"

namespace outputs::x11 {
namespace {

struct Watch {
    Display* display = nullptr;
    Window window = 0;
    bool destroyed = false;  // another client destroyed the window
    std::optional<Deadline> deadline;
};
Watch watched;

bool x11_window(SDL_Window* window, SDL_SysWMinfo& info) {
    // SDL compares this version with its own before it fills the structure, so it has to be set
    // first; `subsystem` is read after that call succeeds.
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

// A window manager that follows the desktop conventions names itself on the root window.
bool window_manager_runs(Display* display) {
    // True means the atom is looked up, not created: 0 says that no client has ever used the name,
    // so there is no property to ask for.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &items, &after, &data);
    if (data) XFree(data);
    // A missing property also returns Success, with no items, so both tests are needed.
    return got == Success && items > 0;
}

}  // namespace

std::string descriptors_short(int count) {
    int opened[4] = {-1, -1, -1, -1};
    int error = 0;
    for (int i = 0; i < std::min(count, 4) && !error; ++i) {
        opened[i] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (opened[i] < 0) error = errno;
    }
    for (const int fd : opened)
        if (fd >= 0) ::close(fd);
    if (!error) return {};
    std::string why = error == EMFILE   ? "too many open files"
                      : error == ENFILE ? "too many open files in the system"
                                        : std::strerror(error);
    return "cannot open a descriptor for the connection to the X server (" + why + ")";
}

std::string server_answers() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return "DISPLAY is not set";
    // The name as the environment gave it, escaped in the messages: no name can drive the terminal.
    const std::string shown = display::printable(name);
    const std::string none = "no X server answers at DISPLAY=" + shown;
    // Opening the display is how Xlib itself would find out, but a server that takes the
    // connection and never answers (a stale SSH forwarding) holds XOpenDisplay for ever: it is
    // tried in a child process, given answer_ms to say. Xlib has no bound of its own.
    int ends[2] = {-1, -1};
    const pid_t child = ::pipe2(ends, O_CLOEXEC) == 0 ? ::fork() : -1;
    if (child < 0) {
        if (ends[0] >= 0) ::close(ends[0]), ::close(ends[1]);
        Display* display = XOpenDisplay(name);  // no process to spare: asked here, unbounded
        if (!display) {
            const std::string short_of = descriptors_short(1);
            return short_of.empty() ? none : short_of;
        }
        XCloseDisplay(display);
        return {};
    }
    if (child == 0) {
        ::close(ends[0]);
        const char answer = XOpenDisplay(name) ? 'y' : 'n';
        [[maybe_unused]] const auto n = ::write(ends[1], &answer, 1);
        ::_exit(0);  // the connection ends with the process
    }
    ::close(ends[1]);
    char answer = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer_ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd in{ends[0], POLLIN, 0};
        const int ready = ::poll(&in, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready > 0) {
            if (::read(ends[0], &answer, 1) != 1) answer = 'n';  // ended without a word: a crash in Xlib
            break;
        }
        if ((ready < 0 && errno != EINTR) || left.count() <= 0) break;
    }
    if (!answer) ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(ends[0]);
    if (!answer) return "the X server at DISPLAY=" + shown + " did not answer within " + std::to_string(answer_ms) + " ms";
    if (answer == 'y') return {};
    const std::string short_of = descriptors_short(1);
    return short_of.empty() ? none : short_of;
}

void watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11_window(window, info)) return;
    watched.deadline.reset();
    watched.display = info.info.x11.display;
    watched.window = info.info.x11.window;
    watched.destroyed = false;
    watched.deadline.emplace(watched.display);
    // An error about the window, once it is destroyed, is that loss; any other ends the program
    // its own way (x11_errors.hpp), where SDL's handler would have handed it to Xlib's, which
    // prints and exits without the clean-ups. SDL's own handlers, for the requests it expects to
    // fail, come and go in front of this one.
    take_errors(watched.display, {BadWindow, BadDrawable});
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void never_wait_for_unmap(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11_window(window, info)) return;
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.send_event = True;
    unmapped.xunmap.display = info.info.x11.display;
    unmapped.xunmap.event = info.info.x11.window;
    unmapped.xunmap.window = info.info.x11.window;
    // This goes on Xlib's local queue without asking the server, so it works for a window that no
    // longer exists.
    XPutBackEvent(info.info.x11.display, &unmapped);
}

bool window_lost() { return watched.destroyed || losses().window; }
bool connection_lost() { return losses().connection; }

bool destroys_window(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !watched.display || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == watched.window) watched.destroyed = true;
    return window_lost();
}

void closing() {
    if (watched.deadline) watched.deadline->closing();
}

void unwatch() {
    if (!watched.display) return;
    if (!connection_lost()) XSync(watched.display, False);
    watched.deadline.reset();
    if (!connection_lost()) give_back_errors();
    watched.display = nullptr;
}

bool window_manager_frame(SDL_Window* window, FrameExtents& frame) {
    SDL_SysWMinfo info;
    if (!x11_window(window, info) || !window_manager_runs(info.info.x11.display)) return false;
    Display* display = info.info.x11.display;
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    for (int tries = 0; tries < 25; ++tries) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int got = XGetWindowProperty(display, info.info.x11.window, extents, 0, 4, False, XA_CARDINAL, &type,
                                           &format, &items, &after, &data);
        if (got == Success && data && items == 4 && format == 32) {
            const auto* values = reinterpret_cast<const long*>(data);  // format 32 comes as longs
            frame = {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                     static_cast<int>(values[3])};
            XFree(data);
            return true;
        }
        if (data) XFree(data);
        SDL_Delay(10);
    }
    return false;
}

void match_size_without_window_manager(SDL_Window* window, int width, int height) {
    SDL_SysWMinfo info;
    if (!x11_window(window, info)) return;
    Display* display = info.info.x11.display;
    if (window_manager_runs(display)) return;
    SDL_Rect bounds{};
    // The index is negative on error; the first display is used then.
    SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &bounds);
    int x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) {
        // On a 1920x1080 display whose left edge is at 1920, a 960x720 window goes to x = 1920 +
        // 480 = 2400 and y = 0 + 180.
        x += (bounds.w - width) / 2, y += (bounds.h - height) / 2, w = width, h = height;
    }
    XMoveResizeWindow(display, info.info.x11.window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(display, False);
}

}  // namespace outputs::x11
