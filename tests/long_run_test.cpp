// One headless, unpaced run past frame 16,777,216, where the single-precision frame counter
// stops growing: the stars go on moving, the word mark is still drawn, its colour stands still.
#include "fixture.hpp"

using advert::state;
using LongRun = starlit_test::Machine;

TEST_F(LongRun, ARunPastTwoToTheTwentyFourthFramesKeepsGoing) {
    constexpr long long frames = 16777216 + 400;
    starlit_test::boot_headless(starlit_test::fixed_time, {}, frames);

    advert::start_up();
    std::vector<float> stars_before;
    do {
        advert::run_frame();
        if (machine::frames_shown() + 1 == frames - 300) stars_before = state.star_x;
    } while (Keyboard::poll().empty());
    EXPECT_EQ(machine::frames_shown(), frames);
    EXPECT_EQ(state.frame, 16777216);
    // Frame 16,777,215 = 15 x 1,118,481 was the last step: 32 + 1,118,481 mod 208 = 97.
    EXPECT_EQ(state.base_colour, 97);
    EXPECT_EQ(display().pixel(219, 10), 99);  // the O of the name, offset 2
    EXPECT_NE(state.star_x, stars_before) << "the stars still move";
    EXPECT_EQ(state.message, "STOP");
}
