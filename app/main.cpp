// starlit-advert: reads the platform options, picks a presenter and runs the advert.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "advert/advert.hpp"
#include "app/options.hpp"
#include "screen/atomic_file.hpp"
#include "screen/failure.hpp"
#include "screen/gif_recorder.hpp"
#include "screen/platform.hpp"
#include "screen/png_image.hpp"
#include "screen/terminal_presenter.hpp"
#include "screen/text_console.hpp"
#include "screen/window_presenter.hpp"

namespace {

extern "C" void on_end_signal(int) { screen::request_end(); }

// SIGINT, SIGTERM, SIGHUP and SIGQUIT end the animation as a key does: the pause and the exit
// screen follow, and whatever holds the display or the terminal lets go of it.
// No SA_RESTART, so that a wait for a key is cut short too.
void install_end_signals() {
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(s, &action, nullptr);
}

// auto: the window when a display is reachable, else the terminal.
bool use_terminal(const app::Options& o) {
    return o.display == app::DisplayChoice::Terminal ||
           (o.display == app::DisplayChoice::Auto && !screen::window_display_reachable(nullptr));
}

std::unique_ptr<screen::Presenter> make_presenter(const app::Options& o, bool in_terminal) {
    if (o.display == app::DisplayChoice::None) return std::make_unique<screen::NullPresenter>();
    if (in_terminal) return std::make_unique<screen::TerminalPresenter>(o.terminal_graphics);
    return std::make_unique<screen::WindowPresenter>(screen::WindowOptions{o.scale, o.fullscreen});
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.exit_status) {
        std::fputs(parsed.output.c_str(), *parsed.exit_status == 0 ? stdout : stderr);
        return *parsed.exit_status;
    }
    const app::Options& options = parsed.options;
    // Files are checked before anything is shown, so that a wrong path fails at once.
    if (options.screenshot) {
        if (const auto why = screen::check_writable(*options.screenshot); !why.empty()) {
            std::fprintf(stderr, "starlit-advert: --screenshot: %s\n", why.c_str());
            return 2;
        }
    }
    std::unique_ptr<screen::GifRecorder> recorder;
    if (options.record) {
        auto why = screen::check_writable(*options.record);
        if (why.empty()) {
            recorder = std::make_unique<screen::GifRecorder>(*options.record, options.fps);
            why = recorder->error();
        }
        if (!why.empty()) {
            std::fprintf(stderr, "starlit-advert: --record: %s\n", why.c_str());
            return 2;
        }
    }

    install_end_signals();
    const bool terminal = ::isatty(STDOUT_FILENO);
    const char* no_colour = std::getenv("NO_COLOR");
    screen::set_text_console(stdout, {terminal, terminal && !(no_colour && *no_colour)});

    const bool in_terminal = use_terminal(options);
    auto presenter = make_presenter(options, in_terminal);
    screen::LastFrameKeeper last_frame;
    screen::PlatformSettings settings;
    settings.presenter = presenter.get();
    if (options.screenshot) settings.watchers.push_back(&last_frame);
    if (recorder) settings.watchers.push_back(recorder.get());
    settings.frames_per_second = options.fps;
    settings.key_after_frame = options.frames;
    if (options.seed) settings.fixed_clock = static_cast<screen::Number>(*options.seed);
    screen::configure_platform(settings);

    int status = 0;
    try {
        advert::main_program();
        // Program end: the text screen stays as the program left it.
        screen::present_text_screen(screen::display());
    } catch (const screen::Failure& failure) {
        // In the terminal the report goes to the normal screen, after the terminal is restored.
        if (in_terminal) screen::close_presenters();
        screen::report_failure(failure);
        status = 1;  // a failure is not reported as success
    }
    screen::close_presenters();

    if (options.screenshot && last_frame.has_frame()) {
        if (const auto why = screen::write_indexed_png(*options.screenshot, last_frame.last_frame()); !why.empty()) {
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
