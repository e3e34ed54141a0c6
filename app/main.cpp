// starlit-advert: reads the options, sets up the machine with its outputs and runs the advert.
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "advert/advert.hpp"
#include "app/options.hpp"
#include "machine/machine.hpp"
#include "outputs/files/recorder.hpp"
#include "outputs/files/screenshot.hpp"
#include "outputs/none/null_output.hpp"
#include "outputs/terminal/terminal_output.hpp"
#include "outputs/text/console_output.hpp"
#include "outputs/window/window_output.hpp"
#include "process/process.hpp"
#include "services/failure.hpp"

namespace {

// auto: the window when one can really be opened (a display set but not answering is none),
// else the terminal. `why_no_window` says why auto found no window.
bool use_terminal(const app::Options& o, std::string& why_no_window) {
    return o.display == app::DisplayChoice::Terminal ||
           (o.display == app::DisplayChoice::Auto && !outputs::window_display_reachable(&why_no_window));
}

std::unique_ptr<outputs::Output> make_output(const app::Options& o, bool in_terminal) {
    if (o.display == app::DisplayChoice::None) return std::make_unique<outputs::NullOutput>();
    if (in_terminal) return std::make_unique<outputs::TerminalOutput>(o.terminal_graphics);
    return std::make_unique<outputs::WindowOutput>(outputs::WindowOptions{o.scale, o.fullscreen});
}

// How the failure report waits for a key: after a short pause that lets the keyboard settle, on
// the open output, else on the terminal; not at all when there is no keyboard to press (a
// script). A signal ends the pause and the wait at once.
std::function<void()> key_wait_for_report() {
    if (!machine::outputs_open() && !::isatty(STDIN_FILENO)) return {};
    return [] {
        for (int i = 0; i < 15 && !machine::end_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!machine::wait_for_key_on_output()) outputs::wait_for_terminal_key(machine::end_requested);
    };
}

// Whether standard output is the file at `path` (`--record /dev/stdout`): then the text screen
// is not written there, into the recording.
bool standard_output_is(const std::string& path) {
    struct stat out {}, target {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(path.c_str(), &target) == 0 && out.st_dev == target.st_dev &&
           out.st_ino == target.st_ino;
}

// The help is wrapped to the terminal's width, or to 80 columns when it goes elsewhere.
int help_width() {
    winsize size{};
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// The files the options name, opened before anything is shown, so that a name that cannot be
// written fails at once (status 2).
struct Files {
    std::unique_ptr<outputs::ScreenshotOutput> screenshot;
    std::unique_ptr<outputs::Recorder> recorder;
};

// `refused` is the status to end with when a file cannot be opened: 2 for its name, 1 when what
// writes it cannot start.
std::optional<Files> open_files(const app::Options& options, int& refused) {
    Files files;
    if (options.screenshot) {
        files.screenshot = std::make_unique<outputs::ScreenshotOutput>(*options.screenshot);
        if (const auto& why = files.screenshot->error(); !why.empty()) {
            std::fprintf(stderr, "starlit-advert: --screenshot: %s\n", why.c_str());
            return std::nullopt;
        }
    }
    if (options.record) {
        const auto format = outputs::record_format(*options.record).value_or(outputs::RecordFormat::Gif);
        files.recorder = outputs::make_recorder(*options.record, format,
                                                outputs::record_size(format, options.record_scale, options.record_exact),
                                                options.fps);
        if (const auto& why = files.recorder->error(); !why.empty()) {
            std::fprintf(stderr, "starlit-advert: --record: %s\n", why.c_str());
            refused = files.recorder->name_refused() ? 2 : 1;
            return std::nullopt;
        }
    }
    return files;
}

// Commits the files; one that cannot be finished turns a run that went well into status 1.
int finish_files(Files& files, int status) {
    if (files.screenshot) {
        if (const auto why = files.screenshot->finish(); !why.empty()) {
            std::fprintf(stderr, "starlit-advert: --screenshot: %s\n", why.c_str());
            if (status == 0) status = 1;
        }
    }
    if (files.recorder) {
        if (const auto why = files.recorder->finish(); !why.empty()) {
            std::fprintf(stderr, "starlit-advert: --record: %s\n", why.c_str());
            if (status == 0) status = 1;
        }
    }
    return status;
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

// Runs the advert on the booted machine: 0 when it ends, 1 after a failure report.
int run_advert(bool in_terminal) {
    int status = 0;
    try {
        advert::main_program();
        // Program end: the text screen stays as the program left it.
        machine::show_text_screen();
    } catch (const services::Failure& failure) {
        // In the terminal the report goes to the normal screen, after the terminal is restored.
        if (in_terminal) machine::close_outputs();
        services::report_failure(failure, key_wait_for_report());
        status = 1;  // a failure is not reported as success
    }
    machine::close_outputs();
    return status;
}

}  // namespace

int run(int argc, char** argv) {
    const auto parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc), help_width());
    if (parsed.exit_status) {
        std::fputs(parsed.output.c_str(), *parsed.exit_status == 0 ? stdout : stderr);
        return *parsed.exit_status;
    }
    const app::Options& options = parsed.options;
    int refused = 2;
    auto files = open_files(options, refused);
    if (!files) return refused;
    std::string why_no_window;
    const bool in_terminal = use_terminal(options, why_no_window);
    if (nothing_can_show(options, in_terminal, why_no_window)) return 1;

    const bool terminal = ::isatty(STDOUT_FILENO);
    const char* no_colour = std::getenv("NO_COLOR");
    // A recording into standard output gets no text screen in it: the console then shows nothing.
    std::FILE* text_out = options.record && !terminal && standard_output_is(*options.record) ? nullptr : stdout;
    outputs::ConsoleOutput console(text_out, {terminal, terminal && !(no_colour && *no_colour)});

    auto shows = make_output(options, in_terminal);
    machine::Settings settings;
    settings.shows = shows.get();
    if (files->screenshot) settings.watchers.push_back(files->screenshot.get());
    if (files->recorder) settings.watchers.push_back(files->recorder.get());
    settings.watchers.push_back(&console);
    settings.frames_per_second = options.fps;
    settings.key_after_frame = options.frames;
    if (options.seed) settings.fixed_clock = static_cast<float>(*options.seed);
    machine::boot(settings);
    process::on_end_signals(machine::request_end);

    return finish_files(*files, run_advert(in_terminal));
}

// Running out of memory, threads or file size ends the program with one line and status 1, never
// an abort; the outputs and files were let go on the way here.
int main(int argc, char** argv) {
    process::open_standard_descriptors();
    process::install_signals();
    try {
        return run(argc, argv);
    } catch (...) {
        process::clean_up();
        std::fprintf(stderr, "starlit-advert: %s\n", process::why_it_ended(std::current_exception()).c_str());
        return 1;
    }
}
