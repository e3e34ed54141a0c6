#pragma once
// The ranges of the options that both the command line and the web page's address take.
#include <chrono>
#include <cmath>
#include <limits>

namespace app {

// The slowest pace is a frame every 31.7 years: its interval, and the schedule's offsets from now,
// stay well within what the monotonic clock can hold.
inline constexpr double slowest_fps = 1e-9;
inline constexpr double max_fps = 100000.0;
static_assert(std::chrono::duration<double>(std::chrono::steady_clock::duration::max()).count() > 4 / slowest_fps);

// A rate is 0 (unpaced) or within the range; written so that NaN is refused too.
inline constexpr bool fps_allowed(double fps) { return fps == 0 || (fps >= slowest_fps && fps <= max_fps); }

inline constexpr long long max_frames = 1LL << 40;

// The seed stands for the time of day, which the advert keeps in single precision; written so
// that NaN is refused too.
inline bool seed_allowed(double seed) { return std::fabs(seed) <= std::numeric_limits<float>::max(); }

}  // namespace app
