// starlit-advert in a web page: reads the options from the page's address, sets up the machine
// with the page as its output and runs the advert. The advert's loop never returns to the
// browser; each sleep of the machine hands the browser its turn instead (Asyncify unwinds the
// program to the browser and resumes it where it slept).
#include <emscripten.h>
#include <emscripten/console.h>

#include <chrono>

#include "app/run.hpp"
#include "app/web_options.hpp"
#include "machine/machine.hpp"
#include "outputs/web/web_output.hpp"

namespace {

using Clock = machine::Pacer::Clock;

// The browser shows frames and delivers keys only while the program sleeps: it gets its turn at
// every sleep, and when the frame is due already (a loop running late, or unpaced), at least
// once a sixtieth of a second.
void sleep_in_browser(Clock::time_point until) {
    static Clock::time_point last_turn = Clock::now();
    const auto now = Clock::now();
    if (until <= now) {
        if (now - last_turn < std::chrono::microseconds(16667)) return;
        emscripten_sleep(0);
    } else {
        // Whole milliseconds, rounded up: a frame is never shown before it is due.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        emscripten_sleep(static_cast<unsigned>(ms));
    }
    last_turn = Clock::now();
}

}  // namespace

int main() {
    const app::WebOptions options = app::web_options(outputs::page_query());
    if (const std::string message = app::ignored_message(options); !message.empty()) {
        emscripten_console_warn(message.c_str());
    }

    outputs::WebOutput page;
    machine::Settings settings = app::advert_settings(&page, options.fps, options.frames, options.seed);
    settings.sleep = sleep_in_browser;
    machine::boot(settings);

    // The report goes to the page's text screen, which the graphics screen gives way to.
    const int status = app::run_advert({true, [&page] { page.wait_for_key(machine::end_requested); }});
    outputs::page_program_ended();
    return status;
}
