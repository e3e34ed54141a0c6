#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "fixture.hpp"
#include "services/failure.hpp"

using Screen::Shape;
using Pixels = std::set<std::pair<int, int>>;

namespace {

class Drawing : public starlit_test::Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        enter_graphics();
    }
    // Every pixel that is not 0, as (x, y).
    Pixels set_pixels() {
        Pixels out;
        for (int y = 0; y < display::screen_height; ++y)
            for (int x = 0; x < display::screen_width; ++x)
                if (display().pixel(x, y)) out.insert({x, y});
        return out;
    }
};

// The tracing rule written plainly, as a reader states it: from the end point with the smaller x,
// pixel i (0 to major) lies i along the major axis and floor(i x minor / major + 3/4) along the
// minor one; only the pixels on the 320x200 screen are set. Here each column (or row) of the
// screen finds its pixel of the line, with a division of its own. The fast routine of the
// services must set exactly these pixels.
int low_16_bits(long v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

void plain_line(display::Pixels& out, long x1, long y1, long x2, long y2, std::uint8_t colour) {
    int ax = low_16_bits(x1), ay = low_16_bits(y1), bx = low_16_bits(x2), by = low_16_bits(y2);
    if (bx < ax) std::swap(ax, bx), std::swap(ay, by);
    const long long dx = bx - ax, dy = by > ay ? by - ay : ay - by;
    const int step_y = by < ay ? -1 : 1;
    const bool x_major = dx >= dy;
    const long long major = std::max(dx, dy), minor = std::min(dx, dy);
    const auto along_minor = [&](long long i) { return major == 0 ? 0 : (4 * i * minor + 3 * major) / (4 * major); };
    const auto set = [&](long long x, long long y) {
        if (x >= 0 && x < display::screen_width && y >= 0 && y < display::screen_height)
            out[static_cast<std::size_t>(y * display::screen_width + x)] = colour;
    };
    if (x_major) {
        for (long long x = 0; x < display::screen_width; ++x) {
            const long long i = x - ax;
            if (0 <= i && i <= major) set(x, ay + step_y * along_minor(i));
        }
    } else {
        for (long long y = 0; y < display::screen_height; ++y) {
            const long long i = (y - ay) * step_y;
            if (0 <= i && i <= major) set(ax + along_minor(i), y);
        }
    }
}

// A box outline is its four sides, each a line.
void plain_box(display::Pixels& out, long x1, long y1, long x2, long y2, std::uint8_t colour) {
    plain_line(out, x1, y2, x2, y2, colour);
    plain_line(out, x1, y1, x2, y1, colour);
    plain_line(out, x2, y1, x2, y2, colour);
    plain_line(out, x1, y1, x1, y2, colour);
}

// A filled box: every pixel of the rectangle between the corners that is on the screen.
void plain_filled_box(display::Pixels& out, long x1, long y1, long x2, long y2, std::uint8_t colour) {
    const int ax = low_16_bits(x1), ay = low_16_bits(y1), bx = low_16_bits(x2), by = low_16_bits(y2);
    for (int y = std::max(std::min(ay, by), 0); y <= std::min(std::max(ay, by), display::screen_height - 1); ++y)
        for (int x = std::max(std::min(ax, bx), 0); x <= std::min(std::max(ax, bx), display::screen_width - 1); ++x)
            out[static_cast<std::size_t>(y * display::screen_width + x)] = colour;
}

struct LineCase {
    const char* name;
    float x1, y1, x2, y2;
    Pixels expected;
};

}  // namespace

