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
    return {320 * n, 240 * n};
}

Enlargement::Enlargement(RecordSize s) : size(s) {
    for (int x = 0; x < s.width; ++x) column_of.push_back(source_pixel(x, s.width, screen_width));
    for (int y = 0; y < s.height; ++y) row_of.push_back(source_pixel(y, s.height, screen_height));
    for (int c = 0; c <= screen_width; ++c) first_column.push_back(first_position(c, s.width, screen_width));
    for (int r = 0; r <= screen_height; ++r) first_row.push_back(first_position(r, s.height, screen_height));
}

std::unique_ptr<Recorder> make_recorder(const std::string& path, RecordFormat format, RecordSize size,
                                        double frames_per_second) {
    const double rate = frames_per_second > 0 ? frames_per_second : 70.0;
    if (format == RecordFormat::Gif) return std::make_unique<GifRecorder>(path, rate, size);
    return std::make_unique<VideoRecorder>(path, format == RecordFormat::Mp4 ? VideoFormat::Mp4 : VideoFormat::Webm,
                                           rate, size);
}

}  // namespace outputs
