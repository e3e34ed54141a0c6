// The web page's rules that need no browser: the key texts of its keydowns, the pacer's sleep
// that gives the browser its turn, the text mode's font it draws the exit screen in, and the
// board's words the page holds for visitors without the program (its options from the address
// are in values_test.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "advert/advert.hpp"
#include "display/font8x16.hpp"
#include "display/font8x8.hpp"

#include "machine/pacer.hpp"
#include "outputs/web/page_keys.hpp"
#include "keyboard/keys.hpp"

namespace {

namespace keys = keyboard::keys;
using outputs::PageKey;

struct KeyCase {
    PageKey key;
    std::optional<std::string> text;
};

TEST(PageKeys, GiveTheBiosKeyTexts) {
    const KeyCase cases[] = {
        {{"a"}, "a"},
        {{"A", true}, "A"},
        {{" "}, " "},
        {{"é"}, keys::character(0x82)},           // code page 437's byte
        {{"€"}, keys::no_code()},                  // not in code page 437: a key, as in the window
        {{"ж", true}, keys::no_code()},
        {{"a", false, true}, keys::character(1)},  // Ctrl+A
        {{"Z", true, true}, keys::character(26)},
        {{"1", false, true}, keys::none()},        // Ctrl with a digit
        {{"@", false, true, true}, "@"},           // AltGr, reported as Ctrl+Alt
        {{"x", false, false, true}, "x"},          // Alt with a letter, as in the window
        {{"Enter"}, keys::character(keys::enter)},
        {{"Escape"}, keys::character(keys::escape)},
        {{"Backspace"}, keys::character(keys::backspace)},
        {{"Tab"}, keys::character(keys::tab)},
        {{"Tab", true}, keys::extended(keys::ShiftTab)},
        {{"F1"}, keys::extended(keys::F1)},
        {{"F10", false, true}, keys::extended(keys::F10)},
        {{"F12"}, keys::extended(keys::F12)},
        {{"ArrowUp"}, keys::extended(keys::Up)},
        {{"PageDown"}, keys::extended(keys::PageDown)},
        {{"Delete"}, keys::extended(keys::Delete)},
        {{"Pause", false, true}, keys::none()},  // Ctrl+Break
        {{"AudioVolumeUp"}, keys::none()},
        {{"Unidentified"}, keys::none()},
        {{""}, keys::none()},
        {{"Shift", true}, std::nullopt},
        {{"Control", false, true}, std::nullopt},
        {{"Alt", false, false, true}, std::nullopt},
        {{"AltGraph"}, std::nullopt},
        {{"CapsLock"}, std::nullopt},
        {{"Dead"}, std::nullopt},
        {{"r", false, false, false, true}, std::nullopt},  // Meta+R: the browser's
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(outputs::key_text_of(c.key), c.text) << "key \"" << c.key.key << "\"";
    }
}

// The page shows frames and takes keys only while the program sleeps: the pacer must call its
// sleep every frame, also when it is not paced and when the frame is late.
int sleeps = 0;
void counting_sleep(machine::Pacer::Clock::time_point until) {
    ++sleeps;
    machine::Pacer::sleep_thread(until);
}

TEST(PageSleep, ThePacerSleepsEveryFrameEvenWhenNothingIsToWaitFor) {
    struct Case {
        const char* name;
        double frames_per_second;
    };
    const Case cases[] = {{"unpaced", 0.0}, {"late every frame", 1e6}, {"on time", 1000.0}};
    for (const Case& c : cases) {
        machine::Pacer pacer(c.frames_per_second, counting_sleep);
        sleeps = 0;
        for (int frame = 1; frame <= 5; ++frame) {
            const int before = sleeps;
            pacer.wait();
            EXPECT_GE(sleeps, before + 1) << c.name << ", frame " << frame;
        }
    }
}

// The VGA ROM's 8x16 glyphs: an empty one, a letter, the full block and a line-drawing corner
// reaching the right edge (which the ninth column repeats).
TEST(TextModeFont, IsTheVgaRomsEightBySixteenFont) {
    using Rows = std::array<std::uint8_t, 16>;
    EXPECT_EQ(display::font8x16_glyph(0), Rows{});
    EXPECT_EQ(display::font8x16_glyph('A'),
              (Rows{0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}));
    Rows full;
    full.fill(0xFF);
    EXPECT_EQ(display::font8x16_glyph(0xDB), full);
    const Rows& corner = display::font8x16_glyph(0xDA);  // the top left corner of a box
    EXPECT_EQ(corner[7] & 1, 1);
    EXPECT_EQ(corner[0], 0);
    // Not the 8x8 font stretched: the letters have their own shapes.
    int different = 0;
    for (int c = 'a'; c <= 'z'; ++c)
        for (int r = 0; r < 8; ++r)
            different += display::font8x16_glyph(static_cast<std::uint8_t>(c))[static_cast<std::size_t>(2 * r)] !=
                         display::font8x8_row(static_cast<std::uint8_t>(c), r);
    EXPECT_GT(different, 26);
}

// The page's one copy of the board's words (what it shows until its script runs, and the still
// frame's messages): the name as the page's heading, the number and every message of the
// ticker, in order, in the page itself (a noscript's text is not shown when a policy blocks the
// script).
TEST(PageText, HasTheBoardsNameNumberAndMessages) {
    std::ifstream file(std::string(STARLIT_GOLDEN_DIR) + "/../../outputs/web/page.html");
    ASSERT_TRUE(file) << "outputs/web/page.html";
    std::stringstream text;
    text << file.rdbuf();
    const std::string page = text.str();
    const auto main_at = page.find("<main>"), main_end = page.find("</main>");
    ASSERT_NE(main_at, std::string::npos);
    ASSERT_NE(main_end, std::string::npos);
    const auto heading = page.find("<h1 id=\"title\">The Starlit Cove BBS</h1>");
    EXPECT_TRUE(heading > main_at && heading < main_end);
    EXPECT_EQ(page.find("<h1", heading + 1), std::string::npos) << "one heading";
    const auto from = page.find("<div id=\"board\">"), to = page.find("</div>", from);
    ASSERT_NE(from, std::string::npos);
    EXPECT_TRUE(from > main_at && to < main_end);
    const std::string board = page.substr(from, to - from);
    EXPECT_EQ(board.find("noscript"), std::string::npos);
    EXPECT_NE(board.find(advert::board_phone), std::string::npos);
    std::size_t at = 0;
    const auto messages = advert::MessageList::items();
    for (std::size_t i = 0; i + 1 < messages.size(); ++i) {  // all but the sentinel
        std::string item = messages[i];
        for (std::size_t amp = item.find('&'); amp != std::string::npos; amp = item.find('&', amp + 1)) item.replace(amp, 1, "&amp;");
        at = board.find("<li>" + item + "</li>", at);
        EXPECT_NE(at, std::string::npos) << "message " << i + 1 << ": " << messages[i];
        if (at == std::string::npos) break;
    }
    EXPECT_EQ(board.find("<li>STOP</li>"), std::string::npos);
    // The picture's name for screen readers has the name and number too.
    EXPECT_NE(page.find("aria-label=\"The Starlit Cove BBS, " + advert::board_phone), std::string::npos);
}

}  // namespace
