// starlit-advert: reads the options, sets up the machine with its outputs and runs the advert.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <variant>

#include "app/files.hpp"
#include "app/options.hpp"
#include "app/run.hpp"
#include "app/values.hpp"
#include "machine/machine.hpp"
#include "outputs/files/file_output.hpp"
#include "outputs/none/null_output.hpp"
#include "outputs/terminal/capabilities.hpp"
#include "outputs/terminal/drop_file.hpp"
#include "outputs/progress/progress_output.hpp"
#include "outputs/terminal/terminal_keys.hpp"
#include "outputs/terminal/terminal_output.hpp"
#include "outputs/text/console_output.hpp"
#include "outputs/window/window_loader.hpp"
#include "process/process.hpp"
#include "process/terminal.hpp"
#include "process/writer.hpp"

namespace {

using app::finish_files;
using app::NamedFile;
using app::open_files;
using app::same_file;
using app::tell;

// The window a screensaver gives its hack: --window-id, else XSCREENSAVER_WINDOW, else the root
// window with --root; nothing when the advert is not a screensaver's.
std::optional<outputs::SaverWindow> saver_window(const app::Options& o) {
    if (o.window_id) return outputs::SaverWindow{false, *o.window_id};
    const char* given = std::getenv("XSCREENSAVER_WINDOW");
    if (given && *given) {
        if (const auto id = app::window_id_number(given)) return outputs::SaverWindow{false, *id};
    }
    if (o.root) return outputs::SaverWindow{true, 0};
    return std::nullopt;
}

// auto: the window when one can really be opened (a Wayland compositor or an X server set but
// not answering is none), else the terminal; asked without loading the window system here.
// `why_no_window` says why auto found no window.
bool use_terminal(const app::Options& o, std::string& why_no_window) {
    return o.display == app::DisplayChoice::Terminal ||
           (o.display == app::DisplayChoice::Auto && !outputs::display_reachable(&why_no_window));
}

// The caller the advert is shown to, with --telnet or --door, on standard input and output (a
// door's socket is made both), or nothing; `why` says why a door's drop file names none.
std::optional<outputs::Caller> caller_of(const app::Options& o, std::string& why) {
    outputs::Caller caller;
    if (o.telnet) {
        caller.telnet = caller.greet = true;
        return caller;
    }
    if (!o.door) return std::nullopt;
    auto read = outputs::read_drop_file(*o.door);
    if (const std::string* refused = std::get_if<std::string>(&read)) {
        why = "--door '" + app::shown(*o.door) + "': " + *refused;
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

// The exit screen for a caller: at its places in the terminal's colours, code page 437 on a
// board terminal, plain ASCII lines when it takes no escape sequence; CR LF either way.
outputs::ConsoleStyle caller_style(const outputs::TerminalOutput& shows) {
    if (shows.plain()) return {false, false, outputs::Charset::Ascii, true};
    return {true, true, shows.board_screen() ? outputs::Charset::Cp437 : outputs::Charset::Utf8, true};
}

// The window and the screensaver come from the window system's module, loaded only for them.
std::unique_ptr<outputs::Output> make_output(const app::Options& o, bool in_terminal) {
    if (const auto saver = saver_window(o)) return outputs::load_screensaver_output(*saver);
    if (o.display == app::DisplayChoice::None) return std::make_unique<outputs::NullOutput>();
    if (in_terminal) return std::make_unique<outputs::TerminalOutput>(o.terminal_graphics);
    return outputs::load_window_output(outputs::WindowOptions{o.scale, o.fullscreen});
}

// How the failure report waits for a key: on the open output, else on the terminal; not at all
// when there is no keyboard to press (a script). A signal ends the wait at once.
std::function<void()> key_wait_for_report() {
    if (!machine::outputs_open() && !::isatty(STDIN_FILENO)) return {};
    return [] {
        if (!machine::wait_for_key_on_output()) outputs::wait_for_terminal_key(machine::end_requested);
    };
}

// The help is wrapped to the terminal's width, or to 80 columns when it goes elsewhere.
int help_width() {
    const auto size = process::terminal_extent(STDOUT_FILENO);
    return size ? size->columns : 80;
}

// auto with neither a window nor a terminal: says what would work, before anything starts.
bool nothing_can_show(const app::Options& options, bool in_terminal, const std::string& why_no_window) {
    if (options.display != app::DisplayChoice::Auto || !in_terminal || (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO))) {
        return false;
    }
    std::fprintf(stderr,
                 "starlit-advert: no terminal is attached (standard input or output is not a terminal) and %s.\n"
                 "Run it inside a terminal (--display terminal) or on a desktop (--display window), or use\n"
                 "--display none to record it (--record FILE.gif) or take a screenshot without showing it.\n",
                 why_no_window.c_str());
    return true;
}

}  // namespace

int run(int argc, char** argv) {
    const auto parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc), help_width());
    if (parsed.exit_status) {
        std::fputs(parsed.output.c_str(), *parsed.exit_status == 0 ? stdout : stderr);
        return *parsed.exit_status;
    }
    const app::Options& options = parsed.options;
    std::string why_no_caller;
    const std::optional<outputs::Caller> caller = caller_of(options, why_no_caller);
    if (!why_no_caller.empty()) {
        tell("--door", why_no_caller.substr(why_no_caller.find(": ") + 2));
        return 2;
    }
    // Two files under one name: one would replace the other, and both would be reported written.
    if (options.screenshot && options.record && same_file(*options.screenshot, *options.record)) {
        std::fprintf(stderr, "starlit-advert: --screenshot and --record name the same file '%s': give each its own\n",
                     app::shown(*options.screenshot).c_str());
        return 2;
    }
    int refused = 2;
    auto files = open_files(options, refused);
    if (!files) return refused;
    std::string why_no_window;
    const bool screensaver = saver_window(options).has_value();
    const bool in_terminal = caller || (!screensaver && use_terminal(options, why_no_window));
    if (!caller && nothing_can_show(options, in_terminal, why_no_window)) return 1;

    // The exit screen at its places only where the advert was shown in the terminal; else plain
    // lines, and no escape sequence at all with --display none or where TERM says dumb.
    const bool terminal = ::isatty(STDOUT_FILENO) && !outputs::cannot_move_cursor(std::getenv("TERM"));
    const bool positioned = terminal && in_terminal && !screensaver;
    const char* no_colour = std::getenv("NO_COLOR");
    // A recording into standard output gets no text screen in it: the console then shows nothing.
    // A screensaver's hack prints nothing.
    std::FILE* text_out =
        screensaver || (options.record && outputs::is_standard_output(*options.record)) ? nullptr : stdout;
    outputs::ConsoleOutput console(
        text_out, {positioned, terminal && options.display != app::DisplayChoice::None && !(no_colour && *no_colour)});

    std::unique_ptr<outputs::Output> shows;
    if (caller) {
        auto to_caller = std::make_unique<outputs::TerminalOutput>(options.terminal_graphics, caller);
        console.follow([t = to_caller.get()] { return caller_style(*t); });
        shows = std::move(to_caller);
    } else {
        shows = make_output(options, in_terminal);
    }
    machine::Settings settings = app::advert_settings(shows.get(), options.fps, options.frames, options.seed);
    for (NamedFile& file : *files) settings.watchers.push_back(file.output.get());
    // Recording, not shown in the terminal: a progress line there, as media tools show; with
    // --display none, a key pressed in the terminal ends it as a key ends the advert.
    const NamedFile* recording = nullptr;
    for (const NamedFile& file : *files) {
        if (file.recording) recording = &file;
    }
    std::unique_ptr<outputs::ProgressOutput> progress;
    if (recording && !in_terminal && !screensaver && ::isatty(STDERR_FILENO)) {
        progress = std::make_unique<outputs::ProgressOutput>(stderr, *options.record, options.fps,
                                                             [r = recording->output.get()] { return r->bytes_so_far(); },
                                                             outputs::cannot_move_cursor(std::getenv("TERM")));
        settings.watchers.push_back(progress.get());
    }
    outputs::TerminalKeys terminal_keys;
    if (options.display == app::DisplayChoice::None && !screensaver) settings.watchers.push_back(&terminal_keys);
    settings.watchers.push_back(&console);
    machine::boot(settings);
    // After the boot, which forgets earlier end requests: from here on a signal ends the advert.
    process::on_end_signals(machine::request_end);

    // In the terminal the report goes to the normal screen, after the terminal is restored.
    const int status = finish_files(*files, app::run_advert({in_terminal, key_wait_for_report()}), progress.get());
    // A drawing asked for that the terminal could not show: said once it is put back, below the exit screen.
    if (const auto* t = dynamic_cast<const outputs::TerminalOutput*>(shows.get()); t && !t->given_way().empty()) {
        tell("--terminal-graphics", t->given_way());
    }
    if (options.telnet) outputs::hang_up(STDOUT_FILENO);
    return status;
}

// Running out of memory, threads or file size ends the program with one line and status 1, never
// an abort; the outputs and files were let go on the way here.
int main(int argc, char** argv) {
    process::open_standard_descriptors();
    process::install_signals();
    try {
        return run(argc, argv);
    } catch (...) {
        std::fflush(stdout);
        process::end_for(std::current_exception());
    }
}
