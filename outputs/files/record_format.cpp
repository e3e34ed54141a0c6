// The format a recording's name asks for: kept apart from the recorders, so that the options
// can check a name without the codecs.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "outputs/files/recorder.hpp"

namespace outputs {

namespace {

bool streams_in_place(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

}  // namespace

std::optional<RecordFormat> record_format(const std::string& path) {
    // The extension of the name's last part; ".gif" alone is a hidden file with none.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return streams_in_place(path) ? std::optional(RecordFormat::Gif) : std::nullopt;
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "gif") return RecordFormat::Gif;
    if (extension == "mp4") return RecordFormat::Mp4;
    if (extension == "webm") return RecordFormat::Webm;
    return streams_in_place(path) ? std::optional(RecordFormat::Gif) : std::nullopt;
}

}  // namespace outputs
