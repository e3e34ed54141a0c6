// The progress line's and the summary's words: the figures as media tools show them, and the
// recording's name escaped, so that no name drives the terminal they are written to.
#include <gtest/gtest.h>

#include <string>

#include "display/cp437.hpp"
#include "outputs/progress/progress_output.hpp"

namespace {

// The first byte of `text` that a terminal would take for a control (C0, DEL, or the lead byte of a
// C1 control in UTF-8), or -1 when there is none.
int first_control(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7f) return b;
        if (b == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0) return b;
    }
    return -1;
}

}  // namespace

TEST(ProgressText, NamesTheFramesTimeAndSize) {
    EXPECT_EQ(outputs::progress_text("advert.gif", {455, 6.5, 402000}, false), "Recording advert.gif: frame 455, 0:06.50, 402 KB");
    EXPECT_EQ(outputs::progress_text("advert.gif", {700, 10, 2500000}, true),
              "Recorded advert.gif: 700 frames, 0:10.00 of the advert, 2.5 MB");
    EXPECT_EQ(outputs::progress_text("-", {1, 1.0 / 70, -1}, true), "Recorded -: 1 frame, 0:00.01 of the advert");
}

TEST(ProgressText, ANameCannotDriveTheTerminal) {
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"a clear screen", "a\x1b[2Jb.gif"},
        {"the clipboard (OSC 52)", "\x1b]52;c;ZWNobyBvd25lZA==\x07.gif"},
        {"a bell", "ring\x07.gif"},
        {"a C1 CSI", "x\xc2\x9b" "2J.gif"},
        {"a carriage return and a new line", "a\rb\nc.gif"},
        {"a stray byte", "z\xff.gif"},
    };
    for (const auto& c : cases) {
        for (const bool done : {false, true}) {
            const std::string text = outputs::progress_text(c.name, {3, 0.04, 2000}, done);
            EXPECT_EQ(first_control(text), -1) << c.what << ": " << display::printable(text);
            EXPECT_NE(text.find(display::printable(c.name)), std::string::npos) << c.what << ": " << display::printable(text);
        }
    }
}

// The progress line never takes more than one row: the last column free, the name cut in its
// middle, or the figures alone where not even the name's first and last letters fit.
TEST(ProgressText, FitsInOneRowOfTheTerminal) {
    const std::string name(75, 'n');
    const std::string longer = std::string("first-") + std::string(60, 'x') + "\xc3\xa9-last.webm";
    const outputs::Progress p{455, 6.5, 402000};
    const struct {
        std::string name;
        int width;
        std::string expected;
    } cases[] = {
        {"advert.gif", 80, "Recording advert.gif: frame 455, 0:06.50, 402 KB"},
        {"advert.gif", 48, "Recording adv...gif: frame 455, 0:06.50, 402 KB"},
        {"advert.gif", 49, "Recording advert.gif: frame 455, 0:06.50, 402 KB"},
        {name, 80, "Recording " + std::string(19, 'n') + "..." + std::string(19, 'n') + ": frame 455, 0:06.50, 402 KB"},
        {longer, 65, "Recording first-xxxxxx...\xc3\xa9-last.webm: frame 455, 0:06.50, 402 KB"},
        {name, 44, "Recording n...n: frame 455, 0:06.50, 402 KB"},
        {name, 43, "frame 455, 0:06.50, 402 KB"},
        {name, 10, "frame 455"},
        {name, 1, "f"},
    };
    for (const auto& c : cases) {
        const std::string text = outputs::progress_text(c.name, p, false, c.width);
        EXPECT_EQ(text, c.expected) << c.width << " columns";
        std::size_t shown = 0;
        for (const char b : text) shown += (static_cast<unsigned char>(b) & 0xC0) != 0x80;
        EXPECT_LT(shown, static_cast<std::size_t>(std::max(c.width, 2))) << c.width << " columns";
    }
    // The summary ends its line with a new line, so it stays whole.
    EXPECT_EQ(outputs::progress_text("advert.gif", {700, 10, 2500000}, true, 20),
              "Recorded advert.gif: 700 frames, 0:10.00 of the advert, 2.5 MB");
}
