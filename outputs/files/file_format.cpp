/*
 * Settles a recording's format and size by looking names up in the file_formats table.
 * recording_format tries the named format, then the extension, and only then asks the file system
 * about the path, so a known extension decides even for a FIFO. Nothing is opened here.
 */
#include "outputs/files/file_format.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "display/cp437.hpp"

namespace outputs {
namespace {

// stat follows links, so a link to a FIFO counts; a path that does not exist yet gives false.
bool streams_in_place(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

}  // namespace

RecordSize record_size(FileFormat format, std::optional<int> scale, bool exact) {
    const int n = scale.value_or(describe(format).default_scale);
    if (exact || n == 0) return {320, 200};
    return {320 * n, 240 * n};
}

std::optional<FileFormat> format_named(std::string_view word) {
    for (const FileFormatDescription& d : file_formats) {
        if (display::same_ignoring_case(word, d.name)) return d.format;
    }
    return std::nullopt;
}

std::optional<FileFormat> format_of_extension(std::string_view path) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return format_named(name.substr(dot + 1));
}

bool is_standard_output(const std::string& path) {
    struct stat out {}, target {};
    return path == standard_output || (::fstat(STDOUT_FILENO, &out) == 0 && ::stat(path.c_str(), &target) == 0 &&
                                       out.st_dev == target.st_dev && out.st_ino == target.st_ino);
}

std::optional<FileFormat> recording_format(const std::string& path, std::optional<FileFormat> named) {
    // A named still, such as Png, gives nothing: the extension is not tried instead.
    if (named) return is_recording(*named) ? named : std::nullopt;
    if (const auto format = format_of_extension(path)) return is_recording(*format) ? format : std::nullopt;
    if (is_standard_output(path) || streams_in_place(path)) return FileFormat::Gif;
    return std::nullopt;
}

}  // namespace outputs
