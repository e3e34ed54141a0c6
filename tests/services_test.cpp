// The keyboard, clock and random services, the failure report, the console and the pacing.
#include <algorithm>
#include <cmath>
#include <set>

#include "fixture.hpp"
#include "services/clock.hpp"
#include "services/failure.hpp"
#include "keyboard/keys.hpp"
#include "machine/pacer.hpp"
#include "outputs/text/console_output.hpp"

using starlit_test::Machine;

TEST(RandomService, StaysInRangeOnTheTwentyFourBitGridAndRepeatsForASeed) {
    Random::seed(45296.25);
    std::vector<float> first;
    for (int i = 0; i < 100000; ++i) {
        const float r = Random::next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        ASSERT_EQ(r * 0x1p24f, std::floor(r * 0x1p24f)) << "not a multiple of 2^-24";
        first.push_back(r);
    }
    Random::seed(45296.25);
    for (float r : first) ASSERT_EQ(Random::next(), r);
    // Every bit of the seed counts.
    Random::seed(std::nextafter(45296.25, 1e9));
    EXPECT_NE(Random::next(), first[0]);
}

TEST(RandomService, GivesTheSameSequenceOnEveryPlatform) {
    // Pinned values: a change of generator would move every star of every recorded run.
    Random::seed(0.0);
    const float expected[] = {0x1.c4415p-1f, 0x1.b9e278p-2f, 0x1.b1174p-6f};
    for (float e : expected) EXPECT_EQ(Random::next(), e);
}

TEST_F(Machine, ClockReportsSecondsSinceMidnightWithHundredths) {
    EXPECT_EQ(Clock::seconds_since_midnight(), starlit_test::fixed_time);
    const auto at = [](int h, int m, int s, int ms) {
        std::tm local{};
        local.tm_hour = h, local.tm_min = m, local.tm_sec = s;
        return services::time_of_day(local, std::chrono::milliseconds(ms));
    };
    EXPECT_EQ(at(0, 0, 0, 0), 0.0f);
    EXPECT_EQ(at(12, 34, 56, 250), 45296.25f);
    EXPECT_EQ(at(12, 34, 56, 259), 45296.25f) << "hundredths are counted, not rounded";
    EXPECT_EQ(at(0, 1, 0, 999), 60.99f);
    EXPECT_EQ(at(23, 59, 59, 999), 86399.0f + 0.99f) << "the last reading of a day";
}

TEST_F(Machine, PollTakesOneKeyAtATimeAndLeavesTheRest) {
    auto& keys = machine::keyboard_buffer();
    EXPECT_EQ(Keyboard::poll(), "");
    keys.push("a");
    keys.push(keyboard::keys::extended(keyboard::keys::F1));
    keys.push(keyboard::keys::none());  // Ctrl+Break: taken, no text
    EXPECT_EQ(Keyboard::poll(), "a");
    EXPECT_EQ(Keyboard::poll(), std::string("\0\x3B", 2));
    EXPECT_EQ(Keyboard::poll(), "");
    EXPECT_TRUE(keys.empty());
}

