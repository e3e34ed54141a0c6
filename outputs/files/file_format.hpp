#pragma once
// The files the program writes, one description each: its name (the extension, and the word
// --record-format takes), the output that writes it, its default size, and what it is in words.
// The options, the help, the choice of a recorder and the tests all read this table; a new
// format is a row here and its writer. Kept apart from the writers, so that the options can check
// a name without the codecs.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace outputs {

enum class FileFormat { Png, Gif, Mp4, Webm, Ans };

// The output that writes a format.
enum class FileWriter { Screenshot, GifRecorder, VideoRecorder, AnsRecorder };

// The video codecs, as --record-codec names them.
enum class VideoCodec { H264, Vp9, Av1 };

struct VideoCodecName {
    VideoCodec codec;
    std::string_view name;
};
inline constexpr VideoCodecName video_codecs[] = {{VideoCodec::H264, "h264"}, {VideoCodec::Vp9, "vp9"}, {VideoCodec::Av1, "av1"}};

// A recording's size: 4:3 like the window, 320 N by 240 N (N the format's default scale unless
// given, record_size below), or the screen's exact 320x200 pixels.
struct RecordSize {
    int width, height;
    friend bool operator==(const RecordSize&, const RecordSize&) = default;
};

// How a video format is coded, in FFmpeg's own names: what the program hands the video module
// (video_recorder.hpp), so plain data, the same on both sides. Each list of options is in the
// order FFmpeg is given them and ends at the first without a key.
struct CodingOption {
    const char* key;
    const char* value;
};
inline constexpr int most_coding_options = 6;
using CodingOptions = CodingOption[most_coding_options];

// A codec's side of a coding: its encoder and the encoder's settings.
struct CodecCoding {
    VideoCodec id;
    const char* encoder;         // the encoder: "libx264"
    const char* codec;           // the codec, whose other encoder serves when that one is missing: "h264"
    CodingOptions good;          // the encoder's settings for a recording made on its own
    CodingOptions live;          // and for one made beside the advert shown live at its pace; none when
                                 // the encoder cannot keep up (such a recording is refused)
    long large_pixels;           // a frame of more pixels than this takes `large` too, after the others,
    CodingOptions large;         // so that the encoder's frames in flight stay within memory
    long most_pixels = 0;        // the largest frame the encoder codes within a gigabyte, 0 for any
                                 // the recordings take: a larger one is coded otherwise
};

// A container's side: the muxer and its settings.
struct ContainerCoding {
    const char* container;       // the muxer: "mp4"
    const char* timescale;       // the container's option that counts time in the frame rate's own
                                 // ticks (given the rate's numerator), or null
    CodingOptions seekable;      // the container's settings into a file it can go back in
    CodingOptions streamed;      // and into a pipe, which it cannot
};

struct VideoCoding {
    ContainerCoding container;
    CodecCoding codec;
};

// The encoders and their settings, chosen by measuring ten seconds of the advert at 960x720
// (size, SSIM against the exact enlargement, CPU: bench/video_bench.sh, docs/FIGURES.md):
// near-transparent quality for the sharp pixels of the screen. VP9 in libvpx's good mode at
// cpu-used 4 is half the size of its real-time mode at the same or better SSIM, but takes longer
// than the advert runs; so only a recording made beside the advert shown live at its pace uses the
// real-time mode (speed 6), which keeps up. CRF 28 in both keeps the thin strokes of the logo
// close to their colours.
//
// AV1 through libaom at cpu-used 6 (its fastest good mode) and CRF 35 is the smallest file at the
// default WebM's SSIM or better; it codes slower than the advert runs, and libaom's real-time mode
// falls far below that quality, so AV1 is not recorded beside the advert shown live.
//
// At large sizes (the largest recordings are 5120x3840, 29 MB a frame in yuv420p) every frame an
// encoder holds counts: its lookahead, its frame threads and its references are bounded there so
// that a recording stays within a gigabyte; below that size the settings are the ones above, and
// so are the files. libvpx's VP9 encoder keeps, besides its frames, a buffer for the coefficient
// tokens of a whole frame at their most (16 bytes for each of 772 a 16x16 block, about 48 bytes
// a pixel), which it clears when it starts: above 3840x2880 that and its frames alone pass a
// gigabyte, whatever its settings, so a WebM larger than that is coded in AV1, and VP9 is
// refused there.
inline constexpr CodecCoding h264{VideoCodec::H264,
                                  "libx264",
                                  "h264",
                                  {{"preset", "medium"}, {"crf", "18"}, {"tune", "animation"}},
                                  {{"preset", "medium"}, {"crf", "18"}, {"tune", "animation"}},
                                  1920L * 1440,
                                  {{"x264-params", "rc-lookahead=0:bframes=0:ref=1:sync-lookahead=0:sliced-threads=1"}}};
