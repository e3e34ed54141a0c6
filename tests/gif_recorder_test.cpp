// The recorder: its timing rule, the GIF it writes read back with giflib, and how it writes.
#include <gif_lib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "fixture.hpp"
#include "frame_tap.hpp"
#include "outputs/files/gif_recorder.hpp"

using outputs::GifFrameSpan;
using starlit_test::FrameKeeper;
using Recording = starlit_test::Machine;

namespace {

std::filesystem::path temp_dir() {
    auto dir = std::filesystem::temp_directory_path() / ("starlit-gif-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

TEST(GifTiming, FramesMergeToAtLeastTwoCentisecondsAndTheTotalStaysExact) {
    const struct {
        double rate;
        std::vector<std::int64_t> first_delays;
        std::size_t gif_frames;  // in ten seconds of the advert
    } cases[] = {
        {70, {3, 3, 3, 2, 2, 3}, 399}, {60, {2, 3, 2, 3, 2, 3}, 400}, {50, {2, 2, 2, 2}, 500},
        {35, {3, 3, 3, 2, 3}, 350},    {1, {100, 100}, 10},
    };
    for (const auto& c : cases) {
        const auto frames = static_cast<std::int64_t>(c.rate);  // one second
        const auto spans = outputs::gif_frame_spans(frames * 10, c.rate);
        std::int64_t total = 0;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_GE(spans[i].delay_cs, 2) << c.rate << " fps, GIF frame " << i;
            if (c.rate >= 50 && i + 1 < spans.size()) {  // the last one may carry the tail
                EXPECT_LE(spans[i].delay_cs, 3) << c.rate << " fps, GIF frame " << i;
            }
            if (i < c.first_delays.size()) {
                EXPECT_EQ(spans[i].delay_cs, c.first_delays[i]) << c.rate << " fps, GIF frame " << i;
            }
            if (i > 0) {
                EXPECT_GT(spans[i].first_frame, spans[i - 1].first_frame);
            }
            total += spans[i].delay_cs;
        }
        EXPECT_EQ(total, 1000) << c.rate << " fps: ten seconds";
        EXPECT_EQ(spans.size(), c.gif_frames) << c.rate << " fps";
        if (c.rate <= 50) {
            for (std::size_t i = 0; i < spans.size(); ++i) EXPECT_EQ(spans[i].first_frame, static_cast<std::int64_t>(i));
        }
    }
    // A last piece shorter than 2 cs goes to the frame before it.
    EXPECT_EQ(outputs::gif_frame_spans(3, 70), (std::vector<GifFrameSpan>{{0, 4}}));
    EXPECT_EQ(outputs::gif_frame_spans(1, 70), (std::vector<GifFrameSpan>{{0, 1}}));
}

TEST_F(Recording, TheRecordedGifShowsEveryFrameItStandsFor) {
    const auto path = temp_dir() / "advert.gif";
    outputs::GifRecorder recorder(path.string(), 70);
    ASSERT_EQ(recorder.error(), "");
    FrameKeeper keeper;
    // Past the first message and a few colour steps.
    starlit_test::boot_headless(starlit_test::fixed_time, {&keeper, &recorder}, 230);
    advert::main_program();
    ASSERT_EQ(recorder.finish(), "");
    ASSERT_EQ(keeper.frames.size(), 230u);

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 320);
    EXPECT_EQ(gif->SHeight, 200);
    ASSERT_NE(gif->SColorMap, nullptr);
    ASSERT_EQ(gif->SColorMap->ColorCount, 256);
    const auto& vga = display::vga_default_palette();
    for (int i = 0; i < 256; ++i) {
        const auto c = gif->SColorMap->Colors[i];
        const auto want = vga[static_cast<std::size_t>(i)];
        ASSERT_EQ(c.Red, display::dac_to_8bit(want.r)) << i;
        ASSERT_EQ(c.Green, display::dac_to_8bit(want.g)) << i;
        ASSERT_EQ(c.Blue, display::dac_to_8bit(want.b)) << i;
    }
    // It loops forever: a NETSCAPE2.0 block with a loop count of 0 before the first image.
    bool loops = false;
    const SavedImage& first = gif->SavedImages[0];
    for (int e = 0; e + 1 < first.ExtensionBlockCount; ++e) {
        const auto& block = first.ExtensionBlocks[e];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
            const auto& sub = first.ExtensionBlocks[e + 1];
            loops = sub.ByteCount == 3 && sub.Bytes[0] == 1 && sub.Bytes[1] == 0 && sub.Bytes[2] == 0;
        }
    }
    EXPECT_TRUE(loops);

    // Composite every image and compare with the advert frame it shows: the one that begins
    // at its start time.
    std::map<std::int64_t, std::int64_t> frame_starting_at;  // centiseconds -> advert frame
    for (std::int64_t k = 229; k >= 0; --k) frame_starting_at[outputs::centiseconds_at(k, 70)] = k;
    std::vector<GifByteType> canvas(320 * 200, 0);
    std::int64_t time_cs = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        EXPECT_GE(control.DelayTime, 2) << "GIF frame " << i;
        const SavedImage& image = gif->SavedImages[i];
        const auto& d = image.ImageDesc;
        EXPECT_EQ(d.ColorMap, nullptr);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifByteType v = image.RasterBits[y * d.Width + x];
                if (v != control.TransparentColor) canvas[static_cast<std::size_t>((d.Top + y) * 320 + d.Left + x)] = v;
            }
        ASSERT_TRUE(frame_starting_at.count(time_cs)) << "GIF frame " << i << " starts between advert frames";
        const auto k = frame_starting_at[time_cs];
        const auto& expected = keeper.frames[static_cast<std::size_t>(k)].pixels;
        for (std::size_t p = 0; p < canvas.size(); ++p) {
            ASSERT_EQ(canvas[p], expected[p]) << "GIF frame " << i << " (advert frame " << k + 1 << ") at pixel "
                                              << p % 320 << "," << p / 320;
        }
        time_cs += control.DelayTime;
    }
    EXPECT_EQ(time_cs, outputs::centiseconds_at(230, 70)) << "the GIF lasts as long as the advert ran";
    DGifCloseFile(gif, &error);
    std::filesystem::remove_all(path.parent_path());
}

TEST(GifRecorderFile, AppearsOnlyWhenCompleteAndNeverInAnUnwritableDirectory) {
    const auto dir = temp_dir() / "locked";
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0500);
    const bool root_ignores_modes = ::access(dir.c_str(), W_OK) == 0;
    if (!root_ignores_modes) {
        outputs::GifRecorder locked((dir / "x.gif").string(), 70);
        EXPECT_NE(locked.error(), "");
        EXPECT_NE(locked.finish(), "");
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
    ::chmod(dir.c_str(), 0700);
    outputs::GifRecorder missing((dir / "no-such-dir" / "x.gif").string(), 70);
    EXPECT_NE(missing.error(), "");
    outputs::GifRecorder unwritable("/proc/starlit-advert.gif", 70);  // not even root may write there
    EXPECT_NE(unwritable.error(), "");
    EXPECT_FALSE(std::filesystem::exists("/proc/starlit-advert.gif"));

    // While recording, nothing stands under the target's name; a recorder that never saw a
    // frame leaves nothing behind at all.
    const auto target = dir / "advert.gif";
    {
        outputs::GifRecorder unused(target.string(), 70);
        EXPECT_EQ(unused.error(), "");
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_NE(unused.finish(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a temporary file was left behind";
    std::filesystem::remove_all(dir.parent_path());
}
