#pragma once
// The run of the advert that both entry points share (the program and the web page): on a
// booted machine, the advert to its end and the text screen it leaves, or the failure report.
#include <functional>

namespace app {

struct RunReport {
    // Whether the output that shows the advert gives way before the report: a terminal's normal
    // screen, the page's text screen.
    bool close_outputs_first = true;
    // How the report waits for a key (empty: it does not).
    std::function<void()> wait_for_key;
};

// 0 when the advert ends, 1 after a failure report. The outputs are closed in either case.
int run_advert(const RunReport& report);

}  // namespace app