TEST_F(Drawing, LinesFollowTheTracingRuleAndClipWithoutBending) {
    const LineCase cases[] = {
        {"one row in four columns: (0,0) to (4,1)", 0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"the same line given backwards", 4, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"rising, traced from the left end", 4, 0, 0, 1, {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"steep", 0, 0, 1, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {"steep, rising from the left end", 1, 0, 0, 4, {{0, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}}},
        {"minor 2 over major 5", 0, 0, 5, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"pure diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"one pixel", 5, 5, 5, 5, {{5, 5}}},
        {"vertical, given upwards", 3, 5, 3, 2, {{3, 2}, {3, 3}, {3, 4}, {3, 5}}},
        {"horizontal", 7, 9, 3, 9, {{3, 9}, {4, 9}, {5, 9}, {6, 9}, {7, 9}}},
        {"cut at the left edge", -4, 0, 4, 2, {{0, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"cut at the top edge", 0, -3, 0, 2, {{0, 0}, {0, 1}, {0, 2}}},
        {"cut at the right edge", 318, 10, 322, 11, {{318, 10}, {319, 11}}},
        {"cut at the bottom edge", 10, 198, 10, 203, {{10, 198}, {10, 199}}},
        {"steep, cut at the bottom while rising", 0, 203, 1, 196, {{1, 196}, {1, 197}, {1, 198}, {1, 199}}},
        {"wholly left", -10, 5, -1, 50, {}},
        {"wholly right", 320, 0, 400, 10, {}},
        {"wholly above", 5, -10, 50, -1, {}},
        {"wholly below", 0, 200, 10, 250, {}},
        {"a point off screen", -3, 100, -3, 100, {}},
        {"only the low 16 bits count", 65541, 3, 65541, 3, {{5, 3}}},
        {"65535 is -1", 65535, 3, 65535, 3, {}},
        {"2.5 rounds to 2", 2.5f, 3.5f, 2.5f, 3.5f, {{2, 4}}},
    };
    for (const auto& c : cases) {
        display().frame.pixels.fill(0);
        Screen::draw(c.x1, c.y1, c.x2, c.y2, 9, Shape::Line);
        EXPECT_EQ(set_pixels(), c.expected) << c.name;
    }
}

// End points on and around the screen's edges, far off it, and past the 16 bits that count
// (65541 is 5, 65535 is -1, 32768 is -32768): every line, box and filled box between any two.
TEST_F(Drawing, LinesAndBoxesBetweenAnyTwoCornersAreThePlainRulesPixels) {
    const long xs[] = {-32768, -321, -1, 0, 1, 2, 159, 318, 319, 320, 32767, 65541};
    const long ys[] = {32768, -201, -1, 0, 1, 3, 99, 198, 199, 200, 32767, 65535};
    std::vector<std::pair<long, long>> points;
    for (long x : xs)
        for (long y : ys) points.emplace_back(x, y);
    int failures = 0;
    display::Pixels expected{};
    const struct {
        Shape shape;
        const char* name;
        void (*plain)(display::Pixels&, long, long, long, long, std::uint8_t);
    } shapes[] = {{Shape::Line, "line", plain_line}, {Shape::Box, "box", plain_box},
                  {Shape::FilledBox, "filled box", plain_filled_box}};
    for (const auto& s : shapes) {
        for (auto [x1, y1] : points) {
            for (auto [x2, y2] : points) {
                expected.fill(0);
                s.plain(expected, x1, y1, x2, y2, 9);
                // The end points as Numbers, and as integers.
                display().frame.pixels.fill(0);
                Screen::draw(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                             static_cast<float>(y2), 9, s.shape);
                if (display().frame.pixels != expected && ++failures <= 10)
                    ADD_FAILURE() << s.name << " from (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
                display().frame.pixels.fill(0);
                Screen::draw(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2), 9,
                             s.shape);
                if (display().frame.pixels != expected && ++failures <= 10)
                    ADD_FAILURE() << s.name << " from integers (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2
                                  << ")";
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Every line with both end points within four pixels of a corner of the screen (on it or off it),
// and every line from near one corner to near the opposite one: all slopes and short lengths,
// lines wholly on the screen and lines cut by one or two edges.
TEST_F(Drawing, EveryLineBetweenPointsNearTheCornersIsThePlainRulesPixels) {
    struct Point {
        long x, y;
    };
    const auto near = [](long cx, long cy) {
        std::vector<Point> out;
        for (long y = cy - 4; y <= cy + 4; ++y)
            for (long x = cx - 4; x <= cx + 4; ++x) out.push_back({x, y});
        return out;
    };
    const std::vector<Point> top_left = near(0, 0), bottom_right = near(319, 199), top_right = near(319, 0),
                             bottom_left = near(0, 199);
    const std::pair<const std::vector<Point>*, const std::vector<Point>*> pairs[] = {
        {&top_left, &top_left},       {&bottom_right, &bottom_right}, {&top_right, &top_right},
        {&bottom_left, &bottom_left}, {&top_left, &bottom_right},     {&bottom_left, &top_right},
    };
    int failures = 0;
    display::Pixels expected{};
    for (auto [from, to] : pairs) {
        for (const Point& a : *from) {
            for (const Point& b : *to) {
                display().frame.pixels.fill(0);
                expected.fill(0);
                Screen::draw(static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y),
                             9, Shape::Line);
                plain_line(expected, a.x, a.y, b.x, b.y, 9);
                if (display().frame.pixels != expected && ++failures <= 10)
                    ADD_FAILURE() << "line from (" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y << ")";
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Rows are set in runs of up to eight pixels at a time, columns one pixel a row: every row and
// every column between any two end points from 2 before the screen to 2 past it sets exactly its
// pixels, and nothing in the rows (or columns) beside it.
TEST_F(Drawing, EveryRowAndColumnSetsExactlyItsPixels) {
    int failures = 0;
    const auto row_of = [&](int y) {
        std::vector<std::uint8_t> out;
        for (int x = 0; x < display::screen_width; ++x) out.push_back(display().pixel(x, y));
        return out;
    };
    for (int a = -2; a < display::screen_width + 2; ++a) {
        for (int b = -2; b < display::screen_width + 2; ++b) {
            Screen::draw(a, 100, b, 100, 9, Shape::Line);
            std::vector<std::uint8_t> expected(display::screen_width, 0);
            for (int x = std::max(std::min(a, b), 0); x <= std::min(std::max(a, b), display::screen_width - 1); ++x)
                expected[static_cast<std::size_t>(x)] = 9;
            const bool beside_clear = row_of(99) == std::vector<std::uint8_t>(display::screen_width, 0) &&
                                      row_of(101) == std::vector<std::uint8_t>(display::screen_width, 0);
            if ((row_of(100) != expected || !beside_clear) && ++failures <= 10)
                ADD_FAILURE() << "row from " << a << " to " << b;
            Screen::draw(-1000, 100, 1000, 100, 0, Shape::Line);
        }
    }
    const auto column_of = [&](int x) {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < display::screen_height; ++y) out.push_back(display().pixel(x, y));
        return out;
    };
    for (int a = -2; a < display::screen_height + 2; ++a) {
        for (int b = -2; b < display::screen_height + 2; ++b) {
            Screen::draw(160, a, 160, b, 9, Shape::Line);
            std::vector<std::uint8_t> expected(display::screen_height, 0);
            for (int y = std::max(std::min(a, b), 0); y <= std::min(std::max(a, b), display::screen_height - 1); ++y)
                expected[static_cast<std::size_t>(y)] = 9;
            const bool beside_clear = column_of(159) == std::vector<std::uint8_t>(display::screen_height, 0) &&
                                      column_of(161) == std::vector<std::uint8_t>(display::screen_height, 0);
            if ((column_of(160) != expected || !beside_clear) && ++failures <= 10)
                ADD_FAILURE() << "column from " << a << " to " << b;
            Screen::draw(160, -1000, 160, 1000, 0, Shape::Line);
        }
    }
    EXPECT_EQ(failures, 0);
}

// Lines of every slope and length up to a few screens, most of them cut by one or two edges.
TEST_F(Drawing, ManyRandomLinesAreThePlainRulesPixels) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> x(-500, 820), y(-400, 600), near(-12, 12);
    int failures = 0;
    display::Pixels expected{};
    for (int n = 0; n < 20000; ++n) {
        const long x1 = x(random), y1 = y(random);
        // Half of them short, where the slopes are coarsest.
        const bool short_line = n % 2 == 0;
        const long x2 = short_line ? x1 + near(random) : x(random), y2 = short_line ? y1 + near(random) : y(random);
        display().frame.pixels.fill(0);
        expected.fill(0);
        Screen::draw(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2), 9,
                     Shape::Line);
        plain_line(expected, x1, y1, x2, y2, 9);
        if (display().frame.pixels != expected && ++failures <= 10)
            ADD_FAILURE() << "line from (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(Drawing, ALineAcrossTheWholeScreenSetsEveryColumnOfItsRow) {
    Screen::draw(-1000, 100, 1000, 100, 9, Shape::Line);
    const Pixels got = set_pixels();
    EXPECT_EQ(got.size(), 320u);
    EXPECT_TRUE(got.count({0, 100}) && got.count({319, 100}));
}

TEST_F(Drawing, OnlyTheLowEightBitsOfTheColourCount) {
    Screen::draw(1, 1, 1, 1, 256 + 7, Shape::Line);
    Screen::draw(2, 1, 2, 1, 511, Shape::Line);
    EXPECT_EQ(display().pixel(1, 1), 7);
    EXPECT_EQ(display().pixel(2, 1), 255);
}

TEST_F(Drawing, BoxIsAnOutlineAndTwoRowsHighIsSolid) {
    Screen::draw(10, 20, 14, 23, 5, Shape::Box);
    Pixels outline;
    for (int x = 10; x <= 14; ++x) outline.insert({x, 20}), outline.insert({x, 23});
    for (int y = 20; y <= 23; ++y) outline.insert({10, y}), outline.insert({14, y});
    EXPECT_EQ(set_pixels(), outline);

    display().frame.pixels.fill(0);
    Screen::draw(60, 47, 54, 48, 7, Shape::Box);  // a hyphen of the word mark, corners reversed
    Pixels solid;
    for (int x = 54; x <= 60; ++x) solid.insert({x, 47}), solid.insert({x, 48});
    EXPECT_EQ(set_pixels(), solid);
}

TEST_F(Drawing, FilledBoxSetsEveryPixelAndClips) {
    Screen::draw(317, 198, 330, 190, 4, Shape::FilledBox);
    Pixels expected;
    for (int x = 317; x <= 319; ++x)
        for (int y = 190; y <= 198; ++y) expected.insert({x, y});
    EXPECT_EQ(set_pixels(), expected);
}

TEST_F(Drawing, FailsInTheTextModeAndForUnknownShapes) {
    EXPECT_THROW(Screen::draw(0, 0, 1, 1, 1, static_cast<Shape>(7)), services::Failure);
    Screen::set_mode(Screen::ScreenMode::Text);
    try {
        Screen::draw(0, 0, 1, 1, 1, Shape::Line);
        ADD_FAILURE() << "drawing in the text mode did not fail";
    } catch (const services::Failure& f) {
        EXPECT_STREQ(f.what(), "Illegal function call");
        EXPECT_EQ(f.site, services::Site::DrawInTextMode);
    }
}
