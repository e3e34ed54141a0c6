#pragma once
// The ranges of the options that both the command line and the web page's address take.

namespace app {

inline constexpr double max_fps = 100000.0;
inline constexpr long long max_frames = 1LL << 40;

}  // namespace app
