#include <gtest/gtest.h>

#include "app/options.hpp"
#include "outputs/files/recorder.hpp"

using app::parse_options;

TEST(Options, NoOptionsRunTheAdvertAsItWasMade) {
    const auto r = parse_options({});
    EXPECT_FALSE(r.exit_status);
    EXPECT_EQ(r.options.display, app::DisplayChoice::Auto);
    EXPECT_EQ(r.options.fps, 70.0);
    EXPECT_FALSE(r.options.seed);
    EXPECT_FALSE(r.options.frames);
    EXPECT_FALSE(r.options.screenshot);
    EXPECT_EQ(r.options.scale, 3);
}

TEST(Options, ReadTheirValues) {
    const auto r = parse_options({"--display", "none", "--fps", "0", "--seed", "1234.5", "--frames", "3120",
                                  "--screenshot", "out.png", "--scale", "2", "--fullscreen"});
    ASSERT_FALSE(r.exit_status) << r.output;
    EXPECT_EQ(r.options.display, app::DisplayChoice::None);
    EXPECT_EQ(r.options.fps, 0.0);
    EXPECT_EQ(*r.options.seed, 1234.5);
    EXPECT_EQ(*r.options.frames, 3120);
    EXPECT_EQ(*r.options.screenshot, "out.png");
    EXPECT_EQ(r.options.scale, 2);
    EXPECT_TRUE(r.options.fullscreen);
}

TEST(Options, WrongOptionsAndValuesEndWithStatusTwoAndSayWhy) {
    const std::vector<std::vector<std::string>> wrong = {
        {"--display", "paper"}, {"--fps", "-1"}, {"--frames", "0"}, {"--frames", "many"},
        {"--scale", "0"},       {"--bogus"},     {"extra"},         {"--seed"},
    };
    for (const auto& args : wrong) {
        const auto r = parse_options(args);
        ASSERT_TRUE(r.exit_status) << args[0];
        EXPECT_EQ(*r.exit_status, 2) << args[0];
        EXPECT_NE(r.output.find("starlit-advert: "), std::string::npos) << r.output;
    }
}

TEST(Options, HelpAndVersionEndAtOnceWithStatusZero) {
    for (const char* flag : {"--help", "--version"}) {
        const auto r = parse_options({flag});
        ASSERT_TRUE(r.exit_status);
        EXPECT_EQ(*r.exit_status, 0);
        EXPECT_NE(r.output.find("starlit-advert"), std::string::npos) << r.output;
    }
}

// Recordings: the extension chooses the format, and the size is 4:3 (640x480 for GIF, 960x720 for
// video), 320 N by 240 N with --record-scale, or the screen's own 320x200 with --record-exact.
TEST(Options, RecordingsTakeTheirFormatFromTheNameAndTheirSizeFromTheScale) {
    const struct {
        std::vector<std::string> args;
        outputs::RecordFormat format;
        outputs::RecordSize size;
    } cases[] = {
        {{"--record", "a.gif"}, outputs::RecordFormat::Gif, {640, 480}},
        {{"--record", "a.MP4"}, outputs::RecordFormat::Mp4, {960, 720}},
        {{"--record", "dir.x/a.webm", "--record-scale", "4"}, outputs::RecordFormat::Webm, {1280, 960}},
        {{"--record", "a.gif", "--record-scale", "1"}, outputs::RecordFormat::Gif, {320, 240}},
        {{"--record", "a.gif", "--record-exact"}, outputs::RecordFormat::Gif, {320, 200}},
        {{"--record", "a.mp4", "--record-exact"}, outputs::RecordFormat::Mp4, {320, 200}},
    };
    for (const auto& c : cases) {
        const auto r = parse_options(c.args);
        ASSERT_FALSE(r.exit_status) << c.args[1] << ": " << r.output;
        const auto format = outputs::record_format(*r.options.record);
        ASSERT_TRUE(format) << c.args[1];
        EXPECT_EQ(*format, c.format) << c.args[1];
        EXPECT_EQ(outputs::record_size(*format, r.options.record_scale, r.options.record_exact), c.size) << c.args[1];
    }
    const std::vector<std::vector<std::string>> wrong = {
        {"--record", "a.avi"},       {"--record", "a"},          {"--record", "a.gif/"},
        {"--record-scale", "0"},     {"--record-scale", "17"},   {"--record-scale", "2", "--record-exact"},
    };
    for (const auto& args : wrong) {
        const auto r = parse_options(args);
        ASSERT_TRUE(r.exit_status) << args[1];
        EXPECT_EQ(*r.exit_status, 2) << args[1];
        EXPECT_NE(r.output.find("starlit-advert: "), std::string::npos) << r.output;
    }
}

