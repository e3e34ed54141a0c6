// The starfield: layers, placement, movement, wrapping, and what the sky looks like over time.
#include <map>

#include "fixture.hpp"

using advert::state;
using advert::StarLayer;

namespace {

using advert::stroke_rows;

// Each test starts from a sky already placed from the fixed clock reading, then overwrites the
// stars it cares about in the shared state. Frames advance only when a test calls frame(), so
// positions can be worked out exactly.
class Starfield : public starlit_test::Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        advert::start_up();
    }
    // Puts every star but `keep` where it neither wraps for a while nor meets the test's pixels.
    void park_stars_except(int keep) {
        // Star indices start at 1, so a `keep` of 0 parks all 75. From column 20 a fast star
        // passes 325 on its 102nd frame (20 + 3 * 102 = 326). Until then no parked star wraps and
        // uses up the random value meant for the kept one.
        for (int i = 1; i <= 75; ++i) {
            if (i == keep) continue;
            state.star_x[i] = 20;
            state.star_y[i] = 199;
        }
    }
    void frame() { advert::run_frame(); }
    std::uint8_t px(int x, int y) { return display().pixel(x, y); }
};

// A seed whose first random value puts a wrapped star on `row` (before the stroke-row move).
double seed_giving_row(int row) {
    // Tries seeds 0, 1, 2 and so on; row 120, for example, needs a first value from 0.6 up to
    // 0.605. A row outside 0 to 199 would loop forever. The search itself uses up the value, so
    // callers must seed again with the result.
    for (double s = 0;; s += 1) {
        Random::seed(s);
        if (services::floor_of_product(Random::next(), 200) == row) return s;
    }
}

}  // namespace

TEST_F(Starfield, LayersFollowTheIndexWithBoundsNineNineteenAndThirtySeven) {
    // Slow covers two separate ranges, 10 to 18 and 38 to 75, hence 9 + 38 = 47 slow stars below.
    const std::map<int, StarLayer> bounds = {{1, StarLayer::Fast},    {9, StarLayer::Fast},   {10, StarLayer::Slow},
                                             {18, StarLayer::Slow},   {19, StarLayer::Medium}, {37, StarLayer::Medium},
                                             {38, StarLayer::Slow},   {75, StarLayer::Slow}};
    for (auto [i, layer] : bounds) EXPECT_EQ(advert::star_layer(static_cast<float>(i)), layer) << "star " << i;
    std::map<StarLayer, int> counts;
    for (int i = 1; i <= 75; ++i) ++counts[advert::star_layer(static_cast<float>(i))];
    EXPECT_EQ(counts[StarLayer::Fast], 9);
    EXPECT_EQ(counts[StarLayer::Medium], 19);
    EXPECT_EQ(counts[StarLayer::Slow], 47);
    EXPECT_EQ(advert::star_speed(StarLayer::Fast), 3);
    EXPECT_EQ(advert::star_speed(StarLayer::Medium), 2);
    EXPECT_EQ(advert::star_speed(StarLayer::Slow), 1);
    EXPECT_EQ(advert::star_colour(StarLayer::Fast), 15);
    EXPECT_EQ(advert::star_colour(StarLayer::Medium), 7);
    EXPECT_EQ(advert::star_colour(StarLayer::Slow), 8);
}

TEST_F(Starfield, PlacementTakesRowThenColumnFromEachPairOfRandomValues) {
    // Start-up seeds from the clock, so seeding with the same reading replays the 150 values it
    // used, row before column.
    Random::seed(static_cast<double>(starlit_test::fixed_time));
    for (int i = 1; i <= 75; ++i) {
        EXPECT_EQ(state.star_y[i], services::floor_of_product(Random::next(), 200)) << "star " << i;
        EXPECT_EQ(state.star_x[i], services::floor_of_product(Random::next(), 320)) << "star " << i;
    }
    // The index is left one past the last star, as a finished counting loop leaves it.
    EXPECT_EQ(state.star_index, 76);
    for (auto p : display().frame.pixels) ASSERT_EQ(p, 0) << "placing draws nothing";
}

TEST_F(Starfield, AFastStarCrossesTheRightEdgeAndComesBackAtColumnSeven) {
    park_stars_except(1);
    state.star_x[1] = 318;
    state.star_y[1] = 100;
    // A star erases at its column minus its speed, here 318 - 3 = 315. The planted pixel proves
    // the erase happens, since an empty spot would read 0 anyway.
    Screen::draw(315, 100, 315, 100, 9, Screen::Shape::Line);
    const double seed = seed_giving_row(120);
    Random::seed(seed);

    frame();  // erases (315, 100), draws (318, 100), column 321
    EXPECT_EQ(px(315, 100), 0);
    EXPECT_EQ(px(318, 100), 15);
    EXPECT_EQ(state.star_x[1], 321);
    frame();  // erases (318, 100), draws (321, 100) off screen, column 324
    EXPECT_EQ(px(318, 100), 0);
    EXPECT_EQ(state.star_x[1], 324);
    frame();  // draws (324, 100) off screen; 327 is past 325: column 7, a new row
    EXPECT_EQ(state.star_x[1], 7);
    EXPECT_EQ(state.star_y[1], 120);
    for (int x = 0; x < 320; ++x) EXPECT_EQ(px(x, 100), 0) << "a stray pixel at column " << x;
    // After the wrap the star erases column 7 - 3 = 4, where it was never drawn, so again a pixel
    // is planted to be erased.
    Screen::draw(4, 120, 4, 120, 9, Screen::Shape::Line);
    frame();  // erases (4, 120), draws (7, 120), column 10
    EXPECT_EQ(px(4, 120), 0);
    EXPECT_EQ(px(7, 120), 15);
    EXPECT_EQ(state.star_x[1], 10);
}

