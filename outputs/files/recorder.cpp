#include "outputs/files/recorder.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "outputs/files/gif_recorder.hpp"
#include "outputs/files/video_recorder.hpp"
#include "outputs/fit.hpp"

namespace outputs {

using display::screen_height;
using display::screen_width;

namespace {

bool streams_in_place(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

}  // namespace

std::optional<RecordFormat> record_format(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
        return streams_in_place(path) ? std::optional(RecordFormat::Gif) : std::nullopt;
    }
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "gif") return RecordFormat::Gif;
    if (extension == "mp4") return RecordFormat::Mp4;
    if (extension == "webm") return RecordFormat::Webm;
    return streams_in_place(path) ? std::optional(RecordFormat::Gif) : std::nullopt;
}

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
