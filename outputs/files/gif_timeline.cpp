/*
 * Cuts a run of advert frames into GIF frames with whole-centisecond delays. Each delay is the
 * difference of two start times, both rounded from frame 0, so rounding errors do not add up. A
 * GifTimeline needs shown() for the frames in order, then end() with their count; gif_frame_spans
 * drives it that way over a whole range.
 */
#include "outputs/files/gif_timeline.hpp"

#include <algorithm>
#include <cmath>

namespace outputs {

std::int64_t centiseconds_at(std::int64_t frame, double frames_per_second) {
    const double whole = std::floor(frames_per_second);
    if (whole == frames_per_second && whole >= 1) {
        // Exact in integers for whole rates: floor(100 k / rate + 1/2).
        const auto rate = static_cast<std::int64_t>(whole);
        // At 70 frames a second, frame 1 starts at 270 / 140 = 1 and frame 2 at 470 / 140 = 3, so
        // frame 1 merges into a first span of 3 cs.
        return (200 * frame + rate) / (2 * rate);
    }
    return static_cast<std::int64_t>(std::floor(100.0 * static_cast<double>(frame) / frames_per_second + 0.5));
}

std::optional<GifFrameSpan> GifTimeline::shown(std::int64_t k) {
    if (!started_) {
        started_ = true;
        first_ = k;
        return std::nullopt;
    }
    const std::int64_t delay = centiseconds_at(k, rate_) - centiseconds_at(first_, rate_);
    if (delay < 2) return std::nullopt;  // this frame is merged into the GIF frame being gathered
    const GifFrameSpan done{first_, delay};
    first_ = k;
    return done;
}

std::optional<GifTimeline::Last> GifTimeline::end(std::int64_t count, bool has_previous) const {
    if (!started_) return std::nullopt;
    const std::int64_t rest = centiseconds_at(count, rate_) - centiseconds_at(first_, rate_);
    const bool joins = rest < 2 && has_previous;
    // With nothing to join, a rest of 0 (one frame at 300 a second) is raised to 1.
    return Last{{first_, joins ? rest : std::max<std::int64_t>(rest, 1)}, joins};
}

std::vector<GifFrameSpan> gif_frame_spans(std::int64_t count, double rate) {
    std::vector<GifFrameSpan> spans;
    GifTimeline timeline(rate);
    for (std::int64_t k = 0; k < count; ++k) {
        if (const auto done = timeline.shown(k)) spans.push_back(*done);
    }
    if (const auto last = timeline.end(count, !spans.empty())) {
        if (last->joins_previous) {
            spans.back().delay_cs += last->span.delay_cs;
        } else {
            spans.push_back(last->span);
        }
    }
    return spans;
}

}  // namespace outputs
