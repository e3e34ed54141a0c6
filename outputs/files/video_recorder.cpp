// The video recorder, built as the module the program loads when a video is asked for.
#include "outputs/files/video_recorder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "display/cp437.hpp"
#include "outputs/files/atomic_file.hpp"
#include "process/process.hpp"

namespace outputs {
namespace {

// What FFmpeg's libraries said at the error level on this thread since the last forget_log(). An
// encoder that fails inside its own library returns a code that has lost the cause (libvpx out of
// memory is AVERROR_INVALIDDATA from an encode, EINVAL from the encoder's start; x264's failures
// are AVERROR_EXTERNAL): the cause is only in what it logs.
thread_local std::string logged;

void keep_errors(void*, int level, const char* format, std::va_list arguments) {
    if (level > AV_LOG_ERROR || logged.size() > 1000) return;
    char line[256];
    std::vsnprintf(line, sizeof line, format, arguments);
    logged += line;
}

// Also errno: x264 says nothing through FFmpeg when its memory runs out (AVERROR_EXTERNAL), but
// the malloc that failed on this thread left ENOMEM.
void forget_log() {
    logged.clear();
    errno = 0;
}

bool logged_lack_of_memory() {
    std::string text = logged;
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("memory") != std::string::npos || text.find("alloc") != std::string::npos;
}

// The cause of a failure with FFmpeg's code `code`, in the program's words: out of memory when
// the code or the library's log says so; the library's own words when the code is one that says
// nothing of the cause; else the code's.
std::string cause_of(int code) {
    const bool vague = code == AVERROR_INVALIDDATA || code == AVERROR(EINVAL) || code == AVERROR_EXTERNAL ||
                       code == AVERROR_UNKNOWN || code == AVERROR_BUG;
    if (code == AVERROR(ENOMEM) || logged_lack_of_memory() || (vague && errno == ENOMEM)) return "out of memory";
    if (vague && !logged.empty()) {
        std::string said = logged.substr(0, logged.find('\n'));
        if (const auto colon = said.rfind(": "); colon != std::string::npos) said = said.substr(colon + 2);
        if (!said.empty()) return said;
    }
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The options of a list, in order, into FFmpeg's dictionary.
void set_options(AVDictionary** dictionary, const CodingOptions& options) {
    for (const CodingOption& o : options) {
        if (!o.key) break;
        av_dict_set(dictionary, o.key, o.value, 0);
    }
}

// The file the muxer writes through (into a FIFO as its reader takes the bytes, see AtomicFile).
int write_to_file(void* opaque, std::uint8_t* bytes, int length) {
    auto* file = static_cast<AtomicFile*>(opaque);
    return file->write(bytes, static_cast<std::size_t>(length)) ? length : AVERROR(EIO);
}

std::int64_t seek_in_file(void* opaque, std::int64_t offset, int whence) {
    std::FILE* stream = static_cast<AtomicFile*>(opaque)->stream();
    if (std::fflush(stream) != 0) return AVERROR(errno);
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fileno(stream), &st) == 0 ? st.st_size : AVERROR(errno);
    }
    if (::fseeko(stream, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
    return ::ftello(stream);
}

// The MP4 muxer puts its index first (faststart) by reading back what it has written and moving
// it up: the file is read here through its own descriptor, at an offset of its own.
struct ReadBack {
    AtomicFile* file;
    std::int64_t offset = 0;
};

int read_back(void* opaque, std::uint8_t* bytes, int length) {
    auto* r = static_cast<ReadBack*>(opaque);
    std::FILE* stream = r->file->stream();
    if (std::fflush(stream) != 0) return AVERROR(errno);
    const ssize_t n = ::pread(fileno(stream), bytes, static_cast<std::size_t>(length), r->offset);
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    r->offset += n;
    return static_cast<int>(n);
}

std::int64_t seek_back(void* opaque, std::int64_t offset, int whence) {
    auto* r = static_cast<ReadBack*>(opaque);
    struct stat st {};
    if (std::fflush(r->file->stream()) != 0 || ::fstat(fileno(r->file->stream()), &st) != 0) {
        return AVERROR(errno);
    }
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return st.st_size;
        case SEEK_SET: r->offset = offset; break;
        case SEEK_CUR: r->offset += offset; break;
        case SEEK_END: r->offset = st.st_size + offset; break;
        default: return AVERROR(EINVAL);
    }
    return r->offset;
}

constexpr int io_buffer_size = 1 << 16;

int open_read_back(AVFormatContext* muxer, AVIOContext** pb, const char*, int flags, AVDictionary**) {
    if (flags & AVIO_FLAG_WRITE) return AVERROR(EPERM);  // the muxer writes nothing but its file
    auto* r = new (std::nothrow) ReadBack{static_cast<AtomicFile*>(muxer->opaque)};
    auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
    *pb = r && buffer ? avio_alloc_context(buffer, io_buffer_size, 0, r, read_back, nullptr, seek_back) : nullptr;
    if (*pb) return 0;
    av_free(buffer);
    delete r;
    return AVERROR(ENOMEM);
}

int close_read_back(AVFormatContext*, AVIOContext* pb) {
    if (!pb) return 0;
    delete static_cast<ReadBack*>(pb->opaque);
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    return 0;
}

// The palette in BT.709 limited-range YUV, worked out once per palette: Y as it is stored, and
// Cb and Cr in units of 1/65536, so that the average of four colours (the 2x2 block one chroma
// sample covers) is rounded once, from the exact sum.
constexpr int chroma_shift = 16;
struct YuvPalette {
    std::array<std::uint8_t, 256> y{};
    std::array<std::int32_t, 256> cb{}, cr{};
};

YuvPalette yuv_of(const display::Palette8& palette) {
    constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
    YuvPalette out;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const double r = palette[i].r, g = palette[i].g, b = palette[i].b;
        const double luma = kr * r + kg * g + kb * b;  // 0 to 255
        out.y[i] = static_cast<std::uint8_t>(std::lround(16 + luma * 219.0 / 255.0));
        const double cb = 128 + (b - luma) / (2 * (1 - kb)) * 224.0 / 255.0;
        const double cr = 128 + (r - luma) / (2 * (1 - kr)) * 224.0 / 255.0;
        out.cb[i] = static_cast<std::int32_t>(std::lround(cb * (1 << chroma_shift)));
        out.cr[i] = static_cast<std::int32_t>(std::lround(cr * (1 << chroma_shift)));
    }
    return out;
}

// One chroma sample from the sum of four colours' Cb or Cr: their average, rounded.
std::uint8_t chroma_of(std::int32_t sum_of_four) {
    return static_cast<std::uint8_t>((sum_of_four + (2 << chroma_shift)) >> (chroma_shift + 2));
}

}  // namespace

