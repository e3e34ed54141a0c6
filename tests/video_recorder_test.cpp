// The video recorder: ten seconds of the advert as MP4 and as WebM, read back with FFmpeg's
// libraries: the frame count, rate and duration, the colour tags, and each frame close to the
// advert's own, converted back to colour here by the BT.709 rule the file is tagged with.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "fixture.hpp"
#include "frame_tap.hpp"
#include "outputs/files/recorder.hpp"

using starlit_test::FrameKeeper;
using Recording = starlit_test::Machine;

namespace {

// What a video file holds, read back.
struct DecodedVideo {
    std::string codec;
    AVRational frame_rate{0, 1};
    double duration_s = 0;  // the last frame's end
    int width = 0, height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    AVColorSpace colour_space = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    std::vector<std::vector<display::Rgb8>> frames;  // in colour, by the BT.709 limited-range rule
};

std::uint8_t clamp_byte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// BT.709, limited range: Y 16-235, Cb and Cr 16-240 around 128.
std::vector<display::Rgb8> to_rgb(const AVFrame* f) {
    std::vector<display::Rgb8> out(static_cast<std::size_t>(f->width * f->height));
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) {
            const double luma = (f->data[0][y * f->linesize[0] + x] - 16) * 255.0 / 219.0;
            const double cb = (f->data[1][(y / 2) * f->linesize[1] + x / 2] - 128) * 255.0 / 224.0;
            const double cr = (f->data[2][(y / 2) * f->linesize[2] + x / 2] - 128) * 255.0 / 224.0;
            out[static_cast<std::size_t>(y * f->width + x)] = {clamp_byte(luma + 1.5748 * cr),
                                                               clamp_byte(luma - 0.1873 * cb - 0.4681 * cr),
                                                               clamp_byte(luma + 1.8556 * cb)};
        }
    return out;
}

DecodedVideo decode_video(const std::filesystem::path& path) {
    DecodedVideo out;
    AVFormatContext* container = nullptr;
    if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    avformat_find_stream_info(container, nullptr);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) {
        ADD_FAILURE() << "no video stream in " << path;
        avformat_close_input(&container);
        return out;
    }
    const AVStream* stream = container->streams[index];
    out.codec = avcodec_get_name(stream->codecpar->codec_id);  // the codec, whichever decoder reads it
    out.frame_rate = stream->avg_frame_rate;
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::int64_t last_end = 0;
    const auto take = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            out.width = frame->width, out.height = frame->height;
            out.format = static_cast<AVPixelFormat>(frame->format);
            out.colour_space = frame->colorspace, out.range = frame->color_range;
            out.primaries = frame->color_primaries, out.transfer = frame->color_trc;
            last_end = std::max(last_end, frame->best_effort_timestamp + frame->pkt_duration);
            if (out.format == AV_PIX_FMT_YUV420P) out.frames.push_back(to_rgb(frame));
        }
    };
    while (av_read_frame(container, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
            take();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    take();
    out.duration_s = static_cast<double>(last_end) * av_q2d(stream->time_base);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&container);
    return out;
}

// The advert frame at the recording's size: each pixel the colour of the screen pixel under it.
std::vector<display::Rgb8> enlarged(const display::StillPicture& frame, const outputs::PixelMap& e) {
    std::vector<display::Rgb8> out;
    for (const int row : e.row_of)
        for (const int column : e.column_of) out.push_back(frame.palette[frame.index(column, row)]);
    return out;
}

double psnr(const std::vector<display::Rgb8>& a, const std::vector<display::Rgb8>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (const auto& [p, q] : {std::pair{a[i].r, b[i].r}, std::pair{a[i].g, b[i].g}, std::pair{a[i].b, b[i].b}}) {
            sum += (p - q) * (p - q);
        }
    }
    const double mse = sum / (3.0 * static_cast<double>(a.size()));
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

int distance(display::Rgb8 a, display::Rgb8 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

}  // namespace

// Each video format's row names, for every codec it takes, a container, an encoder and settings
// this FFmpeg has, the encoder one of the codec's, and every setting one the encoder or the
// container takes; a format the video recorder does not write has no coding.
TEST(VideoCoding, EveryVideoRowNamesWhatFfmpegHas) {
    for (const outputs::FileFormatDescription& d : outputs::file_formats) {
        SCOPED_TRACE(std::string(d.name));
        if (d.writer != outputs::FileWriter::VideoRecorder) {
            EXPECT_TRUE(d.videos.empty());
            continue;
        }
        ASSERT_FALSE(d.videos.empty());
        for (const outputs::VideoCoding& coding : d.videos) {
            const outputs::CodecCoding& c = coding.codec;
            const outputs::ContainerCoding& box = coding.container;
            SCOPED_TRACE(c.encoder);
            EXPECT_EQ(c.codec, outputs::name_of(c.id));
            const AVCodec* encoder = avcodec_find_encoder_by_name(c.encoder);
            ASSERT_NE(encoder, nullptr) << c.encoder;
            const AVCodecDescriptor* codec = avcodec_descriptor_get_by_name(c.codec);
            ASSERT_NE(codec, nullptr) << c.codec;
            EXPECT_EQ(encoder->id, codec->id);
            AVCodecContext* context = avcodec_alloc_context3(encoder);
            AVFormatContext* muxer = nullptr;
            ASSERT_GE(avformat_alloc_output_context2(&muxer, nullptr, box.container, nullptr), 0) << box.container;
            EXPECT_EQ(std::string(muxer->oformat->name).find(box.container), 0u) << muxer->oformat->name;
            EXPECT_EQ(avformat_query_codec(muxer->oformat, codec->id, FF_COMPLIANCE_NORMAL), 1) << box.container;
            const auto takes = [](void* object, const char* key) {
                return av_opt_find(object, key, nullptr, 0, AV_OPT_SEARCH_CHILDREN) != nullptr;
            };
            const struct {
                const char* what;
                const outputs::CodingOptions& options;
                void* object;
            } lists[] = {{"good", c.good, context},
                         {"live", c.live, context},
                         {"large", c.large, context},
                         {"seekable", box.seekable, muxer},
                         {"streamed", box.streamed, muxer}};
            for (const auto& list : lists) {
                for (const outputs::CodingOption& o : list.options) {
                    if (!o.key) break;
                    EXPECT_TRUE(takes(list.object, o.key)) << list.what << ": " << o.key;
                    EXPECT_NE(o.value, nullptr) << list.what << ": " << o.key;
                }
            }
            EXPECT_NE(c.good[0].key, nullptr) << "an encoder without settings";
            if (box.timescale) {
                EXPECT_TRUE(takes(muxer, box.timescale)) << box.timescale;
            }
            avformat_free_context(muxer);
            avcodec_free_context(&context);
        }
    }
}

