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

struct LineCase {
    const char* name;
    float x1, y1, x2, y2;
    Pixels expected;
};

}  // namespace

TEST_F(Drawing, LinesFollowTheTracingRuleAndClipWithoutBending) {
    const LineCase cases[] = {
        {"the rule's example", 0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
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
