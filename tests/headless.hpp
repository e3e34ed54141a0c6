#pragma once
// A freshly booted machine for tests, benchmarks and the golden frames: it shows nothing, is not
// paced and reads a fixed time of day, and the advert's state is as at program load.
#include <optional>
#include <vector>

#include "advert/advert.hpp"
#include "machine/machine.hpp"
#include "outputs/none/null_output.hpp"

namespace starlit_test {

// Settings for a run shown by `shows` that is not paced, with the clock reading `clock`.
inline machine::Settings headless(outputs::Output* shows, float clock, std::vector<outputs::Output*> watchers = {},
                                  std::optional<long long> key_after_frame = {}) {
    machine::Settings settings;
    settings.shows = shows;
    settings.watchers = std::move(watchers);
    settings.frames_per_second = 0;
    settings.key_after_frame = key_after_frame;
    settings.fixed_clock = clock;
    return settings;
}

inline void boot_headless(float clock, std::vector<outputs::Output*> watchers = {},
                          std::optional<long long> key_after_frame = {}) {
    static outputs::NullOutput none;
    machine::boot(headless(&none, clock, std::move(watchers), key_after_frame));
    advert::reset_state();
}

}  // namespace starlit_test
