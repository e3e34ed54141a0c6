#pragma once
// A machine for benchmarks: nothing shown, no pacing, a fixed time of day.
#include <vector>

#include "advert/advert.hpp"
#include "screen/platform.hpp"
#include "screen/text_console.hpp"

namespace bench {

inline void configure(std::vector<screen::Presenter*> watchers = {}, std::optional<long long> key_after_frame = {}) {
    static screen::NullPresenter none;
    screen::set_text_console(nullptr, {});
    screen::configure_platform(screen::headless_settings(&none, 1234.5f, std::move(watchers), key_after_frame));
    advert::reset_state();
}

// Started up and `frames` frames into the advert.
inline void boot(int frames = 0) {
    configure();
    advert::start_up();
    for (int i = 0; i < frames; ++i) advert::run_frame();
}

}  // namespace bench
