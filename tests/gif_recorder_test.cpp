// The recorder: its timing rule, the GIF it writes read back with giflib, and how it writes.
#include <gif_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "fixture.hpp"
#include "frame_tap.hpp"
#include "outputs/files/gif_recorder.hpp"

using outputs::GifFrameSpan;
using starlit_test::FrameKeeper;
using Recording = starlit_test::Machine;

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

namespace {

// A GIF read back: each image composited over the ones before, as a viewer shows it, in colour.
struct DecodedGif {
    int width = 0, height = 0;
    std::vector<int> delays;                           // centiseconds, per image
    std::vector<std::vector<display::Rgb8>> pictures;  // width x height, per image
    std::vector<int> table_sizes;                      // the local colour table's entries, 0 for none
    bool loops = false;
    std::vector<display::Rgb8> global_colours;
};

DecodedGif decode_gif(const std::filesystem::path& path) {
    DecodedGif out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        ADD_FAILURE() << GifErrorString(error);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK || !gif->SColorMap) {
        ADD_FAILURE() << "not a whole GIF with a global colour table";
        DGifCloseFile(gif, &error);
        return out;
    }
    out.width = gif->SWidth, out.height = gif->SHeight;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType c = gif->SColorMap->Colors[i];
        out.global_colours.push_back({c.Red, c.Green, c.Blue});
    }
    // It loops forever: a NETSCAPE2.0 block with a loop count of 0 before the first image.
    const SavedImage& first = gif->SavedImages[0];
    for (int e = 0; e + 1 < first.ExtensionBlockCount; ++e) {
        const auto& block = first.ExtensionBlocks[e];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
            const auto& sub = first.ExtensionBlocks[e + 1];
            out.loops = sub.ByteCount == 3 && sub.Bytes[0] == 1 && sub.Bytes[1] == 0 && sub.Bytes[2] == 0;
        }
    }
    std::vector<display::Rgb8> canvas(static_cast<std::size_t>(out.width * out.height), display::Rgb8{0, 0, 0});
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        const SavedImage& image = gif->SavedImages[i];
        const auto& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const GifByteType v = image.RasterBits[y * d.Width + x];
                if (v == control.TransparentColor) continue;
                const GifColorType c = map->Colors[v];
                canvas[static_cast<std::size_t>((d.Top + y) * out.width + d.Left + x)] = {c.Red, c.Green, c.Blue};
            }
        out.delays.push_back(control.DelayTime);
        out.pictures.push_back(canvas);
        out.table_sizes.push_back(d.ColorMap ? d.ColorMap->ColorCount : 0);
    }
    DGifCloseFile(gif, &error);
    return out;
}

// The advert frame `k` as the recording should show it: each recorded pixel the colour of the
// screen pixel under it, with `column_of` and `row_of` saying which.
std::vector<display::Rgb8> expected_picture(const display::StillPicture& frame, const std::vector<int>& column_of,
                                            const std::vector<int>& row_of) {
    std::vector<display::Rgb8> out;
    for (const int row : row_of)
        for (const int column : column_of) out.push_back(frame.palette[frame.index(column, row)]);
    return out;
}

// A recording of the first 230 frames (past the first message and a few colour steps) at `size`,
// with every advert frame kept.
struct RecordedRun {
    DecodedGif gif;
    std::vector<display::StillPicture> frames;
};
RecordedRun record_run(const std::filesystem::path& path, outputs::RecordSize size) {
    RecordedRun run;
    outputs::GifRecorder recorder(path.string(), 70, size);
    EXPECT_EQ(recorder.error(), "");
    FrameKeeper keeper;
    starlit_test::boot_headless(starlit_test::fixed_time, {&keeper, &recorder}, 230);
    advert::main_program();
    EXPECT_EQ(recorder.finish(), "");
    run.frames = std::move(keeper.frames);
    EXPECT_EQ(run.frames.size(), 230u);
    run.gif = decode_gif(path);
    return run;
}

// Every image shows the advert frame that begins at its start time, and the GIF lasts as long
// as the advert ran.
void expect_frames_shown(const RecordedRun& run, const std::vector<int>& column_of, const std::vector<int>& row_of) {
    std::map<std::int64_t, std::int64_t> frame_starting_at;  // centiseconds -> advert frame
    for (std::int64_t k = 229; k >= 0; --k) frame_starting_at[outputs::centiseconds_at(k, 70)] = k;
    ASSERT_FALSE(run.gif.pictures.empty());
    std::int64_t time_cs = 0;
    for (std::size_t i = 0; i < run.gif.pictures.size(); ++i) {
        EXPECT_GE(run.gif.delays[i], 2) << "GIF frame " << i;
        ASSERT_TRUE(frame_starting_at.count(time_cs)) << "GIF frame " << i << " starts between advert frames";
        const auto k = frame_starting_at[time_cs];
        const auto expected = expected_picture(run.frames[static_cast<std::size_t>(k)], column_of, row_of);
        const auto& got = run.gif.pictures[i];
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t p = 0; p < got.size(); ++p) {
            ASSERT_EQ(got[p], expected[p]) << "GIF frame " << i << " (advert frame " << k + 1 << ") at pixel "
                                           << p % column_of.size() << "," << p / column_of.size();
        }
        time_cs += run.gif.delays[i];
    }
    EXPECT_EQ(time_cs, outputs::centiseconds_at(230, 70)) << "the GIF lasts as long as the advert ran";
}

