#include "outputs/window/x11_errors.hpp"

#include <algorithm>
#include <array>

namespace outputs::x11 {
namespace {

struct Taken {
    Losses losses;
    std::array<int, 4> window_errors{};
    std::size_t window_error_count = 0;
    bool pass_others = false;
    bool taken = false;
    XErrorHandler previous_error = nullptr;
    XIOErrorHandler previous_io_error = nullptr;
};
Taken taken;

int on_error(Display* display, XErrorEvent* error) {
    const auto first = taken.window_errors.begin(), end = first + static_cast<std::ptrdiff_t>(taken.window_error_count);
    if (std::find(first, end, error->error_code) != end) {
        taken.losses.window = true;
        return 0;
    }
    return taken.pass_others && taken.previous_error ? taken.previous_error(display, error) : 0;
}

// Xlib calls this, then the exit handler, when the connection breaks: no message, and no exit.
int on_io_error(Display*) { return 0; }
void on_io_error_exit(Display*, void*) {
    taken.losses.connection = true;
    taken.losses.window = true;
}

}  // namespace

void take_errors(Display* display, std::initializer_list<int> window_errors, bool pass_others) {
    const bool again = taken.taken;
    const XErrorHandler previous_error = taken.previous_error;
    const XIOErrorHandler previous_io_error = taken.previous_io_error;
    taken = Taken{};
    taken.window_error_count = std::min(window_errors.size(), taken.window_errors.size());
    std::copy_n(window_errors.begin(), taken.window_error_count, taken.window_errors.begin());
    taken.pass_others = pass_others;
    taken.taken = true;
    // Taken again without being given back: the handlers before are still those of the first time.
    taken.previous_error = again ? previous_error : XSetErrorHandler(on_error);
    taken.previous_io_error = again ? previous_io_error : XSetIOErrorHandler(on_io_error);
    XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
}

void give_back_errors() {
    if (!taken.taken) return;
    XSetErrorHandler(taken.previous_error);
    XSetIOErrorHandler(taken.previous_io_error);
    taken.taken = false;
}

const Losses& losses() { return taken.losses; }

}  // namespace outputs::x11