struct VideoRecorder::Impl final : RecordingFile {
    AVRational rate;

    AVFormatContext* muxer = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;
    std::int64_t count = 0;
    bool closed = false;
    // The header's bytes and the encoder's packets so far, on their way to the file: a muxer may
    // hold seconds of them (a WebM's cluster) before any reaches it.
    std::atomic<long long> coded{0};

    // The frame in YUV: the palette's colours, each pixel's pair of columns for the chroma.
    display::Palette8 palette{};
    YuvPalette yuv;
    bool palette_known = false;
    std::vector<int> chroma_left, chroma_right;  // screen columns of each chroma sample's two pixels

    // The frames go to the encoder on a thread of its own, through a small queue: the next frame
    // is converted while the last is encoded. A full queue waits for the encoder, whose writes
    // into a reader that stopped reading end once the advert is asked to end (AtomicFile::write).
    static constexpr int queued_frames = 3;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<AVFrame*> free_frames;
    std::deque<AVFrame*> to_encode;
    bool ending = false;
    std::string encoder_failure;  // set by the encoding thread, taken by the advert's thread
    std::jthread encoding;

    Impl(std::string p, double frames_per_second, RecordSize frame_size)
        : RecordingFile(std::move(p), frame_size), rate(av_d2q(frames_per_second, 1 << 20)) {}

    std::string failure(const std::string& what, int code) const {
        if (!file.write_error().empty()) return file.write_error();
        return "cannot write " + display::printable_name(path) + ": " + what + (code ? ": " + cause_of(code) : "");
    }
    bool fail(const std::string& what, int code) {
        if (error.empty()) error = failure(what, code);
        return false;
    }

