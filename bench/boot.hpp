#pragma once
// A machine for benchmarks: nothing shown, no pacing, a fixed time of day.
#include <vector>

#include "advert/advert.hpp"
#include "screen/platform.hpp"
#include "screen/text_console.hpp"

namespace bench {

inline void configure(std::vector<screen::Presenter*> watchers = {}, std::optional<long long> key_after_frame = {}) {
    static screen::NullPresenter none;
    screen::PlatformSettings settings;
    settings.presenter = &none;
    settings.watchers = std::move(watchers);
    settings.frames_per_second = 0;
    settings.fixed_clock = 1234.5f;
    settings.key_after_frame = key_after_frame;
    screen::set_text_console(nullptr, {});
    screen::configure_platform(settings);
    advert::reset_state();
}

// Started up and `frames` frames into the advert.
inline void boot(int frames = 0) {
    configure();
    advert::start_up();
    for (int i = 0; i < frames; ++i) advert::run_frame();
}

}  // namespace bench
