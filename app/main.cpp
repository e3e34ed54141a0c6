// starlit-advert: reads the options, sets up the machine with its outputs and runs the advert.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "advert/advert.hpp"
#include "app/options.hpp"
#include "machine/machine.hpp"
#include "machine/signals.hpp"
#include "outputs/files/atomic_file.hpp"
#include "outputs/files/gif_recorder.hpp"
#include "outputs/files/screenshot.hpp"
#include "outputs/none/null_output.hpp"
#include "outputs/terminal/terminal_output.hpp"
#include "outputs/text/console_output.hpp"
#include "outputs/window/window_output.hpp"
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

// How the failure report waits for a key: on the open output, else on the terminal; not at all
// when there is no keyboard to press (a script).
std::function<void()> key_wait_for_report() {
    if (!machine::outputs_open() && !::isatty(STDIN_FILENO)) return {};
    return [] {
        if (!machine::wait_for_key_on_output()) outputs::wait_for_terminal_key(machine::end_requested);
    };
}

// The help is wrapped to the terminal's width, or to 80 columns when it goes elsewhere.
int help_width() {
    winsize size{};
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc), help_width());
    if (parsed.exit_status) {
        std::fputs(parsed.output.c_str(), *parsed.exit_status == 0 ? stdout : stderr);
        return *parsed.exit_status;
    }
    const app::Options& options = parsed.options;
    // Files are checked before anything is shown, so that a wrong path fails at once.
    std::unique_ptr<outputs::ScreenshotOutput> screenshot;
    if (options.screenshot) {
        if (const auto why = outputs::check_writable(*options.screenshot); !why.empty()) {
            std::fprintf(stderr, "starlit-advert: --screenshot: %s\n", why.c_str());
            return 2;
        }
        screenshot = std::make_unique<outputs::ScreenshotOutput>(*options.screenshot);
    }
    std::unique_ptr<outputs::GifRecorder> recorder;
    if (options.record) {
        auto why = outputs::check_writable(*options.record);
        if (why.empty()) {
            recorder = std::make_unique<outputs::GifRecorder>(*options.record, options.fps);
            why = recorder->error();
        }
        if (!why.empty()) {
            std::fprintf(stderr, "starlit-advert: --record: %s\n", why.c_str());
            return 2;
        }
    }

    // auto with neither a window nor a terminal: say what would work, before anything starts.
    std::string why_no_window;
    const bool in_terminal = use_terminal(options, why_no_window);
    if (options.display == app::DisplayChoice::Auto && in_terminal &&
        !(::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO))) {
        std::fprintf(stderr,
                     "starlit-advert: no terminal is attached (standard input or output is not a terminal) and %s.\n"
                     "Run it inside a terminal (--display terminal) or on a desktop (--display window), or use\n"
                     "--display none to record it (--record FILE.gif) or take a screenshot without showing it.\n",
                     why_no_window.c_str());
        return 1;
    }

    machine::install_end_signals();
    const bool terminal = ::isatty(STDOUT_FILENO);
    const char* no_colour = std::getenv("NO_COLOR");
    outputs::ConsoleOutput console(stdout, {terminal, terminal && !(no_colour && *no_colour)});

    auto shows = make_output(options, in_terminal);
    machine::Settings settings;
    settings.shows = shows.get();
    if (screenshot) settings.watchers.push_back(screenshot.get());
    if (recorder) settings.watchers.push_back(recorder.get());
    settings.watchers.push_back(&console);
    settings.frames_per_second = options.fps;
    settings.key_after_frame = options.frames;
    if (options.seed) settings.fixed_clock = static_cast<float>(*options.seed);
    machine::boot(settings);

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

    if (screenshot) {
        if (const auto why = screenshot->finish(); !why.empty()) {
            std::fprintf(stderr, "starlit-advert: --screenshot: %s\n", why.c_str());
            if (status == 0) status = 1;
        }
    }
    if (recorder) {
        if (const auto why = recorder->finish(); !why.empty()) {
            std::fprintf(stderr, "starlit-advert: --record: %s\n", why.c_str());
            if (status == 0) status = 1;
        }
    }
    return status;
}