// Each wrong value names what the option takes.
TEST(Options, WrongValuesSayWhatIsAllowed) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const std::string rate = "expected 0 (unpaced) or a rate from 1e-9 to 100000 frames a second";
    const std::vector<Case> cases = {
        {{"--scale", "abc"}, "expected a whole number from 1 to 16"},
        {{"--scale", "17"}, "expected a whole number from 1 to 16"},
        {{"--scale", "2.5"}, "expected a whole number from 1 to 16"},
        {{"--display", "foo"}, "expected auto, window, terminal or none"},
        {{"--display", "2"}, "expected auto, window, terminal or none"},  // no enum numbers
        {{"--terminal-graphics", "1"}, "expected auto, kitty, sixel, braille or blocks"},
        {{"--fps", "nan"}, rate},
        {{"--fps", "inf"}, rate},
        {{"--fps", "-inf"}, rate},
        {{"--fps", "1e-320"}, rate},  // the interval would overflow the clock
        {{"--fps", "1e-12"}, rate},
        {{"--fps", "100001"}, rate},
        {{"--frames", "0x10"}, "expected a whole number from 1 to"},  // decimal only
        {{"--frames", " 5"}, "expected a whole number from 1 to"},
        {{"--frames", "5k"}, "expected a whole number from 1 to"},
        {{"--seed", ""}, "expected a number"},  // not the time of day in disguise
        {{"--seed", "nan"}, "expected a number"},
        {{"--seed", "1e39"}, "expected a number"},
        {{"--record", "x.png"}, "expected a file name ending in .gif, .mp4 or .webm"},
        {{"--record", "dir/.gif"}, "expected a file name ending in .gif, .mp4 or .webm"},
        {{"--record", "x"}, "expected a file name ending in .gif, .mp4 or .webm"},
        {{"--screenshot", "x.gif"}, "expected a file name ending in .png"},
    };
    for (const Case& c : cases) {
        const auto r = parse_options(c.args);
        ASSERT_TRUE(r.exit_status) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(*r.exit_status, 2) << c.args[0] << " " << c.args[1];
        EXPECT_NE(r.output.find(c.args[0] + " '" + c.args[1] + "': " + c.expected), std::string::npos) << r.output;
    }
}

TEST(Options, NumbersAreDecimalAndRatesCoverTheirWholeRange) {
    auto r = parse_options({"--frames", "010", "--scale", "016", "--fps", "1e-9", "--seed", "-5"});
    ASSERT_FALSE(r.exit_status) << r.output;
    EXPECT_EQ(*r.options.frames, 10);
    EXPECT_EQ(r.options.scale, 16);
    EXPECT_EQ(r.options.fps, 1e-9);
    EXPECT_EQ(*r.options.seed, -5.0);
    r = parse_options({"--fps", "100000", "--frames", "1099511627776"});
    ASSERT_FALSE(r.exit_status) << r.output;
    EXPECT_EQ(r.options.fps, 100000.0);
}

TEST(Options, NamesIgnoreCaseTheLastOfARepeatedOptionCountsAndFlagsTakeNoWordButYesOrNo) {
    auto r = parse_options({"--display=Terminal", "--terminal-graphics", "SIXEL", "--scale", "2", "--scale", "4",
                            "--record", "out.WebM", "--screenshot", "a/b.PNG"});
    ASSERT_FALSE(r.exit_status) << r.output;
    EXPECT_EQ(r.options.display, app::DisplayChoice::Terminal);
    EXPECT_EQ(r.options.terminal_graphics, outputs::TerminalGraphics::Sixel);
    EXPECT_EQ(r.options.scale, 4);
    EXPECT_EQ(*r.options.record, "out.WebM");
    EXPECT_EQ(*r.options.screenshot, "a/b.PNG");
    EXPECT_FALSE(parse_options({"--fullscreen=no"}).options.fullscreen);
    EXPECT_TRUE(parse_options({"--fullscreen=yes"}).options.fullscreen);
}

TEST(Options, HelpShowsValuesInWordsWithTheirDefaultsWrappedToTheWidth) {
    for (const int width : {80, 50, 132}) {
        const auto r = parse_options({"--help"}, width);
        ASSERT_TRUE(r.exit_status);
        EXPECT_EQ(r.output.rfind("Usage: starlit-advert [OPTION]...\n", 0), 0u) << r.output;
        for (const char* shown : {"--display auto|window|terminal|none", "--terminal-graphics auto|kitty|sixel|braille|blocks",
                                  "--scale FACTOR", "--fps RATE", "(default: auto)"}) {
            EXPECT_NE(r.output.find(shown), std::string::npos) << shown << "\n" << r.output;
        }
        std::size_t start = 0;
        while (start < r.output.size()) {
            const std::size_t end = r.output.find('\n', start);
            const std::string line = r.output.substr(start, end - start);
            // A line longer than the width is only an option that has its meaning on the next line.
            if (line.size() > static_cast<std::size_t>(width)) EXPECT_EQ(line.find("  ", 2), std::string::npos) << line;
            start = end + 1;
        }
        for (const char* number : {"{0", "=0", "0,1"}) EXPECT_EQ(r.output.find(number), std::string::npos) << r.output;
    }
}

TEST(Options, UnknownOptionsExtraArgumentsAndMissingValuesAreNamed) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--bogus"}, "starlit-advert: unknown option --bogus\n"},
        {{"-x"}, "starlit-advert: unknown option -x\n"},
        {{"--display", "none", "extra"}, "starlit-advert: unexpected argument 'extra': the advert takes only options\n"},
        {{"--seed"}, "starlit-advert: --seed needs a value: NUMBER\n"},
        {{"--display"}, "starlit-advert: --display needs a value: auto|window|terminal|none\n"},
    };
    for (const auto& [args, message] : cases) {
        const auto r = parse_options(args);
        ASSERT_TRUE(r.exit_status) << args[0];
        EXPECT_EQ(*r.exit_status, 2);
        EXPECT_EQ(r.output, message + "Run with --help for the options.\n");
    }
}
