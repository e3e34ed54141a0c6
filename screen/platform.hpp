#pragma once
// How the services meet the machine: which presenters show the display, how fast frames go,
// and the keys and clock readings that options put in place of the user's.
#include <optional>
#include <vector>

#include "screen/number.hpp"
#include "screen/presenter.hpp"

namespace screen {

struct PlatformSettings {
    // The presenter that shows graphics and takes keys, then those that only watch (recorders).
    Presenter* presenter = nullptr;
    std::vector<Presenter*> watchers;
    // Frames per second that Keyboard::poll holds the loop to; 0 runs unpaced.
    double frames_per_second = 70.0;
    // When set, a key is pressed after this frame has been shown.
    std::optional<long long> key_after_frame;
    // When set, the time of day the clock reports.
    std::optional<Number> fixed_clock;
};

// Settings for a run that shows nothing and is not paced, with the clock reading `clock`: for
// tests, benchmarks and the golden frames.
PlatformSettings headless_settings(Presenter* presenter, Number clock, std::vector<Presenter*> watchers = {},
                                   std::optional<long long> key_after_frame = {});

// Puts settings in force and empties the display model, the keyboard buffer and the frame count:
// the state of a machine that has just booted.
void configure_platform(PlatformSettings settings);

KeyBuffer& keyboard_buffer();

// The number of frames Keyboard::poll has shown since the platform was configured.
long long frames_shown();

// Safe to call from a signal handler: the next poll finds a key, as if one had been pressed.
void request_end();

// For the services: called when the display enters and leaves the graphics mode.
void open_presenters();   // fails with "Illegal function call" when graphics cannot be shown
void close_presenters();  // does nothing when none is open
bool presenters_open();

// For Clock: the reading that replaces the time of day, if any.
std::optional<Number> fixed_clock_reading();

// For the failure report: waits for a key on an open presenter; false when there is none.
bool wait_for_key_on_presenter();

}  // namespace screen
