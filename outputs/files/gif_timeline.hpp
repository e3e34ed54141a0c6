#pragma once
// The GIF's timeline: which advert frames become which GIF frame, and for how long each shows.
#include <cstdint>
#include <optional>
#include <vector>

namespace outputs {

// GIF delays are whole centiseconds, and browsers slow anything under 2 cs down to 10 cs. So
// frames are merged until each GIF frame lasts at least 2 cs, and the rounding is carried from
// frame to frame so that the total stays exact: frame k starts at round(100 k / rate) cs.
std::int64_t centiseconds_at(std::int64_t frame, double frames_per_second);

// Given the advert frames [0, count) at `rate`, the GIF frames they become: the first advert
// frame each stands for (the one it shows) and its delay. A last piece shorter than 2 cs is
// added to the frame before it.
struct GifFrameSpan {
    std::int64_t first_frame;
    std::int64_t delay_cs;
    friend bool operator==(const GifFrameSpan&, const GifFrameSpan&) = default;
};
std::vector<GifFrameSpan> gif_frame_spans(std::int64_t count, double frames_per_second);

// The same rule one advert frame at a time, for a recorder that sees the frames as they come.
class GifTimeline {
public:
    explicit GifTimeline(double frames_per_second) : rate_(frames_per_second) {}

    // Advert frame `k` (0, 1, 2, ...) is shown. When it begins a new GIF frame, returns the span
    // of the one it ends.
    std::optional<GifFrameSpan> shown(std::int64_t k);

    // The run ended after `count` frames: the span of the last GIF frame, if any was begun. A last
    // piece shorter than 2 cs joins the GIF frame before it, when there is one.
    struct Last {
        GifFrameSpan span;
        bool joins_previous;
    };
    std::optional<Last> end(std::int64_t count, bool has_previous) const;

private:
    double rate_;
    std::int64_t first_ = 0;
    bool started_ = false;
};

}  // namespace outputs
