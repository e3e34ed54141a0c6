#pragma once
// A machine for benchmarks: nothing shown, no pacing, a fixed time of day.
#include "advert/advert.hpp"
#include "headless.hpp"

namespace bench {

// Started up and `frames` frames into the advert.
inline void boot(int frames = 0) {
    starlit_test::boot_headless(1234.5f);
    advert::start_up();
    for (int i = 0; i < frames; ++i) advert::run_frame();
}

}  // namespace bench
