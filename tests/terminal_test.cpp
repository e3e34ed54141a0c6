// The terminal: keys decoded from bytes, the half-block picture, the pixel pictures, and the
// answers to the start-up queries.
#include <gtest/gtest.h>
#include <sixel.h>

#include <cstdlib>

#include "outputs/files/png.hpp"
#include "outputs/terminal/blocks.hpp"
#include "outputs/terminal/images.hpp"
#include "outputs/terminal/keys.hpp"
#include "outputs/terminal/terminal_output.hpp"

using Frame = display::StillPicture;

namespace {

// Decodes one key from `bytes`; `left` is what stays unread.
std::optional<std::string> key_of(const std::string& bytes, std::string* left = nullptr) {
    std::size_t at = 0;
    auto key = outputs::read_terminal_key([&](int) { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1; });
    if (left) *left = bytes.substr(at);
    return key;
}

std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

Frame blank_frame() {
    Frame f;
    f.palette = display::to_8bit(display::vga_default_palette());
    return f;
}

}  // namespace

TEST(TerminalKeys, SequencesDecodeToTheBiosKeyTexts) {
    const std::pair<std::string, std::string> cases[] = {
        {"a", "a"},                {"Z", "Z"},             {"\r", "\r"},            {"\t", "\t"},
        {"\x7f", "\b"},            {"\x03", "\x03"},        {"\x1a", "\x1a"},        {std::string(1, '\0'), ext(3)},
        {"\x1b", "\x1b"},          // Esc by itself
        {"\x1b[A", ext(72)},       {"\x1b[B", ext(80)},     {"\x1b[C", ext(77)},     {"\x1b[D", ext(75)},
        {"\x1bOA", ext(72)},       {"\x1b[H", ext(71)},     {"\x1b[F", ext(79)},     {"\x1b[1~", ext(71)},
        {"\x1b[4~", ext(79)},      {"\x1b[2~", ext(82)},    {"\x1b[3~", ext(83)},    {"\x1b[5~", ext(73)},
        {"\x1b[6~", ext(81)},      {"\x1bOP", ext(59)},     {"\x1bOQ", ext(60)},     {"\x1bOR", ext(61)},
        {"\x1bOS", ext(62)},       {"\x1b[15~", ext(63)},   {"\x1b[17~", ext(64)},   {"\x1b[18~", ext(65)},
        {"\x1b[19~", ext(66)},     {"\x1b[20~", ext(67)},   {"\x1b[21~", ext(68)},   {"\x1b[23~", ext(133)},
        {"\x1b[24~", ext(134)},    {"\x1b[11~", ext(59)},   {"\x1b[[A", ext(59)},    {"\x1b[[E", ext(63)},
        {"\x1b[1;5A", ext(72)},    {"\x1b[Z", ext(15)},     {"\x1bOM", "\r"},
        {"\x1b" "a", ext(30)},     {"\x1bq", ext(16)},      {"\x1b" "1", ext(120)},  // Alt with a key
        {"\xc3\xa9", "\x82"},      {"\xe2\x96\x91", "\xb0"},  // é and ░ in code page 437
        {"\xe2\x82\xac", ""},      // € is not in code page 437
        {"\x1b[99~", ""},          {"\x1b[?", ""},          {"\x1b[1;2", ""},        // unknown, cut short
        {"\x1b[\x01", ""},         {"\x1bO", ext(24)},      {"\x1b\x1b", ""},        {"\xc3", ""},
        {"\x80", ""},              {"\xff", ""},            {"\xc3(", ""},
    };
    for (const auto& [bytes, expected] : cases) {
        const auto got = key_of(bytes);
        ASSERT_TRUE(got) << "no key from " << testing::PrintToString(bytes);
        EXPECT_EQ(*got, expected) << "from " << testing::PrintToString(bytes);
    }
}