TEST_F(Starfield, ASlowStarAtColumn325DoesNotWrapUntilTheNextFrame) {
    park_stars_except(10);
    state.star_x[10] = 324;
    state.star_y[10] = 80;
    frame();
    // The limit is strict: 325 stays, and 326 becomes 326 - 320 = 6.
    EXPECT_EQ(state.star_x[10], 325);
    EXPECT_EQ(state.star_y[10], 80);
    frame();
    EXPECT_EQ(state.star_x[10], 6);
}

TEST_F(Starfield, AWrappedStarIsMovedOffTheStrokeRowsOnce) {
    // Random row on the left, final row on the right. A stroke row moves down by two, as 47 to 49;
    // other rows, such as 46, stay.
    const std::map<int, int> rows = {{10, 12}, {25, 27}, {17, 19}, {40, 42}, {47, 49}, {48, 50},
                                     {55, 57}, {12, 12}, {199, 199}, {0, 0}, {46, 46}};
    for (auto [drawn, landed] : rows) {
        park_stars_except(1);
        // One fast step gives 328, which wraps to 8 in this very frame.
        state.star_x[1] = 325;
        Random::seed(seed_giving_row(drawn));
        frame();
        EXPECT_EQ(state.star_x[1], 8);
        EXPECT_EQ(state.star_y[1], landed) << "random row " << drawn;
    }
}

TEST_F(Starfield, AFastStarPlacedAtColumnZeroErasesOffTheScreenWithoutError) {
    park_stars_except(1);
    state.star_x[1] = 0;
    state.star_y[1] = 30;
    // The erase falls at column 0 - 3 = -3.
    frame();
    EXPECT_EQ(px(0, 30), 15);
    EXPECT_EQ(state.star_x[1], 3);
}

TEST_F(Starfield, AnEraseBlanksAStarOfLowerIndexDrawnThereInTheSameFrame) {
    park_stars_except(0);
    state.star_x[1] = 50, state.star_y[1] = 60;  // fast: drawn at 50
    // Stars are handled in index order, each erasing and then drawing, so star 10 clears 51 - 1 =
    // 50 after star 1 has lit it.
    state.star_x[10] = 51, state.star_y[10] = 60;  // slow: erases 50 after star 1 drew it
    frame();
    EXPECT_EQ(px(50, 60), 0);
    EXPECT_EQ(px(51, 60), 8);
}

TEST_F(Starfield, OverManyFramesStarsLeaveNoTrailAndAvoidTheStrokeRows) {
    // Placement does not avoid the stroke rows, only a wrap does, so the run must outlast the
    // slowest star's first crossing.
    for (int n = 1; n <= 700; ++n) {
        // In this frame every star is drawn where it stands before the frame.
        std::map<std::pair<int, int>, int> drawn;
        for (int i = 1; i <= 75; ++i) drawn[{static_cast<int>(state.star_x[i]), static_cast<int>(state.star_y[i])}] = i;
        frame();
        for (int i = 1; i <= 75; ++i) {
            ASSERT_GE(state.star_y[i], 0);
            ASSERT_LE(state.star_y[i], 199);
            ASSERT_GE(state.star_x[i], 0);
            ASSERT_LE(state.star_x[i], 325);
        }
        int star_pixels = 0;
        for (int y = 60; y < 200; ++y) {
            if (y >= 152 && y <= 159) continue;  // the message line
            for (int x = 0; x < 320; ++x) {
                const auto v = px(x, y);
                if (v == 0) continue;
                ++star_pixels;
                ASSERT_TRUE(drawn.count({x, y})) << "a stray pixel at " << x << "," << y << " in frame " << n;
            }
        }
        // Fewer is normal: stars may overlap, be erased by a later one, stand in columns 320 to
        // 325 or lie in the skipped rows.
        ASSERT_LE(star_pixels, 75);
    }
    // By now every star has wrapped at least once (a slow star needs 326 frames to cross).
    for (int i = 1; i <= 75; ++i)
        for (int row : stroke_rows) EXPECT_NE(state.star_y[i], row) << "star " << i;
}

TEST_F(Starfield, TheSameClockReadingGivesTheSameSkyAndAnotherADifferentOne) {
    auto sky_after = [this](float clock, int frames) {
        // Every call needs its own machine, and start-up must run again after the boot so that the
        // stars are placed from `clock` and not from the fixture's reading.
        SetUp();
        starlit_test::boot_headless(clock);
        advert::start_up();
        for (int n = 0; n < frames; ++n) advert::run_frame();
        // Copied before the machine is torn down.
        auto pixels = display().frame.pixels;
        TearDown();
        return pixels;
    };
    // 400 frames take even slow stars past a wrap, so the comparison covers the rows drawn later
    // as well as the first placement.
    EXPECT_EQ(sky_after(100.5f, 400), sky_after(100.5f, 400));
    EXPECT_NE(sky_after(100.5f, 400), sky_after(100.51f, 400));
}
