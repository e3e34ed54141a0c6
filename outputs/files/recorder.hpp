#pragma once
// Recordings: the animation as a GIF, an MP4 (H.264) or a WebM (VP9) file alongside whatever
// output shows it. Every recording is timed by the advert's own frames, not the wall clock, and
// appears under its name only when complete.
#include "outputs/files/file_output.hpp"
#include "outputs/fit.hpp"

namespace outputs {

// The frames a second a recording is timed by: the advert's, or the refresh rate when unpaced.
inline double recording_rate(double frames_per_second) {
    return frames_per_second > 0 ? frames_per_second : display::refresh_rate;
}

// Which screen pixel each pixel of a recording of `size` shows: the window's nearest-neighbour
// rule, so at 640x480 each pixel is two wide and the rows are repeated 3, 2, 3, 2, 2 times.
struct Enlargement : PixelMap {
    explicit Enlargement(RecordSize s) : PixelMap(s.width, s.height), size(s) {}
    RecordSize size;
};

}  // namespace outputs