    bool start(const VideoCoding& coding, bool live) {
        const CodecCoding& c = coding.codec;
        const ContainerCoding& box = coding.container;
        if (!opened()) return false;
        // Errors are reported by the program, in its own words: the libraries' are only kept, for
        // the cause they name.
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(keep_errors);
        const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
        if (!codec) {
            const AVCodecDescriptor* other = avcodec_descriptor_get_by_name(c.codec);
            if (other) codec = avcodec_find_encoder(other->id);
        }
        if (!codec) return fail(std::string("this FFmpeg has no ") + c.codec + " encoder", 0);
        int code = avformat_alloc_output_context2(&muxer, nullptr, box.container, nullptr);
        if (code < 0) return fail("no muxer", code);

        encoder = avcodec_alloc_context3(codec);
        if (!encoder) return fail("cannot make the encoder", AVERROR(ENOMEM));
        encoder->width = size.width;
        encoder->height = size.height;
        encoder->time_base = av_inv_q(rate);
        encoder->framerate = rate;
        encoder->gop_size = 5 * (rate.num / std::max(1, rate.den));  // a key frame every five seconds
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        // Beside a window at 70 frames a second, one core is not enough. The encoder starts these
        // threads itself: they have no signal stack of ours, so a stack overflow on one of them
        // ends the program without its clean-ups (see process/process.hpp); any other crash there
        // still runs them.
        encoder->thread_count = 4;
        // The screen's colours are sRGB, whose primaries are BT.709's; converted with the BT.709
        // matrix to the limited range, as players and sites expect of ordinary video.
        encoder->color_range = AVCOL_RANGE_MPEG;
        encoder->colorspace = AVCOL_SPC_BT709;
        encoder->color_primaries = AVCOL_PRI_BT709;
        encoder->color_trc = AVCOL_TRC_BT709;
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (live && !c.live[0].key) return fail(std::string("cannot code ") + c.codec + " as fast as the advert runs", 0);
        set_options(&options, live ? c.live : c.good);
        if (static_cast<long>(size.width) * size.height > c.large_pixels) set_options(&options, c.large);
        forget_log();
        code = avcodec_open2(encoder, codec, &options);
        av_dict_free(&options);
        if (code < 0) return fail("cannot open the encoder", code);

        stream = avformat_new_stream(muxer, nullptr);
        if (!stream) return fail("cannot make the stream", AVERROR(ENOMEM));
        avcodec_parameters_from_context(stream->codecpar, encoder);
        stream->time_base = encoder->time_base;
        stream->avg_frame_rate = rate;

        const bool seekable = !file.in_place();
        auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
        if (buffer) {
            muxer->pb = avio_alloc_context(buffer, io_buffer_size, 1, &file, nullptr, write_to_file,
                                           seekable ? seek_in_file : nullptr);
        }
        if (!muxer->pb) {
            av_free(buffer);
            return fail("cannot make the writer", AVERROR(ENOMEM));
        }
        muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
        muxer->opaque = &file;
        muxer->io_open = open_read_back;
        muxer->io_close2 = close_read_back;
        AVDictionary* mux_options = nullptr;
        if (box.timescale) av_dict_set_int(&mux_options, box.timescale, rate.num, 0);
        set_options(&mux_options, seekable ? box.seekable : box.streamed);
        code = avformat_write_header(muxer, &mux_options);
        av_dict_free(&mux_options);
        if (code < 0) return fail("cannot start the file", code);
        coded = avio_tell(muxer->pb);

        for (int i = 0; i < queued_frames; ++i) {
            AVFrame* frame = av_frame_alloc();
            if (!frame) return fail("cannot make a frame", AVERROR(ENOMEM));
            free_frames.push_back(frame);
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = size.width;
            frame->height = size.height;
            frame->color_range = AVCOL_RANGE_MPEG;
            frame->colorspace = AVCOL_SPC_BT709;
            frame->color_primaries = AVCOL_PRI_BT709;
            frame->color_trc = AVCOL_TRC_BT709;
            code = av_frame_get_buffer(frame, 0);
            if (code < 0) return fail("cannot make a frame", code);
        }
        packet = av_packet_alloc();
        if (!packet) return fail("cannot make a packet", AVERROR(ENOMEM));
        for (int x = 0; x < size.width; x += 2) {
            chroma_left.push_back(map.column_of[static_cast<std::size_t>(x)]);
            chroma_right.push_back(map.column_of[static_cast<std::size_t>(std::min(x + 1, size.width - 1))]);
        }
        try {
            encoding = process::start_thread([this] { encode_queue(); });
        } catch (const std::system_error& e) {
            return fail("cannot start the encoding thread", AVERROR(e.code().value()));
        }
        return true;
    }