TEST_F(Machine, TheKeyboardBufferHoldsFifteenKeysLikeTheBios) {
    auto& keys = machine::keyboard_buffer();
    for (int i = 0; i < 20; ++i) keys.push(std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(keys.size(), 15u);
    EXPECT_EQ(Keyboard::poll(), "a");
}

TEST_F(Machine, ARequestToEndBecomesOneKey) {
    machine::request_end();
    EXPECT_EQ(Keyboard::poll(), "\x1b");
    EXPECT_EQ(Keyboard::poll(), "");
}

TEST_F(Machine, KeyAfterFramePressesAKeyAfterThatFrameIsShown) {
    starlit_test::boot_headless(starlit_test::fixed_time, {}, 3);
    enter_graphics();
    EXPECT_EQ(Keyboard::poll(), "");
    EXPECT_EQ(Keyboard::poll(), "");
    EXPECT_NE(Keyboard::poll(), "");
    EXPECT_EQ(machine::frames_shown(), 3);
}

TEST(FailureReport, IsTheRuntimesReportByteForByte) {
    const services::Failure f(services::Site::MoveCursorColumn, "Illegal function call");
    EXPECT_EQ(services::failure_report(f),
              "\nIllegal function call in module STARLITE at address 0006:0002\n\nHit any key to return to system");
    const services::Failure g(services::Site::SetModeNoGraphics, "Illegal function call");
    EXPECT_NE(services::failure_report(f), services::failure_report(g));
}

TEST(FailureReport, EveryPlaceIsDistinct) {
    using services::Site;
    const Site sites[] = {Site::IntegerOverflow,     Site::SetModeUnknown,      Site::SetModeNoGraphics,
                          Site::SetTextSizeUnsupported, Site::DrawInTextMode,  Site::DrawUnknownShape,
                          Site::SetColourForeground, Site::SetColourBackground, Site::MoveCursorRow,
                          Site::MoveCursorColumn, Site::ReadPastData};
    std::set<std::string> reports;
    for (Site s : sites) reports.insert(services::failure_report(services::Failure(s, "x")));
    EXPECT_EQ(reports.size(), std::size(sites));
}

TEST(Pacer, KeepsAFixedScheduleAndRestartsOnlyWhenFarBehind) {
    using machine::Pacer;
    using namespace std::chrono;
    const Pacer::Clock::time_point start{};
    const Pacer::Schedule s{start, 5};
    // Frame 5 of a 70 Hz schedule is due at 5/70 s.
    EXPECT_EQ(Pacer::due(s, 70), start + duration_cast<Pacer::Clock::duration>(duration<double>(5.0 / 70)));
    // A little late: the next frame keeps the old schedule, so lateness does not add up.
    const auto late = Pacer::due(s, 70) + milliseconds(10);
    EXPECT_EQ(Pacer::next(s, 70, late).start, start);
    EXPECT_EQ(Pacer::next(s, 70, late).frame, 6);
    // Far behind (suspended): a new schedule from now.
    const auto suspended = Pacer::due(s, 70) + seconds(5);
    EXPECT_EQ(Pacer::next(s, 70, suspended).start, suspended);
    EXPECT_EQ(Pacer::next(s, 70, suspended).frame, 1);
}

namespace {

// A clock for the pacer that moves only when it sleeps or when the test says work took time.
struct TestClock {
    static inline machine::Pacer::Clock::time_point now{};
    static machine::Pacer::Clock::time_point read() { return now; }
    static void sleep_until(machine::Pacer::Clock::time_point t) {
        if (t > now) now = t;
    }
};

}  // namespace

// At 500 frames a second, frames whose work takes 1.5 ms end every 2 ms on the schedule from the
// first; after a frame that took 10 ms the next ones follow without waiting until the schedule is
// caught up, and then keep to it: the lateness does not add up.
TEST(Pacer, HoldsTheRateWithoutDrift) {
    using std::chrono::microseconds;
    TestClock::now = {};
    const auto start = TestClock::now;
    machine::Pacer pacer(500, &TestClock::sleep_until, &TestClock::read);
    pacer.wait();
    for (int frame = 1; frame <= 50; ++frame) {
        const auto work_done = TestClock::now + microseconds(frame == 20 ? 10000 : 1500);
        TestClock::now = work_done;
        pacer.wait();
        EXPECT_EQ(TestClock::now, std::max(work_done, start + microseconds(2000 * frame))) << "frame " << frame;
    }
    EXPECT_EQ(TestClock::now, start + microseconds(2000 * 50));
}

TEST_F(Machine, TheTextScreenGoesToTheConsoleByteForByte) {
    Screen::set_colour(3, 0);
    Screen::print("HI", true);
    Screen::set_colour(14, 1);
    Screen::print("  \x01", false);
    const auto& d = display();
    EXPECT_EQ(outputs::render_text_screen(d.text, {true, true}),
              "\x1b[H\x1b[2J"
              "\x1b[1;1H\x1b[0;36;40mHI\x1b[0m"
              "\x1b[2;1H\x1b[0;93;44m  \xe2\x98\xba\x1b[0m"
              "\x1b[2;4H");
    EXPECT_EQ(outputs::render_text_screen(d.text, {true, false}), "\x1b[H\x1b[2J\x1b[1;1HHI\x1b[2;1H  \xe2\x98\xba\x1b[2;4H");
    EXPECT_EQ(outputs::render_text_screen(d.text, {false, false}), "HI\n  \xe2\x98\xba");
}
