#include "outputs/files/video_recorder.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <vector>

#include "outputs/files/atomic_file.hpp"

namespace outputs {
namespace {

std::string av_error(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The encoders and their settings: near-transparent quality for the sharp pixels of the screen,
// faster than the advert runs (beside a window the encoder must keep up with 70 frames a second):
// VP9 at its real-time speed 6 (speed 5 of the good quality mode halves the size but takes twice
// the advert's own time).
struct Codec {
    const char* encoder;
    AVCodecID fallback;
    const char* muxer;
    std::vector<std::pair<const char*, const char*>> options;
};
const Codec& codec_of(VideoFormat format) {
    static const Codec mp4{"libx264", AV_CODEC_ID_H264, "mp4", {{"preset", "medium"}, {"crf", "18"}, {"tune", "animation"}}};
    static const Codec webm{"libvpx-vp9",
                            AV_CODEC_ID_VP9,
                            "webm",
                            {{"crf", "32"}, {"b", "0"}, {"deadline", "realtime"}, {"cpu-used", "6"}, {"row-mt", "1"}}};
    return format == VideoFormat::Mp4 ? mp4 : webm;
}

int write_to_file(void* opaque, std::uint8_t* bytes, int length) {
    auto* file = static_cast<AtomicFile*>(opaque);
    const auto n = std::fwrite(bytes, 1, static_cast<std::size_t>(length), file->stream());
    return n == static_cast<std::size_t>(length) ? length : AVERROR(EIO);
}

std::int64_t seek_in_file(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<AtomicFile*>(opaque);
    if (whence & AVSEEK_SIZE) return -1;  // not known: the muxer does without
    if (std::fflush(file->stream()) != 0 || ::fseeko(file->stream(), offset, whence & ~AVSEEK_FORCE) != 0) {
        return AVERROR(errno);
    }
    return ::ftello(file->stream());
}

}  // namespace

struct VideoRecorder::Impl {
    std::string path;
    AtomicFile file;
    Enlargement enlargement;
    AVRational rate;
    std::string error;

    AVFormatContext* muxer = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwsContext* converter = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<std::uint8_t> rgb;  // the enlarged picture in 8-bit colour
    std::int64_t count = 0;
    bool closed = false, finished = false;

    Impl(std::string p, double frames_per_second, RecordSize size)
        : path(std::move(p)), file(path), enlargement(size), rate(av_d2q(frames_per_second, 1 << 20)) {}

    bool fail(const std::string& what, int code) {
        if (error.empty()) error = "cannot write " + path + ": " + what + (code ? ": " + av_error(code) : "");
        return false;
    }

