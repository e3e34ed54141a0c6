/*
 * Chooses a recording's pixel size and builds the recorder for its format, the GIF one directly
 * and video through load_video_recorder.
 */
#include "outputs/files/recorder.hpp"

#include "outputs/files/gif_recorder.hpp"
#include "outputs/files/video_recorder.hpp"
#include "outputs/fit.hpp"

namespace outputs {

using display::screen_height;
using display::screen_width;

RecordSize record_size(RecordFormat format, std::optional<int> scale, bool exact) {
    if (exact) return {screen_width, screen_height};
    const int n = scale.value_or(format == RecordFormat::Gif ? 2 : 3);
    // With no scale given, a GIF is 640x480 and a video 960x720, both 4:3.
    return {320 * n, 240 * n};
}

std::unique_ptr<Recorder> make_recorder(const std::string& path, RecordFormat format, RecordSize size,
                                        double frames_per_second, bool shown_live) {
    const double rate = frames_per_second > 0 ? frames_per_second : 70.0;
    if (format == RecordFormat::Gif) return std::make_unique<GifRecorder>(path, rate, size);
    // A rate of 0 or less is timed at 70 but is never passed on as live.
    return load_video_recorder(path, format == RecordFormat::Mp4 ? VideoFormat::Mp4 : VideoFormat::Webm, rate, size,
                               shown_live && frames_per_second > 0);
}

}  // namespace outputs
