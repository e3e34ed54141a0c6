// Golden frames: the frames of a run with a fixed seed must match the pinned table, pixel for pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "golden/golden.hpp"
#include "outputs/files/png_file.hpp"

namespace {

// Each line is a frame number, white space and the hash as text, and the hash stays text to be
// compared with hash_text. A table that cannot be opened gives an empty map, which the size check
// in the test turns into a failure.
std::map<long long, std::string> pinned_hashes() {
    std::map<long long, std::string> out;
    std::ifstream table(std::string(STARLIT_GOLDEN_DIR) + "/" + golden::table_name);
    std::string line;
    while (std::getline(table, line)) {
        // A line kept by mistake would be stored under frame 0, since a failed read of a number
        // leaves 0.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        long long frame = 0;
        std::string hash;
        fields >> frame >> hash;
        out[frame] = hash;
    }
    return out;
}

// Where a frame differs from its golden PNG: the first pixel, or the first palette entry.
std::string first_difference(long long frame, const display::StillPicture& got) {
    display::StillPicture want;
    const std::string path = std::string(STARLIT_GOLDEN_DIR) + "/" + golden::png_name(frame);
    // The text returned continues the test's sentence "frame N differs, ...".
    if (!outputs::read_indexed_png(path, want)) return "and " + path + " cannot be read";
    for (int y = 0; y < display::screen_height; ++y)
        for (int x = 0; x < display::screen_width; ++x)
            if (got.index(x, y) != want.index(x, y)) {
                return "first at pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): index " +
                       std::to_string(got.index(x, y)) + ", golden " + std::to_string(want.index(x, y));
            }
    for (int i = 0; i < 256; ++i)
        if (!(got.palette[static_cast<std::size_t>(i)] == want.palette[static_cast<std::size_t>(i)]))
            return "first at palette entry " + std::to_string(i);
    // Pixels and palette both equal the PNG, so only the pinned hash is out of step.
    return "though the golden PNG matches: regenerate the table";
}

}  // namespace

TEST(GoldenFrames, EveryPinnedFrameIsUnchanged) {
    const auto pinned = pinned_hashes();
    // Checked before the capture, so an incomplete table ends the test without running the advert.
    ASSERT_EQ(pinned.size(), std::size(golden::frames)) << "tests/golden/frames.txt is incomplete: run make golden";
    const auto frames = golden::capture();
    ASSERT_EQ(frames.size(), std::size(golden::frames));
    for (const auto& [frame, pixels] : frames) {
        const std::string got = golden::hash_text(golden::hash(pixels));
        // The message is built only when the hashes differ, so a passing frame never reads its
        // PNG.
        EXPECT_EQ(got, pinned.at(frame)) << "frame " << frame << " differs, " << first_difference(frame, pixels)
                                         << " (if the change is meant: make golden)";
    }
}
