// The machine: a frame interval longer than the clock can count, and sleeps that end for a signal.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "machine/pacer.hpp"

using machine::Pacer;

TEST(Pacer, AFrameTheClockCannotCountIsDueAtTheClocksEnd) {
    const Pacer::Schedule s{Pacer::Clock::now(), 3};
    for (double rate : {1e-320, 1e-12, 0x1p-1074, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(Pacer::due(s, rate), Pacer::Clock::time_point::max()) << rate;
        // Never due, so never late: the schedule goes on.
        EXPECT_EQ(Pacer::next(s, rate, Pacer::Clock::now()).frame, 4) << rate;
    }
    // One frame a thousand seconds is still counted exactly.
    EXPECT_EQ(Pacer::due(s, 1e-3) - s.start, std::chrono::seconds(3000));
}

TEST(Pacer, TheSleepForTheNextFrameEndsWhenAskedToStop) {
    Pacer pacer(1e-3);  // a frame every 1000 s
    pacer.wait();       // the first frame starts the schedule
    int looks = 0;
    pacer.wait([&looks] { return ++looks > 3; });
    EXPECT_EQ(looks, 4) << "it looked until asked to stop, a few short sleeps";
}
