#pragma once
// The files the program writes, one description each: its name (the extension, and the word
// --record-format takes), the output that writes it, its default size, and what it is in words.
// The options, the help, the choice of a recorder and the tests all read this table; a new
// format is a row here and its writer. Kept apart from the writers, so that the options can check
// a name without the codecs.
#include <optional>
#include <string>
#include <string_view>

namespace outputs {

enum class FileFormat { Png, Gif, Mp4, Webm };

// The output that writes a format.
enum class FileWriter { Screenshot, GifRecorder, VideoRecorder };

struct FileFormatDescription {
    FileFormat format;
    std::string_view name;  // "gif": the extension is ".gif"
    FileWriter writer;
    int default_scale;      // a recording is 320 N by 240 N; 0 for a still: the screen's 320x200
    std::string_view what;  // for the help
};

inline constexpr FileFormatDescription file_formats[] = {
    {FileFormat::Png, "png", FileWriter::Screenshot, 0, "an 8-bit indexed PNG"},
    {FileFormat::Gif, "gif", FileWriter::GifRecorder, 2, "a looping GIF"},
    {FileFormat::Mp4, "mp4", FileWriter::VideoRecorder, 3, "an MP4 (H.264) video"},
    {FileFormat::Webm, "webm", FileWriter::VideoRecorder, 3, "a WebM (VP9) video"},
};

constexpr const FileFormatDescription& describe(FileFormat format) {
    for (const FileFormatDescription& d : file_formats) {
        if (d.format == format) return d;
    }
    return file_formats[0];
}

constexpr bool is_recording(FileFormat format) { return describe(format).writer != FileWriter::Screenshot; }

// A recording's size: 4:3 like the window, 320 N by 240 N (N the format's default scale unless
// given), or the screen's exact 320x200 pixels.
struct RecordSize {
    int width, height;
    friend bool operator==(const RecordSize&, const RecordSize&) = default;
};
RecordSize record_size(FileFormat format, std::optional<int> scale, bool exact);

// The format whose name is `word`, in any case ("GIF"), if any.
std::optional<FileFormat> format_named(std::string_view word);

// The format a file name's extension names, in any case, if any. ".gif" alone is a hidden file
// with no extension.
std::optional<FileFormat> format_of_extension(std::string_view path);

// The name that stands for standard output: `--record -`.
inline constexpr std::string_view standard_output = "-";

// Whether `path` is standard output: "-", or a name of the file it is (`--record /dev/stdout`).
bool is_standard_output(const std::string& path);

// A recording's format: the one `named` (--record-format), else its name's extension; standard
// output, a FIFO or a character device without one takes GIF. Nothing when none is known, or
// when the name's extension is not a recording's.
std::optional<FileFormat> recording_format(const std::string& path, std::optional<FileFormat> named = {});

}  // namespace outputs
