#include "app/run.hpp"

#include <unistd.h>

#include <chrono>

#include "advert/advert.hpp"
#include "machine/machine.hpp"
#include "process/writer.hpp"
#include "services/failure.hpp"

namespace app {
namespace {

// How long the keyboard is left to settle before the failure report waits for a key.
constexpr std::chrono::milliseconds settle{300};

}  // namespace

machine::Settings advert_settings(outputs::Output* shows, double fps, std::optional<long long> key_after_frame,
                                  std::optional<double> seed) {
    machine::Settings settings;
    settings.shows = shows;
    settings.frames_per_second = fps;
    settings.key_after_frame = key_after_frame;
    if (seed) settings.fixed_clock = static_cast<float>(*seed);
    return settings;
}

int run_advert(const RunReport& report) {
    int status = 0;
    try {
        advert::main_program();
        // Program end: the text screen stays as the program left it.
        machine::show_text_screen();
    } catch (const services::Failure& failure) {
        if (report.close_outputs_first) machine::close_outputs();
        // Why no output could show the graphics screen, before the report of what that stopped.
        if (const std::string& why = machine::why_outputs_did_not_open(); !why.empty()) {
            const std::string line = "starlit-advert: " + why + "\n";
            process::write_to_reader(STDERR_FILENO, line.data(), line.size(), process::for_a_message);
        }
        std::function<void()> wait;
        if (report.wait_for_key) wait = [&report] {
            machine::pause(settle);
            report.wait_for_key();
        };
        services::report_failure(failure, wait);
        status = 1;  // a failure is not reported as success
    }
    machine::close_outputs();
    return status;
}

}  // namespace app
