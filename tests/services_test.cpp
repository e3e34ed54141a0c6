// The keyboard, clock and random services, the failure report, the console and the pacing.
#include <cmath>
#include <set>

#include "fixture.hpp"
#include "services/failure.hpp"
#include "services/display/keys.hpp"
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
    machine::boot({});
    const float now = Clock::seconds_since_midnight();
    EXPECT_GE(now, 0.0f);
    EXPECT_LT(now, 86400.0f);
}

TEST_F(Machine, PollTakesOneKeyAtATimeAndLeavesTheRest) {
    auto& keys = machine::keyboard_buffer();
    EXPECT_EQ(Keyboard::poll(), "");
    keys.push("a");
    keys.push(display::keys::extended(display::keys::F1));
    keys.push(display::keys::none());  // Ctrl+Break: taken, no text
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

TEST(Pacer, HoldsTheRateWithoutDrift) {
    machine::Pacer pacer(500);
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i <= 50; ++i) pacer.wait();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(took, 0.099);  // 50 periods of 2 ms
    EXPECT_LT(took, 0.5);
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
