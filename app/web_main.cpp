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
void turn_in_browser(Clock::time_point until) {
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

// Asked for less motion, the page shows one frame still from the start: the machine runs
// unpaced up to it (the frames before are not shown), and once the page plays the advert its
// frames are paced here, at the address's rate, on a schedule that starts then.
struct PagePacing {
    bool own = false;
    machine::Pacer pacer;
};
PagePacing page_pacing;

void sleep_in_browser(Clock::time_point until) {
    if (page_pacing.own && until == machine::Pacer::due_at_once && outputs::page_plays()) {
        page_pacing.pacer.wait([] { return machine::end_requested() || outputs::page_key_waiting(); });
        return;
    }
    turn_in_browser(until);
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
    if (outputs::page_shows_still_first()) {
        page_pacing = {true, machine::Pacer(settings.frames_per_second, turn_in_browser)};
        settings.frames_per_second = 0;
    }
    machine::boot(settings);

    // The report goes to the page's text screen, which the graphics screen gives way to.
    const int status = app::run_advert({true, [&page] { page.wait_for_key(machine::end_requested); }});
    outputs::page_program_ended();
    return status;
}