inline constexpr CodecCoding vp9{
    VideoCodec::Vp9,
    "libvpx-vp9",
    "vp9",
    {{"crf", "28"}, {"b", "0"}, {"deadline", "good"}, {"cpu-used", "4"}, {"row-mt", "1"}},
    {{"crf", "28"}, {"b", "0"}, {"deadline", "realtime"}, {"cpu-used", "6"}, {"row-mt", "1"}},
    2560L * 1920,
    {{"lag-in-frames", "0"}},
    3840L * 2880};
inline constexpr CodecCoding av1{VideoCodec::Av1,
                                 "libaom-av1",
                                 "av1",
                                 {{"crf", "35"}, {"b", "0"}, {"cpu-used", "6"}, {"row-mt", "1"}},
                                 {},
                                 1280L * 960,
                                 {{"lag-in-frames", "0"}}};

// An MP4 counts time in the frame rate's ticks (70 a second), not a multiple of it. Its index goes
// first, so that a player can start before it has the whole file. Into a pipe an MP4 cannot go
// back to put it there: it is written in fragments instead, each with its own.
inline constexpr ContainerCoding mp4{"mp4",
                                     "video_track_timescale",
                                     {{"movflags", "+faststart"}},
                                     {{"movflags", "frag_keyframe+empty_moov+default_base_moof"}}};
inline constexpr ContainerCoding webm{"webm", nullptr, {}, {}};

// Each container's codings, its default first.
inline constexpr VideoCoding mp4_codings[] = {{mp4, h264}, {mp4, av1}};
inline constexpr VideoCoding webm_codings[] = {{webm, vp9}, {webm, av1}};

struct FileFormatDescription {
    FileFormat format;
    std::string_view name;  // "gif": the extension is ".gif"
    FileWriter writer;
    int default_scale;      // a recording is 320 N by 240 N; 0 for a still: the screen's 320x200, and
                            // for the ANSI animation, whose size is 80x25 characters
    std::string_view what;  // for the help
    std::span<const VideoCoding> videos = {};  // how the video recorder codes it: the codecs it
                                               // takes, its default first
};

inline constexpr FileFormatDescription file_formats[] = {
    {FileFormat::Png, "png", FileWriter::Screenshot, 0, "an 8-bit indexed PNG"},
    {FileFormat::Gif, "gif", FileWriter::GifRecorder, 2, "a looping GIF"},
    {FileFormat::Mp4, "mp4", FileWriter::VideoRecorder, 3, "an MP4 (H.264) video", mp4_codings},
    {FileFormat::Webm, "webm", FileWriter::VideoRecorder, 3, "a WebM (VP9) video", webm_codings},
    {FileFormat::Ans, "ans", FileWriter::AnsRecorder, 0, "an ANSI animation for board software (80x25, at 115200 baud)"},
};

constexpr const FileFormatDescription& describe(FileFormat format) {
    for (const FileFormatDescription& d : file_formats) {
        if (d.format == format) return d;
    }
    return file_formats[0];
}

// Whether the codec's encoder codes frames of `size` within its memory.
constexpr bool codes(const CodecCoding& codec, RecordSize size) {
    return codec.most_pixels == 0 || static_cast<long>(size.width) * size.height <= codec.most_pixels;
}

// How a video format is coded with `codec`, or null when it takes no such codec. By default, its
// first coding, or for frames of `size` the first that codes them (a WebM larger than VP9 is
// coded within a gigabyte is AV1).
constexpr const VideoCoding* video_coding(FileFormat format, std::optional<VideoCodec> codec = {},
                                          std::optional<RecordSize> size = {}) {
    for (const VideoCoding& c : describe(format).videos) {
        if (codec ? c.codec.id == *codec : !size || codes(c.codec, *size)) return &c;
    }
    return nullptr;
}

// The name --record-codec gives a codec: "av1".
constexpr std::string_view name_of(VideoCodec codec) {
    for (const VideoCodecName& n : video_codecs) {
        if (n.codec == codec) return n.name;
    }
    return {};
}

constexpr bool is_recording(FileFormat format) { return describe(format).writer != FileWriter::Screenshot; }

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
