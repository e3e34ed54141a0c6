// starlit-advert.exe's entry on Windows (see main_platform.hpp): the same options, files, machine
// and advert as everywhere (main.cpp); what differs is chosen here, in one place: the window is the
// Windows build's own (window_output below), the terminal is the console the program was started
// from, and the options of the X screensaver and of a board's callers are refused, with status 2,
// before anything starts.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "app/error_box_windows.hpp"
#include "app/main_platform.hpp"
#include "outputs/gdi_window/gdi_window.hpp"
#include "process/process.hpp"

namespace {

// The desktop window on Windows, sized as the options say (an output whose open() says why it
// cannot show, never nullptr): the window output's factory plugs in here, and `has_window` says
// that there is one.
constexpr bool has_window = true;
std::unique_ptr<outputs::Output> window_output(int scale, bool fullscreen) {
    std::unique_ptr<outputs::Output> window(outputs::gdi::new_window_output({scale, fullscreen}));
    if (!window) throw std::bad_alloc();
    return window;
}

// The console's output as it was, put back however the program ends: its code page and its
// mode. The program writes UTF-8 and escape sequences, as to any terminal.
UINT saved_code_page = 0;
DWORD saved_output_mode = 0;
bool output_taken = false;

void put_console_back() {
    if (!output_taken) return;
    ::SetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), saved_output_mode);
    ::SetConsoleOutputCP(saved_code_page);
    output_taken = false;
}

}  // namespace

namespace app::platform {

void set_up() {
    keep_errors_for_a_box();
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!::GetConsoleMode(out, &saved_output_mode)) return;
    saved_code_page = ::GetConsoleOutputCP();
    output_taken = true;
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleMode(out, saved_output_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    process::remember_terminal({put_console_back, nullptr});
    std::atexit([] {
        std::fflush(stdout);
        put_console_back();
    });
}

// The options that belong to another platform.
std::optional<std::string> refused(const Options& o) {
    if (o.root || o.window_id) return "-root and --window-id are an X screensaver's; on Windows the screensaver is starlit-advert.scr";
    if (o.telnet || o.door) return "--telnet and --door serve a board's caller, which this build does not";
    if (o.display == DisplayChoice::Window && !has_window) return "this build opens no window: use --display terminal or none";
    return std::nullopt;
}

// No caller reaches here: their options are refused above.
std::optional<outputs::Caller> caller_of(const Options&, std::string&) { return std::nullopt; }

// The Windows screensaver is a program of its own (starlit-advert.scr).
bool screensaver(const Options&) { return false; }

// This build has a window, and there is an interactive desktop (not a service's, which has no
// screen).
bool window_reachable(std::string& why_not) {
    if (!has_window) {
        why_not = "this build opens no window";
        return false;
    }
    if (!::GetSystemMetrics(SM_CXSCREEN)) {
        why_not = "there is no desktop to open a window on";
        return false;
    }
    return true;
}

std::string nothing_can_show(const std::string& why_no_window) {
    return "no console is attached (standard input or output is not a console) and " + why_no_window +
           ".\nRun it in a console (--display terminal), or use --display none to record it\n"
           "(--record FILE.gif) or take a screenshot without showing it.\n";
}

std::unique_ptr<outputs::Output> window_output(const Options& o) { return ::window_output(o.scale, o.fullscreen); }

}  // namespace app::platform
