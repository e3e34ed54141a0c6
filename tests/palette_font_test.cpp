#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display/cp437.hpp"
#include "display/display.hpp"
#include "display/font8x8.hpp"
#include "display/picture.hpp"

using display::Rgb6;

TEST(DacTo8Bit, EveryOneOfThe64ValuesRoundsItsScaledValue) {
    for (int v = 0; v < 64; ++v) {
        // Adding 0.5 before floor rounds to nearest: 11 scales to 44.52 and gives 45, 10 scales to
        // 40.48 and gives 40. 255/63 reduces to 85/21, whose odd denominator rules out exact
        // halves, so no tie rule is needed.
        const int expected = static_cast<int>(std::floor(v * 255.0 / 63.0 + 0.5));
        EXPECT_EQ(display::dac_to_8bit(static_cast<std::uint8_t>(v)), expected) << "DAC value " << v;
    }
    EXPECT_EQ(display::dac_to_8bit(0), 0);
    EXPECT_EQ(display::dac_to_8bit(21), 85);
    EXPECT_EQ(display::dac_to_8bit(42), 170);
    EXPECT_EQ(display::dac_to_8bit(63), 255);
    // Pictures read back from files come home exactly.
    for (int v = 0; v < 64; ++v) {
        // Neighbouring results lie at least 4 apart, so the 64 values stay distinct and the way
        // back can be exact.
        EXPECT_EQ(display::dac_from_8bit(display::dac_to_8bit(static_cast<std::uint8_t>(v))), v) << "DAC value " << v;
    }
}

TEST(DefaultPalette, HoldsTheVgaBiosValues) {
    const auto& p = display::vga_default_palette();
    const struct {
        int index;
        Rgb6 rgb;
    } anchors[] = {
        {0, {0, 0, 0}},       {1, {0, 0, 42}},     {3, {0, 42, 42}},    {6, {42, 21, 0}},   {7, {42, 42, 42}},
        {8, {21, 21, 21}},    {12, {63, 21, 21}},  {15, {63, 63, 63}},  {16, {0, 0, 0}},    {17, {5, 5, 5}},
        {22, {20, 20, 20}},   {23, {24, 24, 24}},  {31, {63, 63, 63}},  {32, {0, 0, 63}},   {33, {16, 0, 63}},
        {36, {63, 0, 63}},    {40, {63, 0, 0}},    {44, {63, 63, 0}},   {48, {0, 63, 0}},   {52, {0, 63, 63}},
        {55, {0, 16, 63}},    {56, {31, 31, 63}},  {57, {39, 31, 63}},  {80, {45, 45, 63}}, {103, {45, 49, 63}},
        {104, {0, 0, 28}},    {105, {7, 0, 28}},   {128, {14, 14, 28}}, {152, {20, 20, 28}}, {176, {0, 0, 16}},
        {200, {8, 8, 16}},    {224, {11, 11, 16}}, {227, {15, 11, 16}}, {247, {11, 12, 16}}, {248, {0, 0, 0}},
        {255, {0, 0, 0}},
    };
    for (const auto& a : anchors) EXPECT_EQ(p[static_cast<std::size_t>(a.index)], a.rgb) << "index " << a.index;
}

TEST(DefaultPalette, EveryHueBlockWalksTheColourWheelOneChannelAtATime) {
    const auto& p = display::vga_default_palette();
    // Nine blocks of 24 hues fill indices 32 to 247.
    for (int block = 0; block < 9; ++block) {
        for (int k = 0; k < 24; ++k) {
            const Rgb6 a = p[static_cast<std::size_t>(32 + block * 24 + k)];
            // The modulo closes the wheel: at k = 23 in block 0, index 55 (0, 16, 63) is compared
            // with index 32 (0, 0, 63), and only green differs.
            const Rgb6 b = p[static_cast<std::size_t>(32 + block * 24 + (k + 1) % 24)];
            // Each comparison adds 0 or 1, so a repeated colour (0) fails just as a jump in two
            // channels does.
            const int changed = (a.r != b.r) + (a.g != b.g) + (a.b != b.b);
            EXPECT_EQ(changed, 1) << "between " << 32 + block * 24 + k << " and the next hue";
        }
    }
}

TEST(Font8x8, IsTheIbmPcRomFont) {
    // A few glyphs as the PC ROM draws them.
    const char* letter_a[8] = {"  XX    ", " XXXX   ", "XX  XX  ", "XX  XX  ",
                               "XXXXXX  ", "XX  XX  ", "XX  XX  ", "        "};
    for (int r = 0; r < 8; ++r) EXPECT_STREQ(display::font8x8_art['A'].rows[r], letter_a[r]);
    // The leftmost pixel is the highest bit: "  XX    " sets bits 5 and 4, which is 0x30.
    EXPECT_EQ(display::font8x8_row('A', 0), 0x30);
    EXPECT_EQ(display::font8x8_row(1, 0), 0x7E);  // the smiling face
    EXPECT_EQ(display::font8x8_row(0xDB, 3), 0xFF);  // the full block
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(display::font8x8_row(' ', r), 0);
        EXPECT_EQ(display::font8x8_row(0, r), 0);
        EXPECT_EQ(std::strlen(display::font8x8_art[0xB1].rows[r]), 8u);
    }
}

