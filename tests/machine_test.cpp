// The machine: a frame interval longer than the clock can count, sleeps that end for a signal or
// for input, and outputs that cannot open.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "machine/machine.hpp"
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

// When one output cannot open, those opened before it are closed again and those after it are
// never opened; the reason is the failing one's.
TEST(MachineOutputs, OpenedBeforeOneThatFailsAreClosedAgain) {
    struct Watched final : outputs::Output {
        std::string refusal;
        int opens = 0, closes = 0;
        std::string open() override {
            ++opens;
            return refusal;
        }
        outputs::Event present(const display::Picture&, keyboard::KeyBuffer&) override { return outputs::Event::None; }
        void close(const display::Picture&) override { ++closes; }
    };
    const struct {
        int failing;  // 0 the output that shows, 1 and 2 the watchers
        int opened[3], closed[3];
    } cases[] = {{0, {1, 0, 0}, {0, 0, 0}}, {1, {1, 1, 0}, {1, 0, 0}}, {2, {1, 1, 1}, {1, 1, 0}}};
    for (const auto& c : cases) {
        Watched o[3];
        o[c.failing].refusal = "output " + std::to_string(c.failing) + " cannot open";
        machine::Settings settings;
        settings.shows = &o[0];
        settings.watchers = {&o[1], &o[2]};
        machine::boot(settings);
        EXPECT_FALSE(machine::open_outputs());
        EXPECT_EQ(machine::why_outputs_did_not_open(), o[c.failing].refusal);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(o[i].opens, c.opened[i]) << "failing " << c.failing << ", output " << i;
            EXPECT_EQ(o[i].closes, c.closed[i]) << "failing " << c.failing << ", output " << i;
        }
        machine::close_outputs();
        EXPECT_FALSE(machine::outputs_open());
    }
    machine::boot({});
}

namespace {

// An output whose key arrives a moment after the frame's sleep began.
struct KeyLater final : outputs::Output {
    std::chrono::steady_clock::time_point when = std::chrono::steady_clock::time_point::max();
    bool given = false;
    std::string open() override { return {}; }
    bool input_waiting() override { return !given && std::chrono::steady_clock::now() >= when; }
    outputs::Event present(const outputs::Picture&, outputs::KeyBuffer& keys) override {
        if (!given && std::chrono::steady_clock::now() >= when) keys.push("k"), given = true;
        return outputs::Event::None;
    }
    void close(const outputs::Picture&) override {}
};

}  // namespace

TEST(MachineSleep, AKeyEndsTheSleepOfEvenTheSlowestFrame) {
    for (const double rate : {0.2, 1e-9}) {
        KeyLater output;
        machine::Settings settings;
        settings.shows = &output;
        settings.frames_per_second = rate;
        machine::boot(settings);
        ASSERT_TRUE(machine::open_outputs());
        machine::end_frame();  // the first frame starts the schedule
        const auto start = std::chrono::steady_clock::now();
        output.when = start + std::chrono::milliseconds(30);
        machine::end_frame();
        // Not the frame's 5 s (or never): the key's own moment and a short look.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << rate;
        EXPECT_EQ(machine::keyboard_buffer().size(), 1u) << rate;
        machine::close_outputs();
        machine::boot({});
    }
}