TEST(TerminalKeys, OnlyOneKeyIsReadAndTheRestStaysUnread) {
    std::string left;
    EXPECT_EQ(key_of("qabc", &left), "q");
    EXPECT_EQ(left, "abc");
    EXPECT_EQ(key_of("\x1b[Axyz", &left), ext(72));
    EXPECT_EQ(left, "xyz");
    EXPECT_EQ(key_of("\xc3\xa9!", &left), "\x82");
    EXPECT_EQ(left, "!");
    EXPECT_EQ(key_of("\x1b[1;5Cq", &left), ext(77));
    EXPECT_EQ(left, "q");
    EXPECT_FALSE(key_of("", &left)) << "no key waiting: nothing";
    // A malformed sequence is taken whole, up to a bound, and never wedges the input.
    EXPECT_EQ(key_of("\x1b[" + std::string(100, '1') + "~k", &left), "");
    EXPECT_LT(left.size(), 100u);
}

TEST(TerminalAnswers, AreToldApartFromTypedKeys) {
    auto a = outputs::parse_terminal_answers("\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c");
    EXPECT_TRUE(a.kitty);
    EXPECT_TRUE(a.sixel);
    EXPECT_TRUE(a.answered);
    EXPECT_EQ(a.typed, "");
    a = outputs::parse_terminal_answers("x\x1b[?1;2cy");  // tmux: no sixel, no kitty; keys around it
    EXPECT_FALSE(a.kitty);
    EXPECT_FALSE(a.sixel);
    EXPECT_TRUE(a.answered);
    EXPECT_EQ(a.typed, "xy");
    a = outputs::parse_terminal_answers("\x1b_Gi=31;ENOENT:no\x1b\\\x1b[?64;44c");
    EXPECT_FALSE(a.kitty);
    EXPECT_FALSE(a.sixel) << "44 is not 4";
    EXPECT_EQ(outputs::choose_terminal_graphics(outputs::TerminalGraphics::Auto, a), outputs::TerminalGraphics::Blocks);
    a = outputs::parse_terminal_answers("\x1b_Gi=31;OK\x1b\\\x1b[?62;4c");
    EXPECT_EQ(outputs::choose_terminal_graphics(outputs::TerminalGraphics::Auto, a), outputs::TerminalGraphics::Kitty);
    EXPECT_EQ(outputs::choose_terminal_graphics(outputs::TerminalGraphics::Blocks, a), outputs::TerminalGraphics::Blocks);
    a = outputs::parse_terminal_answers("\x1b[?62;4c");
    EXPECT_EQ(outputs::choose_terminal_graphics(outputs::TerminalGraphics::Auto, a), outputs::TerminalGraphics::Sixel);
    EXPECT_FALSE(outputs::parse_terminal_answers("").answered);
}

TEST(BlockLayout, UsesTheSmallestFactorThatFitsAndCentres) {
    const struct {
        int cols, rows;
        outputs::BlockLayout expected;
    } cases[] = {
        {320, 100, {1, 320, 200, 100, 1, 1}},  {330, 110, {1, 320, 200, 100, 6, 6}},
        {319, 100, {2, 160, 120, 60, 80, 21}}, {200, 60, {2, 160, 120, 60, 21, 1}},
        {80, 24, {5, 64, 48, 24, 9, 1}},       {160, 50, {3, 107, 80, 40, 27, 6}},
    };
    for (const auto& c : cases) {
        outputs::BlockLayout l;
        ASSERT_TRUE(outputs::layout_blocks(c.cols, c.rows, l)) << c.cols << "x" << c.rows;
        EXPECT_EQ(l, c.expected) << c.cols << "x" << c.rows;
    }
    outputs::BlockLayout l;
    EXPECT_FALSE(outputs::layout_blocks(10, 4, l));
}

