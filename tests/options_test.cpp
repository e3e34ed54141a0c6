#include <gtest/gtest.h>

#include "app/options.hpp"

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
