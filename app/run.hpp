#pragma once
// The run of the advert that both entry points share (the program and the web page): on a
// booted machine, the advert to its end and the text screen it leaves, or the failure report.
#include <functional>
#include <optional>

#include "machine/machine.hpp"

namespace app {

struct RunReport {
    // Whether the output that shows the advert gives way before the report: a terminal's normal
    // screen, the page's text screen.
    bool close_outputs_first = true;
    // How the report waits for a key (empty: it does not), after a moment that lets the keyboard
    // settle (the key that caused the failure is not taken for the answer).
    std::function<void()> wait_for_key;
};

// The machine's settings for the options both entry points take: the output that shows, the
// frames a second, the frame after which a key is pressed, the seed in place of the time of day.
machine::Settings advert_settings(outputs::Output* shows, double fps, std::optional<long long> key_after_frame,
                                  std::optional<double> seed);

// 0 when the advert ends, 1 after a failure report. The outputs are closed in either case.
int run_advert(const RunReport& report);

}  // namespace app