TEST(BlockRenderer, DrawsHalfBlocksAndThenOnlyWhatChanged) {
    Frame f = blank_frame();
    f.pixel(0, 0) = 15;  // white above black in cell (1, 1)
    f.pixel(1, 1) = 4;   // black above red in cell (1, 2)
    outputs::BlockRenderer r({1, 320, 200, 100, 1, 1}, outputs::ColourDepth::TrueColour);
    const std::string first = r.render(f.view());
    const std::string start = "\x1b[1;1H\x1b[38;2;255;255;255;48;2;0;0;0m\xe2\x96\x80"
                              "\x1b[38;2;0;0;0;48;2;170;0;0m\xe2\x96\x80"
                              "\x1b[48;2;0;0;0m\xe2\x96\x80\xe2\x96\x80";
    EXPECT_EQ(first.substr(0, start.size()), start);
    EXPECT_EQ(r.render(f.view()), "") << "an unchanged frame sends nothing";
    f.pixel(319, 199) = 14;
    EXPECT_EQ(r.render(f.view()), "\x1b[100;320H\x1b[38;2;0;0;0;48;2;255;255;85m\xe2\x96\x80");
}

TEST(BlockRenderer, ScaledDownAStarStaysVisibleAndColoursFitThe256Palette) {
    Frame f = blank_frame();
    f.pixel(7, 9) = 8;  // one dark grey star
    outputs::BlockRenderer r({4, 80, 60, 30, 1, 1}, outputs::ColourDepth::Palette256);
    r.render(f.view());
    Frame g = f;
    g.pixel(7, 9) = 0;
    g.pixel(8, 9) = 8;  // the star moves into the next cell column
    const std::string change = r.render(g.view());
    EXPECT_EQ(change, "\x1b[2;2H\x1b[38;5;16;48;5;16m\xe2\x96\x80\x1b[38;5;240m\xe2\x96\x80")
        << testing::PrintToString(change);
    EXPECT_EQ(outputs::nearest_xterm_256(0, 0, 0), 16);
    EXPECT_EQ(outputs::nearest_xterm_256(255, 255, 255), 231);
    EXPECT_EQ(outputs::nearest_xterm_256(85, 85, 85), 240);
    EXPECT_EQ(outputs::nearest_xterm_256(255, 0, 0), 196);
}

TEST(PixelPictures, SixelDecodesBackToTheFramebuffer) {
    Frame f = blank_frame();
    for (int i = 0; i < 320 * 200; ++i) f.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7) % 256);
    std::string sixel = outputs::sixel_image(f.view(), 320, 200);
    ASSERT_FALSE(sixel.empty());
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0, height = 0, colours = 0;
    ASSERT_FALSE(SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(sixel.data()), static_cast<int>(sixel.size()),
                                               &pixels, &width, &height, &palette, &colours, nullptr)));
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 200);
    for (int i = 0; i < 320 * 200; ++i) {
        // Sixel keeps colours as percentages; compare each pixel's colour within that rounding.
        const auto want = f.palette[f.pixels[static_cast<std::size_t>(i)]];
        const unsigned char* got = &palette[3 * pixels[i]];
        ASSERT_LE(std::abs(got[0] - want.r), 2) << i;
        ASSERT_LE(std::abs(got[1] - want.g), 2) << i;
        ASSERT_LE(std::abs(got[2] - want.b), 2) << i;
    }
    std::free(pixels);
    std::free(palette);
}

TEST(PixelPictures, KittyImageCarriesTheFrameAsAnIndexedPng) {
    Frame f = blank_frame();
    f.pixel(100, 50) = 200;
    const std::string image = outputs::kitty_image(f.view(), 80, 30);
    EXPECT_EQ(image.rfind("\x1b_Ga=T,f=100,i=1,p=1,q=2,C=1,c=80,r=30,m=", 0), 0u);
    // Undo the chunks and the base64 and read the PNG back.
    std::string data;
    for (std::size_t at = 0; (at = image.find(';', at)) != std::string::npos;) {
        const auto end = image.find("\x1b\\", at);
        data += image.substr(at + 1, end - at - 1);
        at = end;
    }
    std::string png;
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : data) {
        if (c == '=') break;
        bits = (bits << 6) | static_cast<std::uint32_t>(digits.find(c));
        if ((count += 6) >= 8) png += static_cast<char>((bits >> (count -= 8)) & 0xFF);
    }
    EXPECT_EQ(png, outputs::indexed_png_bytes(f.view()));
}