// What a message shows of a name or a value: characters as they are, everything that could drive a
// terminal or is no character as an escape, and a long text cut at a character's end. A file's
// name where the backslash separates its parts (AsIs) shows every backslash as it is, all else as
// before.
TEST(Printable, EscapesWhatCouldDriveATerminalAndKeepsCharacters) {
    using display::Backslash;
    const struct {
        std::string text;
        std::size_t longest;
        std::string shown;
        Backslash backslash = Backslash::Escaped;
    } cases[] = {
        {"advert.gif", std::string::npos, "advert.gif"},
        {"\xd0\xb6 \xe2\x82\xac \xe4\xb8\xad \xf0\x9f\x98\x80", std::string::npos, "\xd0\xb6 \xe2\x82\xac \xe4\xb8\xad \xf0\x9f\x98\x80"},
        {"a\x1b[31mb\nc\td\\e", std::string::npos, "a\\x1b[31mb\\nc\\td\\\\e"},
        {std::string("n\0ul", 4) + "\x7f", std::string::npos, "n\\x00ul\\x7f"},
        {"\xc2\x9b" "2J", std::string::npos, "\\xc2\\x9b2J"},             // C1 CSI
        {"\xc0\xaf \xe0\x80\xaf", std::string::npos, "\\xc0\\xaf \\xe0\\x80\\xaf"},  // overlong
        {"\xed\xa0\x80", std::string::npos, "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", std::string::npos, "\\xf4\\x90\\x80\\x80"},   // past U+10FFFF
        {"\xe2\x82", std::string::npos, "\\xe2\\x82"},                   // cut short
        {"123456", 4, "1234..."},
        {"12\x01" "456", 3, "12\\x01..."},
        {"1234", 4, "1234"},
        {"C:\\Users\\ann\\advert.gif", std::string::npos, "C:\\Users\\ann\\advert.gif", Backslash::AsIs},
        {"\\\\?\\C:\\long\\name.png", std::string::npos, "\\\\?\\C:\\long\\name.png", Backslash::AsIs},
        {"C:\\a\x1b[2J\\b\n.gif", std::string::npos, "C:\\a\\x1b[2J\\b\\n.gif", Backslash::AsIs},
        {"C:\\\xc2\x9b" "2J\\\xff.gif", std::string::npos, "C:\\\\xc2\\x9b2J\\\\xff.gif", Backslash::AsIs},
        {"C:\\x", 3, "C:\\...", Backslash::AsIs},
    };
    for (const auto& c : cases) EXPECT_EQ(display::printable(c.text, c.longest, c.backslash), c.shown) << c.text;
}

// A file's name takes the backslash as it is only where the system separates a name's parts with
// it: here, on POSIX, a backslash is a name's own character and stays escaped.
TEST(Printable, ANameHereEscapesItsBackslashes) {
    EXPECT_EQ(display::printable_name("a\\b/c\x1b"), display::printable("a\\b/c\x1b"));
    EXPECT_EQ(display::printable_name("a\\b/c\x1b", 2), "a\\\\...");
}

// What the window and the kiosk redraw: each run of changed rows across the columns changed in
// any of its rows; a row left alone between two changes splits them, the last row counts too.
TEST(ChangedRuns, AreTheRunsOfChangedRowsAcrossTheirChangedColumns) {
    const display::StillPicture was;
    display::StillPicture now;
    EXPECT_TRUE(display::changed_runs(now.view(), was.view()).empty());
    now.pixel(10, 3) = 1;
    now.pixel(200, 4) = 2;
    now.pixel(0, 6) = 3;
    now.pixel(319, 199) = 4;
    const auto runs = display::changed_runs(now.view(), was.view());
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ((std::array{runs[0].left, runs[0].right, runs[0].top, runs[0].bottom}), (std::array{10, 201, 3, 5}));
    EXPECT_EQ((std::array{runs[1].left, runs[1].right, runs[1].top, runs[1].bottom}), (std::array{0, 1, 6, 7}));
    EXPECT_EQ((std::array{runs[2].left, runs[2].right, runs[2].top, runs[2].bottom}), (std::array{319, 320, 199, 200}));
}

// What changed in a row of the screen: its first and last changed pixels, found eight at a time,
// the same as one pixel at a time wherever in the words the changes fall.
TEST(RowChange, FindsTheFirstAndLastChangedPixels) {
    const struct {
        std::vector<int> changed;  // the columns that differ
    } cases[] = {{{}}, {{0}}, {{319}}, {{0, 319}}, {{7}}, {{8}}, {{7, 8}}, {{100, 101, 102}}, {{5, 250}}, {{312}}, {{311, 312}}};
    for (const auto& c : cases) {
        std::array<std::uint8_t, display::screen_width> was{}, now{};
        for (int x = 0; x < display::screen_width; ++x) was[x] = now[x] = static_cast<std::uint8_t>(x * 7);
        for (int x : c.changed) now[static_cast<std::size_t>(x)] ^= 0x55;
        const display::RowChange r = display::row_change(now.data(), was.data());
        const std::string name = ::testing::PrintToString(c.changed);
        if (c.changed.empty()) {
            EXPECT_FALSE(r.changed()) << name;
            continue;
        }
        EXPECT_EQ(r.left, *std::min_element(c.changed.begin(), c.changed.end())) << name;
        EXPECT_EQ(r.right, *std::max_element(c.changed.begin(), c.changed.end())) << name;
    }
}