// Ten seconds at 70 frames a second, at the default 960x720: MP4, WebM, WebM as recorded beside
// the advert shown live (VP9's real-time mode), and AV1 in WebM. The floors are what these
// encoders give today with a margin: the lowest frame's PSNR was 33.7 dB (MP4), 33.7 dB (WebM),
// 33.5 dB (live WebM) and 33.8 dB (AV1), and the logo within 9 to 20 of its colour in each
// channel.
TEST_F(Recording, VideoHasEveryFrameAtSeventyASecondAndLooksLikeTheAdvert) {
    const struct {
        const char* name;
        bool live;
        const char* codec;
        double psnr_floor;
        int colour_distance;
        std::optional<outputs::VideoCodec> codec_choice = std::nullopt;
    } cases[] = {{"advert.mp4", false, "h264", 32.0, 24},
                 {"advert.webm", false, "vp9", 32.0, 24},
                 {"live.webm", true, "vp9", 32.0, 24},
                 {"av1.webm", false, "av1", 32.0, 24, outputs::VideoCodec::Av1}};
    const auto dir = std::filesystem::temp_directory_path() / ("starlit-video-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup{dir};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        const auto format = *outputs::recording_format(path.string());
        const outputs::RecordSize size = outputs::record_size(format, {}, false);
        ASSERT_EQ(size, (outputs::RecordSize{960, 720}));
        const auto recorder = outputs::open_file_output({path.string(), format, size, c.live ? 70.0 : 0.0, c.live, c.codec_choice});
        ASSERT_EQ(recorder->error(), "");
        FrameKeeper keeper;
        starlit_test::boot_headless(starlit_test::fixed_time, {&keeper, recorder.get()}, 700);
        advert::main_program();
        machine::close_outputs();
        ASSERT_EQ(recorder->finish(), "");
        ASSERT_EQ(keeper.frames.size(), 700u);

        const DecodedVideo video = decode_video(path);
        EXPECT_EQ(video.codec, c.codec);
        EXPECT_EQ(video.width, 960);
        EXPECT_EQ(video.height, 720);
        EXPECT_EQ(video.format, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(video.colour_space, AVCOL_SPC_BT709);
        EXPECT_EQ(video.range, AVCOL_RANGE_MPEG);
        EXPECT_EQ(video.primaries, AVCOL_PRI_BT709);
        EXPECT_EQ(video.transfer, AVCOL_TRC_BT709);
        EXPECT_EQ(av_cmp_q(video.frame_rate, AVRational{70, 1}), 0) << video.frame_rate.num << "/" << video.frame_rate.den;
        EXPECT_NEAR(video.duration_s, 10.0, 0.0005);
        ASSERT_EQ(video.frames.size(), 700u);

        const outputs::PixelMap e(size.width, size.height);
        double lowest = 99;
        for (std::size_t k = 0; k < video.frames.size(); ++k) {
            lowest = std::min(lowest, psnr(video.frames[k], enlarged(keeper.frames[k], e)));
        }
        EXPECT_GE(lowest, c.psnr_floor);
        RecordProperty(std::string(c.name) + "_lowest_psnr", std::to_string(lowest));

        // The logo in the last frame, one pixel thick: in the middle of its horizontal strokes
        // (five screen pixels of one colour in a row) the colour is close to the palette's.
        const auto& last = keeper.frames.back();
        const auto& decoded = video.frames.back();
        int checked = 0, farthest = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 2; x < 318; ++x) {
                const display::Rgb8 colour = last.palette[last.index(x, y)];
                if (colour.r + colour.g + colour.b < 300) continue;  // the logo is the bright part
                bool stroke = true;
                for (int dx = -2; dx <= 2; ++dx) stroke = stroke && last.palette[last.index(x + dx, y)] == colour;
                if (!stroke) continue;
                const int vx = e.first_column[static_cast<std::size_t>(x)] + 1;
                const int vy = (e.first_row[static_cast<std::size_t>(y)] + e.first_row[static_cast<std::size_t>(y) + 1]) / 2;
                farthest = std::max(farthest, distance(decoded[static_cast<std::size_t>(vy * 960 + vx)], colour));
                ++checked;
            }
        EXPECT_LE(farthest, c.colour_distance) << "over " << checked << " pixels";
        RecordProperty(std::string(c.name) + "_logo_distance", std::to_string(farthest));
        std::printf("%s lowest PSNR %.2f dB, logo colour within %d over %d pixels\n", c.name, lowest, farthest, checked);
        EXPECT_GT(checked, 20) << "no logo strokes in the last frame";
    }
}
