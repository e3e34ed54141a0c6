// The screensaver's options as savers give them, and its picture at a window's size.
#include <gtest/gtest.h>

#include "app/options.hpp"
#include "outputs/window/screensaver_output.hpp"

namespace {

TEST(ScreensaverOptions, WindowIdsAreDecimalOrHexadecimal) {
    const struct {
        const char* text;
        std::optional<unsigned long> id;
    } cases[] = {{"123", 123},     {"0x2a00007", 0x2a00007}, {"0X2A", 42},    {"4194311", 4194311},
                 {"", std::nullopt}, {"0x", std::nullopt},     {"12a", std::nullopt}, {"-1", std::nullopt},
                 {"0", std::nullopt}, {"0x0", std::nullopt},   {" 1", std::nullopt},  {"0x-1", std::nullopt},
                 // X ids have 29 bits: a larger number is refused, never cut to one that names another window
                 {"0x1fffffff", 0x1fffffff}, {"536870911", 536870911}, {"0x20000000", std::nullopt},
                 {"0x10000050d", std::nullopt}, {"4294967297", std::nullopt}, {"0x+1", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(app::window_id_number(c.text), c.id) << "'" << c.text << "'";
}

TEST(ScreensaverOptions, HacksConventionsWithOneDashOrTwo) {
    const struct {
        std::vector<std::string> args;
        std::optional<unsigned long> id;
        bool root;
    } cases[] = {{{"-root"}, std::nullopt, true},         {{"--root"}, std::nullopt, true},
                 {{"-window-id", "0x10"}, 16, false},      {{"--window-id", "77"}, 77, false},
                 {{"-window-id=0x11"}, 17, false},         {{"--window-id=5", "-root"}, 5, true}};
    for (const auto& c : cases) {
        const auto parsed = app::parse_options(c.args);
        EXPECT_FALSE(parsed.exit_status) << c.args.front() << ": " << parsed.output;
        EXPECT_EQ(parsed.options.window_id, c.id) << c.args.front();
        EXPECT_EQ(parsed.options.root, c.root) << c.args.front();
    }
    const auto wrong = app::parse_options({"--window-id", "0xzz"});
    EXPECT_EQ(wrong.exit_status, 2);
    EXPECT_NE(wrong.output.find("expected an X window id"), std::string::npos) << wrong.output;
}

// One white star in the corner and one grey star beside it, in a 200x150 preview: each survives as
// the brightest pixel of the pixels its position covers; the letterbox is black.
TEST(ScreensaverPicture, APreviewKeepsEveryStarAndIsLetterboxed) {
    display::StillPicture frame;
    frame.palette[15] = {255, 255, 255};
    frame.palette[8] = {85, 85, 85};
    frame.pixel(1, 1) = 15;
    frame.pixel(161, 101) = 8;
    const auto small = outputs::saver_picture(frame.view(), 200, 150);
    ASSERT_EQ(small.size(), 200u * 150);
    EXPECT_EQ(small[1 * 200 + 1], 15);  // 320 columns into 200: position 1 covers columns 1 and 2
    // Screen pixel s is covered first by position ceil(s x size / screen size).
    EXPECT_EQ(small[static_cast<std::size_t>((101 * 150 + 199) / 200) * 200 + (161 * 200 + 319) / 320], 8);
    EXPECT_EQ(std::count(small.begin(), small.end(), 15) + std::count(small.begin(), small.end(), 8), 2);

    const auto wide = outputs::saver_picture(frame.view(), 800, 300);  // the picture 400x300 in the middle
    EXPECT_EQ(wide[static_cast<std::size_t>((1 * 300 + 199) / 200) * 800 + 200 + (1 * 400 + 319) / 320], 15);
    for (int y = 0; y < 300; ++y)
        for (int x : {0, 199, 600, 799}) EXPECT_EQ(wide[static_cast<std::size_t>(y) * 800 + x], 0);
}

}  // namespace