    // The picture enlarged by nearest neighbour straight into the frame's planes: each row of Y
    // from its screen row's colours, each chroma sample the average of the 2x2 pixels it covers.
    void convert(const Picture& picture, AVFrame* frame) {
        if (!palette_known || picture.palette() != palette) {
            palette = picture.palette();
            yuv = yuv_of(palette);
            palette_known = true;
        }
        map.enlarge(
            {0, 0, display::screen_width, display::screen_height}, [&](int row) { return picture.row(row); },
            [&](int y) { return frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0]; },
            [&](std::uint8_t index) { return yuv.y[index]; });
        const int height = size.height;
        const int chroma_width = static_cast<int>(chroma_left.size());
        int last_top = -1, last_bottom = -1;
        for (int cy = 0; cy < (height + 1) / 2; ++cy) {
            std::uint8_t* cb = frame->data[1] + static_cast<std::ptrdiff_t>(cy) * frame->linesize[1];
            std::uint8_t* cr = frame->data[2] + static_cast<std::ptrdiff_t>(cy) * frame->linesize[2];
            const int top = map.row_of[static_cast<std::size_t>(2 * cy)];
            const int bottom = map.row_of[static_cast<std::size_t>(std::min(2 * cy + 1, height - 1))];
            if (top == last_top && bottom == last_bottom) {
                std::memcpy(cb, cb - frame->linesize[1], static_cast<std::size_t>(chroma_width));
                std::memcpy(cr, cr - frame->linesize[2], static_cast<std::size_t>(chroma_width));
                continue;
            }
            last_top = top, last_bottom = bottom;
            const std::uint8_t* a = picture.row(top);
            const std::uint8_t* b = picture.row(bottom);
            for (int cx = 0; cx < chroma_width; ++cx) {
                const auto l = static_cast<std::size_t>(chroma_left[static_cast<std::size_t>(cx)]);
                const auto r = static_cast<std::size_t>(chroma_right[static_cast<std::size_t>(cx)]);
                const std::uint8_t p = a[l], q = a[r], s = b[l], t = b[r];
                cb[cx] = chroma_of(yuv.cb[p] + yuv.cb[q] + yuv.cb[s] + yuv.cb[t]);
                cr[cx] = chroma_of(yuv.cr[p] + yuv.cr[q] + yuv.cr[s] + yuv.cr[t]);
            }
        }
    }

    // On the encoding thread: sends one frame (or, with none, the end) to the encoder and writes
    // the packets it gives. The empty string, or what went wrong.
    std::string encode(const AVFrame* input) {
        forget_log();
        int code = avcodec_send_frame(encoder, input);
        if (code < 0) return failure("cannot encode", code);
        while ((code = avcodec_receive_packet(encoder, packet)) == 0) {
            if (packet->duration == 0) packet->duration = 1;  // every frame lasts one frame
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            coded += packet->size;
            code = av_interleaved_write_frame(muxer, packet);
            if (code < 0) return failure("cannot write a frame", code);
        }
        return code == AVERROR(EAGAIN) || code == AVERROR_EOF ? std::string() : failure("cannot encode", code);
    }

    // The encoder's last frames and the file's index.
    std::string end_file() {
        if (auto why = encode(nullptr); !why.empty()) return why;
        const int code = av_write_trailer(muxer);
        if (code < 0) return failure("cannot finish the file", code);
        avio_flush(muxer->pb);
        return muxer->pb->error >= 0 ? std::string() : failure("cannot write", muxer->pb->error);
    }

    // The encoding thread: frames from the queue until the end, then the file's end. After a
    // failure the frames are only handed back.
    void encode_queue() {
        std::string why;
        for (;;) {
            AVFrame* frame = nullptr;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return ending || !to_encode.empty(); });
                if (to_encode.empty()) break;
                frame = to_encode.front();
                to_encode.pop_front();
            }
            if (why.empty()) why = encode(frame);
            std::lock_guard lock(mutex);
            free_frames.push_back(frame);
            if (!why.empty() && encoder_failure.empty()) encoder_failure = why;
            changed.notify_all();
        }
        if (why.empty() && count > 0) why = end_file();
        std::lock_guard lock(mutex);
        if (!why.empty() && encoder_failure.empty()) encoder_failure = why;
    }

    // Takes the encoding thread's failure, if any, as the recording's.
    void take_failure() {
        std::lock_guard lock(mutex);
        if (error.empty() && !encoder_failure.empty()) error = encoder_failure;
    }

    void add(const Picture& picture) {
        AVFrame* frame = nullptr;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !free_frames.empty(); });
            frame = free_frames.back();
            free_frames.pop_back();
        }
        // The encoder may still hold a frame sent earlier: then this one gets buffers of its own.
        const int code = av_frame_make_writable(frame);
        if (code >= 0) {
            convert(picture, frame);
            frame->pts = count++;
        }
        std::lock_guard lock(mutex);
        if (code < 0) {
            free_frames.push_back(frame);
            if (error.empty()) error = failure("cannot make a frame", code);
            return;
        }
        to_encode.push_back(frame);
        changed.notify_all();
    }

    // Ends the encoding thread once it has encoded every queued frame and finished the file.
    void stop_encoding() {
        if (!encoding.joinable()) return;
        {
            std::lock_guard lock(mutex);
            ending = true;
            changed.notify_all();
        }
        encoding.join();
        take_failure();
    }

    void drain() override {
        closed = true;
        stop_encoding();
    }
    std::int64_t frames_written() const override { return count; }
    long long coded_bytes() const override { return coded; }

    ~Impl() override {
        stop_encoding();
        for (AVFrame*& frame : free_frames) av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        if (muxer) {
            if (muxer->pb) {
                av_freep(&muxer->pb->buffer);
                avio_context_free(&muxer->pb);
            }
            avformat_free_context(muxer);
        }
    }
};

