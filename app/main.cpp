// starlit-advert: reads the options, sets up the machine with its outputs and runs the advert, the
// same on every platform; what the platform decides is asked of it (main_platform.hpp).
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "app/files.hpp"
#include "app/main_platform.hpp"
#include "app/options.hpp"
#include "app/run.hpp"
#include "app/values.hpp"
#include "machine/machine.hpp"
#include "outputs/files/file_output.hpp"
#include "outputs/none/null_output.hpp"
#include "outputs/progress/progress_output.hpp"
#include "outputs/terminal/capabilities.hpp"
#include "outputs/terminal/terminal_keys.hpp"
#include "outputs/terminal/terminal_output.hpp"
#include "outputs/text/console_output.hpp"
#include "process/process.hpp"
#include "process/terminal.hpp"

namespace {

using app::finish_files;
using app::NamedFile;
using app::open_files;
using app::same_file;
using app::tell;

// auto: the window when one can really be opened (a display server set but not answering is
// none), else the terminal. `why_no_window` says why auto found no window.
bool use_terminal(const app::Options& o, std::string& why_no_window) {
    return o.display == app::DisplayChoice::Terminal ||
           (o.display == app::DisplayChoice::Auto && !app::platform::window_reachable(why_no_window));
}

// The exit screen for a caller: at its places in the terminal's colours, code page 437 on a
// board terminal, plain ASCII lines when it takes no escape sequence; CR LF either way.
outputs::ConsoleStyle caller_style(const outputs::TerminalOutput& shows) {
    if (shows.plain()) return {false, false, outputs::Charset::Ascii, true};
    return {true, true, shows.board_screen() ? outputs::Charset::Cp437 : outputs::Charset::Utf8, true};
}

std::unique_ptr<outputs::Output> make_output(const app::Options& o, bool in_terminal, bool screensaver) {
    if (o.display == app::DisplayChoice::None && !screensaver) return std::make_unique<outputs::NullOutput>();
    if (in_terminal) return std::make_unique<outputs::TerminalOutput>(o.terminal_graphics);
    return app::platform::window_output(o);
}

// How the failure report waits for a key: on the open output, else on the terminal; not at all
// when there is no keyboard to press (a script). A signal ends the wait at once.
std::function<void()> key_wait_for_report() {
    if (!machine::outputs_open() && !process::is_terminal(0)) return {};
    return [] {
        if (!machine::wait_for_key_on_output()) outputs::wait_for_terminal_key(machine::end_requested);
    };
}

// The help is wrapped to the terminal's width, or to 80 columns when it goes elsewhere.
int help_width() {
    const auto size = process::terminal_extent(1);
    return size ? size->columns : 80;
}

// auto with neither a window nor a terminal: says what would work, before anything starts.
bool nothing_can_show(const app::Options& options, bool in_terminal, const std::string& why_no_window) {
    if (options.display != app::DisplayChoice::Auto || !in_terminal || (process::is_terminal(0) && process::is_terminal(1))) {
        return false;
    }
    std::fputs(("starlit-advert: " + app::platform::nothing_can_show(why_no_window)).c_str(), stderr);
    return true;
}

int run(const std::vector<std::string>& arguments) {
    const auto parsed = app::parse_options(arguments, help_width());
    if (parsed.exit_status) {
        std::fputs(parsed.output.c_str(), *parsed.exit_status == 0 ? stdout : stderr);
        return *parsed.exit_status;
    }
    const app::Options& options = parsed.options;
    if (const auto why = app::platform::refused(options)) {
        std::fprintf(stderr, "starlit-advert: %s\n", why->c_str());
        return 2;
    }
    std::string why_no_caller;
    const std::optional<outputs::Caller> caller = app::platform::caller_of(options, why_no_caller);
    if (!why_no_caller.empty()) {
        tell("--door", why_no_caller.substr(why_no_caller.find(": ") + 2));
        return 2;
    }
    // Two files under one name: one would replace the other, and both would be reported written.
    if (options.screenshot && options.record && same_file(*options.screenshot, *options.record)) {
        std::fprintf(stderr, "starlit-advert: --screenshot and --record name the same file '%s': give each its own\n",
                     app::shown_name(*options.screenshot).c_str());
        return 2;
    }
    int refused = 2;
    auto files = open_files(options, refused);
    if (!files) return refused;
    std::string why_no_window;
    const bool screensaver = app::platform::screensaver(options);
    const bool in_terminal = caller || (!screensaver && use_terminal(options, why_no_window));
    if (!caller && nothing_can_show(options, in_terminal, why_no_window)) return 1;

    // The exit screen at its places only where the advert was shown in the terminal; else plain
    // lines, and no escape sequence at all with --display none or where TERM says dumb.
    const bool terminal = process::is_terminal(1) && !outputs::cannot_move_cursor(std::getenv("TERM"));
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
        shows = make_output(options, in_terminal, screensaver);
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
    if (recording && !in_terminal && !screensaver && process::is_terminal(2)) {
        progress = std::make_unique<outputs::ProgressOutput>(stderr, *options.record, options.fps,
                                                             [r = recording->output.get()] { return r->bytes_so_far(); },
                                                             outputs::cannot_move_cursor(std::getenv("TERM")));
        settings.watchers.push_back(progress.get());
    }
    // The kiosk on the kernel's display has no keyboard of its own: the console's keys end it.
    outputs::TerminalKeys terminal_keys([none = options.display == app::DisplayChoice::None, s = shows.get()] {
        return none || s->keys_from_terminal();
    });
    if (!screensaver && !caller && !in_terminal) settings.watchers.push_back(&terminal_keys);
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
    if (options.telnet) outputs::hang_up(1);
    return status;
}

}  // namespace

// Running out of memory, threads or file size ends the program with one line and status 1, never
// an abort; the outputs and files were let go on the way here.
int main(int argc, char** argv) {
    process::open_standard_descriptors();
    process::install_signals();
    app::platform::set_up();
    try {
        return run(app::platform::arguments(argc, argv));
    } catch (...) {
        std::fflush(stdout);
        process::end_for(std::current_exception());
    }
}
