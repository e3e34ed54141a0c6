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