// A directory of its own, removed at the end of the test even when an assertion ends it early.
struct ScratchDir {
    std::filesystem::path path;
    explicit ScratchDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / ("starlit-gif-" + std::to_string(::getpid()) + "-" + name)) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

TEST_F(Recording, TheExactGifShowsEveryFrameItStandsFor) {
    const ScratchDir dir("exact");
    const RecordedRun run = record_run(dir.path / "advert.gif", {320, 200});
    EXPECT_EQ(run.gif.width, 320);
    EXPECT_EQ(run.gif.height, 200);
    EXPECT_TRUE(run.gif.loops);
    // The global colour table holds every colour of the VGA palette the advert starts with (in
    // the order the first frame shows them, so that small numbers make small codes).
    ASSERT_EQ(run.gif.global_colours.size(), 256u);
    const auto& vga = display::vga_default_palette();
    for (std::size_t i = 0; i < 256; ++i) {
        const display::Rgb8 want{display::dac_to_8bit(vga[i].r), display::dac_to_8bit(vga[i].g),
                                 display::dac_to_8bit(vga[i].b)};
        EXPECT_NE(std::find(run.gif.global_colours.begin(), run.gif.global_colours.end(), want),
                  run.gif.global_colours.end())
            << "colour " << i;
    }
    std::vector<int> columns(320), rows(200);
    for (int x = 0; x < 320; ++x) columns[static_cast<std::size_t>(x)] = x;
    for (int y = 0; y < 200; ++y) rows[static_cast<std::size_t>(y)] = y;
    expect_frames_shown(run, columns, rows);
}

TEST_F(Recording, TheDefaultGifIsTheWindowsFourByThreeEnlargement) {
    const ScratchDir dir("four-three");
    const RecordedRun run = record_run(dir.path / "advert.gif", outputs::record_size(outputs::FileFormat::Gif, {}, false));
    ASSERT_EQ(run.gif.width, 640);
    ASSERT_EQ(run.gif.height, 480);
    EXPECT_TRUE(run.gif.loops);
    // Each pixel two wide; the 200 rows fill 480 as the window's 1.2 aspect does: repeated
    // 3, 2, 3, 2, 2 times over and over (12 rows for each 5).
    std::vector<int> columns, rows;
    for (int x = 0; x < 320; ++x) columns.insert(columns.end(), 2, x);
    const int pattern[5] = {3, 2, 3, 2, 2};
    for (int y = 0; y < 200; ++y) rows.insert(rows.end(), static_cast<std::size_t>(pattern[y % 5]), y);
    ASSERT_EQ(rows.size(), 480u);
    expect_frames_shown(run, columns, rows);
    // Small colour tables make small codes: an image's own table holds only the few colours it
    // shows.
    for (std::size_t i = 0; i < run.gif.table_sizes.size(); ++i) EXPECT_LE(run.gif.table_sizes[i], 16) << "image " << i;
}

TEST(GifRecorderFile, AppearsOnlyWhenCompleteAndNeverInAnUnwritableDirectory) {
    const outputs::RecordSize exact{320, 200};
    const ScratchDir scratch("locked");
    const auto& dir = scratch.path;
    ::chmod(dir.c_str(), 0500);
    const bool root_ignores_modes = ::access(dir.c_str(), W_OK) == 0;
    if (!root_ignores_modes) {
        outputs::GifRecorder locked((dir / "x.gif").string(), 70, exact);
        EXPECT_NE(locked.error(), "");
        EXPECT_NE(locked.finish(), "");
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
    ::chmod(dir.c_str(), 0700);
    outputs::GifRecorder missing((dir / "no-such-dir" / "x.gif").string(), 70, exact);
    EXPECT_NE(missing.error(), "");
    outputs::GifRecorder unwritable("/proc/starlit-advert.gif", 70, exact);  // not even root may write there
    EXPECT_NE(unwritable.error(), "");
    EXPECT_FALSE(std::filesystem::exists("/proc/starlit-advert.gif"));

    // While recording, nothing stands under the target's name; a recorder that never saw a
    // frame leaves nothing behind at all.
    const auto target = dir / "advert.gif";
    {
        outputs::GifRecorder unused(target.string(), 70, exact);
        EXPECT_EQ(unused.error(), "");
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_NE(unused.finish(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a temporary file was left behind";
}
