// The 4:3 fit and the one enlargement every output that draws the screen larger uses.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "outputs/fit.hpp"

namespace {

using outputs::Area;

// The cases cover an exact 4:3 size, spare rows, spare columns and sizes too small to divide.
// 1280x1024 is bound by its width: 1280 * 3 / 4 = 960 rows, and the 64 left over put 32 above.
// 321x200 is bound by its height: 266.67 columns round to 267, and half of the 54 left over is 27.
// An empty 0x0 still gives a 1x1 area.
TEST(Fit, TheLargestCentredFourByThreeArea) {
    const struct {
        int width, height;
        Area area;
    } cases[] = {
        {960, 720, {0, 0, 960, 720}},     {1280, 1024, {0, 32, 1280, 960}}, {1920, 1080, {240, 0, 1440, 1080}},
        {200, 150, {0, 0, 200, 150}},     {321, 200, {27, 0, 267, 200}},    {1, 1, {0, 0, 1, 1}},
        {0, 0, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(outputs::fit_4_3(c.width, c.height), c.area) << c.width << "x" << c.height;
}

TEST(PixelMap, RowsRepeatByTheNearestNeighbourRule) {
    const outputs::PixelMap map(640, 480);
    std::vector<int> repeats(display::screen_height);
    // Counts how many output rows show each screen row. An entry of row_of outside 0 to 199 would
    // index past the vector.
    for (const int row : map.row_of) ++repeats[static_cast<std::size_t>(row)];
    // 480 rows for 200: 3, 2, 3, 2, 2 and again.
    constexpr int pattern[] = {3, 2, 3, 2, 2};
    for (std::size_t r = 0; r < repeats.size(); ++r) EXPECT_EQ(repeats[r], pattern[r % 5]) << r;
    for (const int column : map.column_of) EXPECT_LT(column, display::screen_width);
    // Screen column 319 starts at 638, so the 640 at the back is an end, not a start: it closes
    // the last column's run.
    EXPECT_EQ(map.first_column.back(), 640);
    EXPECT_EQ(map.first_row.back(), 480);
}

// enlarge draws a rectangle of the screen as the map says, pixel by pixel, at any size.
TEST(PixelMap, EnlargeDrawsEachPositionFromItsScreenPixel) {
    std::vector<int> screen(display::screen_width * display::screen_height);
    // Each screen pixel holds its own index, so a drawn value tells exactly which pixel it came
    // from.
    std::iota(screen.begin(), screen.end(), 0);
    const struct {
        int width, height;
        Area rectangle;
    } cases[] = {{640, 480, {0, 0, 320, 200}}, {960, 720, {10, 7, 33, 41}}, {200, 150, {300, 190, 20, 10}},
                 {320, 200, {5, 5, 1, 1}},     {1280, 960, {0, 199, 320, 1}}};
    for (const auto& c : cases) {
        const outputs::PixelMap map(c.width, c.height);
        const Area at = map.enlarged(c.rectangle);
        // The buffer holds the enlarged rectangle alone. No screen value is negative, so a -1 left
        // in it is a position never drawn.
        std::vector<int> out(static_cast<std::size_t>(at.width * at.height), -1);
        // The row asked for counts from the top of the screen, while the y drawn to counts from
        // the top of the enlarged rectangle.
        map.enlarge(
            c.rectangle,
            [&](int row) { return &screen[static_cast<std::size_t>(row * display::screen_width + c.rectangle.left)]; },
            [&](int y) { return &out[static_cast<std::size_t>(y * at.width)]; }, [](int v) { return v; });
        for (int y = 0; y < at.height; ++y) {
            for (int x = 0; x < at.width; ++x) {
                // Adding at.left turns x back into a position in the whole output, which
                // source_pixel needs.
                const int sx = outputs::source_pixel(at.left + x, c.width, display::screen_width);
                const int sy = outputs::source_pixel(at.top + y, c.height, display::screen_height);
                ASSERT_GE(sx, c.rectangle.left);
                ASSERT_LT(sx, c.rectangle.left + c.rectangle.width);
                // Screen pixel 10,7 must give 7 * 320 + 10 = 2250.
                ASSERT_EQ(out[static_cast<std::size_t>(y * at.width + x)], sy * display::screen_width + sx)
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
        }
    }
}

// Read the other way, the map says which screen pixels each position covers: what covered() says,
// at sizes below, at and above the screen's.
TEST(PixelMap, EachPositionCoversWhatCoveredSays) {
    // 3x700 shrinks across while it enlarges down, so the two directions must not share a scale.
    const struct {
        int width, height;
    } cases[] = {{200, 150}, {1, 1}, {319, 199}, {320, 200}, {400, 300}, {640, 480}, {3, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const outputs::PixelMap map(c.width, c.height);
        for (int x = 0; x < c.width; ++x) {
            const outputs::Span want = outputs::covered(x, c.width, display::screen_width), got = map.columns_covered(x);
            ASSERT_EQ(got.first, want.first) << "column " << x;
            ASSERT_EQ(got.end, want.end) << "column " << x;
        }
        for (int y = 0; y < c.height; ++y) {
            const outputs::Span want = outputs::covered(y, c.height, display::screen_height), got = map.rows_covered(y);
            ASSERT_EQ(got.first, want.first) << "row " << y;
            ASSERT_EQ(got.end, want.end) << "row " << y;
        }
        // Spans end one past their last pixel, so the last position must reach 320 and leave no
        // screen column out.
        EXPECT_EQ(map.columns_covered(c.width - 1).end, display::screen_width);
        EXPECT_EQ(map.rows_covered(c.height - 1).end, display::screen_height);
    }
}

}  // namespace
