#include "outputs/window/x11_errors.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "display/cp437.hpp"
#include "process/process.hpp"

namespace outputs::x11 {
namespace {

struct Taken {
    Losses losses;
    Display* display = nullptr;
    std::array<int, 4> window_errors{};
    std::size_t window_error_count = 0;
    bool taken = false;
    bool trying = false, tried_failed = false;
    XErrorHandler previous_error = nullptr;
};
Taken taken;
bool io_errors_taken = false;

int on_error(Display* display, XErrorEvent* error) {
    if (taken.trying) {
        taken.tried_failed = true;
        return 0;
    }
    const auto first = taken.window_errors.begin(), end = first + static_cast<std::ptrdiff_t>(taken.window_error_count);
    if (std::find(first, end, error->error_code) != end) {
        taken.losses.window = true;
        return 0;
    }
    process::end_for(std::make_exception_ptr(std::runtime_error(unexpected_error(display, *error))));
}

// Xlib calls this, then the display's exit handler, when the connection breaks. A display the
// output watches has an exit handler that notes the loss and returns: no message, and no exit.
// Any other would go on to Xlib's exit: the program ends here, its own way.
int on_io_error(Display* display) {
    if (taken.taken && display == taken.display) return 0;
    process::end_for(std::make_exception_ptr(std::runtime_error("the connection to the X server was lost")));
}
void on_io_error_exit(Display*, void*) {
    taken.losses.connection = true;
    taken.losses.window = true;
}

}  // namespace

std::string unexpected_error(Display* display, const XErrorEvent& error) {
    std::array<char, 256> text{};
    XGetErrorText(display, error.error_code, text.data(), static_cast<int>(text.size()));
    text.back() = 0;
    return "the X server reported an error: " + display::printable(text.data()) + " (request " +
           std::to_string(error.request_code) + "." + std::to_string(error.minor_code) + ")";
}

void take_io_errors() {
    if (io_errors_taken) return;
    XSetIOErrorHandler(on_io_error);
    io_errors_taken = true;
}

void take_errors(Display* display, std::initializer_list<int> window_errors) {
    const bool again = taken.taken;
    const XErrorHandler previous_error = taken.previous_error;
    taken = Taken{};
    taken.display = display;
    taken.window_error_count = std::min(window_errors.size(), taken.window_errors.size());
    std::copy_n(window_errors.begin(), taken.window_error_count, taken.window_errors.begin());
    taken.taken = true;
    // Taken again without being given back: the handler before is still that of the first time.
    taken.previous_error = again ? previous_error : XSetErrorHandler(on_error);
    take_io_errors();
    XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
}

void give_back_errors() {
    if (!taken.taken) return;
    XSetErrorHandler(taken.previous_error);
    taken.taken = false;
}

const Losses& losses() { return taken.losses; }

void try_requests() {
    taken.trying = true;
    taken.tried_failed = false;
}

bool tried() {
    taken.trying = false;
    return taken.tried_failed;
}

}  // namespace outputs::x11