VideoRecorder::VideoRecorder(std::string path, const VideoCoding& coding, double frames_per_second, RecordSize size,
                             bool live)
    : Recorder(std::make_unique<Impl>(std::move(path), recording_rate(frames_per_second), size)) {
    impl().start(coding, live);
}

VideoRecorder::Impl& VideoRecorder::impl() { return static_cast<Impl&>(*state_); }

bool VideoRecorder::name_refused() const { return !state_->file.ok(); }

void VideoRecorder::record(const Picture& picture) {
    auto& im = impl();
    im.take_failure();
    if (im.error.empty() && !im.closed) im.add(picture);
}

void VideoRecorder::close(const Picture&) {
    auto& im = impl();
    if (!im.error.empty() || im.closed || im.count == 0) return;
    im.closed = true;
    im.stop_encoding();
}

}  // namespace outputs

// The build this module belongs to (STARLIT_BUILD_IDENTITY, see outputs/files/CMakeLists.txt):
// the program reads it before it calls anything, and refuses a module of another build.
extern "C" __attribute__((visibility("default"))) const char starlit_video_module_build[] = STARLIT_BUILD_IDENTITY;

// The module's one entry point, looked up by the program when it loads the module; its name
// carries the build's identity too. Null when the recorder cannot even be made (no memory).
extern "C" __attribute__((visibility("default"))) outputs::FileOutput* STARLIT_VIDEO_ENTRY(
    const char* path, const outputs::VideoCoding* coding, double frames_per_second, int width, int height, int live) {
    try {
        return new outputs::VideoRecorder(path, *coding, frames_per_second, {width, height}, live != 0);
    } catch (...) {
        return nullptr;
    }
}
