// starlit-advert.exe: the program on Windows. The same options, files, machine and advert as on
// Linux (main.cpp); what differs is chosen here, in one place: the window is the Windows build's
// own (window_output below), the terminal is the console the program was started from, and the
// options of the X screensaver and of a board's callers are refused, with status 2, before
// anything starts.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "app/files.hpp"
#include "app/options.hpp"
#include "app/run.hpp"
#include "app/values.hpp"
#include "machine/machine.hpp"
#include "outputs/gdi_window/gdi_window.hpp"
#include "outputs/none/null_output.hpp"
#include "outputs/progress/progress_output.hpp"
#include "outputs/terminal/capabilities.hpp"
#include "outputs/terminal/terminal_keys.hpp"
#include "outputs/terminal/terminal_output.hpp"
#include "outputs/text/console_output.hpp"
#include "process/process.hpp"
#include "process/terminal.hpp"
#include "process/writer.hpp"

namespace {

using app::tell;

// The desktop window on Windows, sized as the options say (an output whose open() says why it
// cannot show, never nullptr): the window output's factory plugs in here, and `has_window` says
// that there is one.
constexpr bool has_window = true;
std::unique_ptr<outputs::Output> window_output(int scale, bool fullscreen) {
    std::unique_ptr<outputs::Output> window(outputs::gdi::new_window_output({scale, fullscreen}));
    if (!window) throw std::bad_alloc();
    return window;
}

// Whether a window can be opened: this build has one, and there is an interactive desktop (not a
// service's, which has no screen).
bool desktop_reachable(std::string& why_not) {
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

// The options that belong to another platform: what to say, or nothing.
std::optional<std::string> refused_here(const app::Options& o) {
    if (o.root || o.window_id) return "-root and --window-id are an X screensaver's; on Windows the screensaver is starlit-advert.scr";
    if (o.telnet || o.door) return "--telnet and --door serve a board's caller, which this build does not";
    if (o.display == app::DisplayChoice::Window && !has_window) return "this build opens no window: use --display terminal or none";
    return std::nullopt;
}

// The console is the terminal: the standard descriptors both a console.
bool in_console() { return process::is_terminal(0) && process::is_terminal(1); }

std::unique_ptr<outputs::Output> make_output(const app::Options& o, bool in_terminal) {
    if (o.display == app::DisplayChoice::None) return std::make_unique<outputs::NullOutput>();
    if (in_terminal) return std::make_unique<outputs::TerminalOutput>(o.terminal_graphics);
    return window_output(o.scale, o.fullscreen);
}

std::function<void()> key_wait_for_report() {
    if (!machine::outputs_open() && !process::is_terminal(0)) return {};
    return [] {
        if (!machine::wait_for_key_on_output()) outputs::wait_for_terminal_key(machine::end_requested);
    };
}

int help_width() {
    const auto size = process::terminal_extent(1);
    return size ? size->columns : 80;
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

void take_console_output() {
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

int run(int argc, char** argv) {
    const auto parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc), help_width());
    if (parsed.exit_status) {
        std::fputs(parsed.output.c_str(), *parsed.exit_status == 0 ? stdout : stderr);
        return *parsed.exit_status;
    }
    const app::Options& options = parsed.options;
    if (const auto why = refused_here(options)) {
        std::fprintf(stderr, "starlit-advert: %s\n", why->c_str());
        return 2;
    }
    if (options.screenshot && options.record && app::same_file(*options.screenshot, *options.record)) {
        std::fprintf(stderr, "starlit-advert: --screenshot and --record name the same file '%s': give each its own\n",
                     app::shown(*options.screenshot).c_str());
        return 2;
    }
    int refused = 2;
    auto files = app::open_files(options, refused);
    if (!files) return refused;
    std::string why_no_window;
    const bool in_terminal = options.display == app::DisplayChoice::Terminal ||
                             (options.display == app::DisplayChoice::Auto && !desktop_reachable(why_no_window));
    if (options.display == app::DisplayChoice::Auto && in_terminal && !in_console()) {
        std::fprintf(stderr,
                     "starlit-advert: no console is attached (standard input or output is not a console) and %s.\n"
                     "Run it in a console (--display terminal), or use --display none to record it\n"
                     "(--record FILE.gif) or take a screenshot without showing it.\n",
                     why_no_window.c_str());
        return 1;
    }

    const bool terminal = process::is_terminal(1);
    const bool positioned = terminal && in_terminal;
    const char* no_colour = std::getenv("NO_COLOR");
    std::FILE* text_out = options.record && outputs::is_standard_output(*options.record) ? nullptr : stdout;
    outputs::ConsoleOutput console(
        text_out, {positioned, terminal && options.display != app::DisplayChoice::None && !(no_colour && *no_colour)});

    std::unique_ptr<outputs::Output> shows = make_output(options, in_terminal);
    machine::Settings settings = app::advert_settings(shows.get(), options.fps, options.frames, options.seed);
    for (app::NamedFile& file : *files) settings.watchers.push_back(file.output.get());
    const app::NamedFile* recording = nullptr;
    for (const app::NamedFile& file : *files) {
        if (file.recording) recording = &file;
    }
    std::unique_ptr<outputs::ProgressOutput> progress;
    if (recording && !in_terminal && process::is_terminal(2)) {
        progress = std::make_unique<outputs::ProgressOutput>(stderr, *options.record, options.fps,
                                                             [r = recording->output.get()] { return r->bytes_so_far(); },
                                                             false);
        settings.watchers.push_back(progress.get());
    }
    outputs::TerminalKeys terminal_keys;
    if (options.display == app::DisplayChoice::None) settings.watchers.push_back(&terminal_keys);
    settings.watchers.push_back(&console);
    machine::boot(settings);
    process::on_end_signals(machine::request_end);

    const int status = app::finish_files(*files, app::run_advert({in_terminal, key_wait_for_report()}), progress.get());
    if (const auto* t = dynamic_cast<const outputs::TerminalOutput*>(shows.get()); t && !t->given_way().empty()) {
        tell("--terminal-graphics", t->given_way());
    }
    return status;
}

}  // namespace

// The command line in UTF-8, as on every other platform: the wide one, converted.
int main() {
    process::open_standard_descriptors();
    process::install_signals();
    take_console_output();
    int argc = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
        if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    ::LocalFree(wide);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    try {
        return run(argc, argv.data());
    } catch (...) {
        std::fflush(stdout);
        process::end_for(std::current_exception());
    }
}