    bool start(VideoFormat format) {
        if (!file.ok()) {
            error = file.error();
            return false;
        }
        av_log_set_level(AV_LOG_QUIET);  // errors are reported by the program, in its own words
        const Codec& c = codec_of(format);
        const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
        if (!codec) codec = avcodec_find_encoder(c.fallback);
        if (!codec) return fail(std::string("this FFmpeg has no ") + avcodec_get_name(c.fallback) + " encoder", 0);
        int code = avformat_alloc_output_context2(&muxer, nullptr, c.muxer, nullptr);
        if (code < 0) return fail("no muxer", code);

        const RecordSize size = enlargement.size;
        encoder = avcodec_alloc_context3(codec);
        encoder->width = size.width;
        encoder->height = size.height;
        encoder->time_base = av_inv_q(rate);
        encoder->framerate = rate;
        encoder->gop_size = 5 * (rate.num / std::max(1, rate.den));  // a key frame every five seconds
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->thread_count = 4;  // beside a window at 70 frames a second, one core is not enough
        // The screen's colours are sRGB, whose primaries are BT.709's; converted with the BT.709
        // matrix to the limited range, as players and sites expect of ordinary video.
        encoder->color_range = AVCOL_RANGE_MPEG;
        encoder->colorspace = AVCOL_SPC_BT709;
        encoder->color_primaries = AVCOL_PRI_BT709;
        encoder->color_trc = AVCOL_TRC_BT709;
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        for (const auto& [key, value] : c.options) av_dict_set(&options, key, value, 0);
        code = avcodec_open2(encoder, codec, &options);
        av_dict_free(&options);
        if (code < 0) return fail("cannot open the encoder", code);

        stream = avformat_new_stream(muxer, nullptr);
        avcodec_parameters_from_context(stream->codecpar, encoder);
        stream->time_base = encoder->time_base;
        stream->avg_frame_rate = rate;

        constexpr int buffer_size = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(buffer_size));
        muxer->pb = avio_alloc_context(buffer, buffer_size, 1, &file, nullptr, write_to_file,
                                       file.in_place() ? nullptr : seek_in_file);
        muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
        AVDictionary* mux_options = nullptr;
        // An MP4 counts time in the frame rate's own ticks (70 a second), not a multiple of it.
        if (format == VideoFormat::Mp4) av_dict_set_int(&mux_options, "video_track_timescale", rate.num, 0);
        // Into a pipe an MP4 cannot go back to write its index at the start: it is written in
        // fragments instead, each with its own.
        if (file.in_place() && format == VideoFormat::Mp4) {
            av_dict_set(&mux_options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        }
        code = avformat_write_header(muxer, &mux_options);
        av_dict_free(&mux_options);
        if (code < 0) return fail("cannot start the file", code);

        converter = sws_getContext(size.width, size.height, AV_PIX_FMT_RGB24, size.width, size.height,
                                   AV_PIX_FMT_YUV420P, SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!converter) return fail("no colour conversion", 0);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(converter, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = size.width;
        frame->height = size.height;
        code = av_frame_get_buffer(frame, 0);
        if (code < 0) return fail("no memory for a frame", code);
        packet = av_packet_alloc();
        rgb.resize(static_cast<std::size_t>(size.width * size.height * 3));
        return true;
    }

    // The picture enlarged by nearest neighbour into `rgb`.
    void enlarge(const Picture& picture) {
        const Enlargement& e = enlargement;
        const auto row_bytes = static_cast<std::size_t>(e.size.width * 3);
        for (int y = 0; y < e.size.height; ++y) {
            std::uint8_t* out = &rgb[static_cast<std::size_t>(y) * row_bytes];
            const int row = e.row_of[static_cast<std::size_t>(y)];
            if (y > 0 && row == e.row_of[static_cast<std::size_t>(y - 1)]) {
                std::copy_n(out - row_bytes, row_bytes, out);
                continue;
            }
            const std::uint8_t* in = picture.row(row);
            for (int x = 0; x < e.size.width; ++x, out += 3) {
                const display::Rgb8 c = picture.palette()[in[e.column_of[static_cast<std::size_t>(x)]]];
                out[0] = c.r, out[1] = c.g, out[2] = c.b;
            }
        }
    }

    // Sends one frame (or, with none, the end) to the encoder and writes the packets it gives.
    bool encode(const AVFrame* input) {
        int code = avcodec_send_frame(encoder, input);
        if (code < 0) return fail("cannot encode", code);
        while ((code = avcodec_receive_packet(encoder, packet)) == 0) {
            if (packet->duration == 0) packet->duration = 1;  // every frame lasts one frame
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            code = av_interleaved_write_frame(muxer, packet);
            if (code < 0) return fail("cannot write a frame", code);
        }
        return code == AVERROR(EAGAIN) || code == AVERROR_EOF || fail("cannot encode", code);
    }

    bool add(const Picture& picture) {
        enlarge(picture);
        const int code = av_frame_make_writable(frame);
        if (code < 0) return fail("no memory for a frame", code);
        const std::uint8_t* planes[1] = {rgb.data()};
        const int strides[1] = {enlargement.size.width * 3};
        sws_scale(converter, planes, strides, 0, enlargement.size.height, frame->data, frame->linesize);
        frame->pts = count++;
        return encode(frame);
    }

    // The encoder's last frames and the file's index.
    bool end() {
        if (!encode(nullptr)) return false;
        const int code = av_write_trailer(muxer);
        if (code < 0) return fail("cannot finish the file", code);
        avio_flush(muxer->pb);
        return muxer->pb->error >= 0 || fail("cannot write", muxer->pb->error);
    }

    ~Impl() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(converter);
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

VideoRecorder::VideoRecorder(std::string path, VideoFormat format, double frames_per_second, RecordSize size)
    : impl_(std::make_unique<Impl>(std::move(path), frames_per_second > 0 ? frames_per_second : 70.0, size)) {
    impl_->start(format);
}

VideoRecorder::~VideoRecorder() = default;

const std::string& VideoRecorder::error() const { return impl_->error; }

bool VideoRecorder::name_refused() const { return !impl_->file.ok(); }

std::string VideoRecorder::open() { return {}; }

Event VideoRecorder::present(const Picture& picture, KeyBuffer&) {
    auto& im = *impl_;
    if (im.error.empty() && !im.closed) im.add(picture);
    return Event::None;
}

void VideoRecorder::close(const Picture&) {
    auto& im = *impl_;
    if (!im.error.empty() || im.closed || im.count == 0) return;
    im.closed = true;
    im.end();
}

std::string VideoRecorder::finish() {
    auto& im = *impl_;
    if (im.finished) return im.error;
    im.finished = true;
    if (!im.error.empty()) return im.error;
    if (im.count == 0) return im.error = "nothing to record in " + im.path + ": the graphics screen was never shown";
    if (!im.closed) {
        im.closed = true;
        if (!im.end()) return im.error;
    }
    return im.error = im.file.commit();
}

std::int64_t VideoRecorder::frames() const { return impl_->count; }

}  // namespace outputs
