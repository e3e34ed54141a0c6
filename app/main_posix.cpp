// The program's entry on POSIX (see main_platform.hpp): the window and the screensaver from the
// window system's module, loaded only for them, and a board's caller on standard input and output.
#include <unistd.h>

#include <cstdlib>
#include <variant>

#include "app/main_platform.hpp"
#include "app/values.hpp"
#include "outputs/terminal/drop_file.hpp"
#include "outputs/window/window_loader.hpp"

namespace app::platform {
namespace {

// The window a screensaver gives its hack: --window-id, else XSCREENSAVER_WINDOW, else the root
// window with --root; nothing when the advert is not a screensaver's.
std::optional<outputs::SaverWindow> saver_window(const Options& o) {
    if (o.window_id) return outputs::SaverWindow{false, *o.window_id};
    const char* given = std::getenv("XSCREENSAVER_WINDOW");
    if (given && *given) {
        if (const auto id = window_id_number(given)) return outputs::SaverWindow{false, *id};
    }
    if (o.root) return outputs::SaverWindow{true, 0};
    return std::nullopt;
}

}  // namespace

void set_up() {}

std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

std::optional<std::string> refused(const Options&) { return std::nullopt; }

// A door's socket is made both standard input and output.
std::optional<outputs::Caller> caller_of(const Options& o, std::string& why) {
    outputs::Caller caller;
    if (o.telnet) {
        caller.telnet = caller.greet = true;
        return caller;
    }
    if (!o.door) return std::nullopt;
    auto read = outputs::read_drop_file(*o.door);
    if (const std::string* refused = std::get_if<std::string>(&read)) {
        why = "--door '" + shown_name(*o.door) + "': " + *refused;
        return std::nullopt;
    }
    caller = std::get<outputs::Caller>(read);
    if (caller.in != STDIN_FILENO && (::dup2(caller.in, STDIN_FILENO) < 0 || ::dup2(caller.in, STDOUT_FILENO) < 0)) {
        why = "--door: cannot take the caller's socket as standard input and output";
        return std::nullopt;
    }
    caller.in = STDIN_FILENO, caller.out = STDOUT_FILENO;
    return caller;
}

bool screensaver(const Options& o) { return saver_window(o).has_value(); }

// A Wayland compositor or an X server that answers, asked without loading the window system here.
bool window_reachable(std::string& why_not) { return outputs::display_reachable(&why_not); }

std::string nothing_can_show(const std::string& why_no_window) {
    return "no terminal is attached (standard input or output is not a terminal) and " + why_no_window +
           ".\nRun it inside a terminal (--display terminal) or on a desktop (--display window), or use\n"
           "--display none to record it (--record FILE.gif) or take a screenshot without showing it.\n";
}

std::unique_ptr<outputs::Output> window_output(const Options& o) {
    if (const auto saver = saver_window(o)) return outputs::load_screensaver_output(*saver);
    return outputs::load_window_output(outputs::WindowOptions{o.scale, o.fullscreen});
}

}  // namespace app::platform
