// The terminal: keys decoded from bytes, the answers to the start-up query, the character
// drawings (half blocks, braille, the message line as text), the pixel pictures, the link.
#include <gtest/gtest.h>
#include <png.h>
#include <fcntl.h>
#include <sixel.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "advert/advert.hpp"
#include "cell_reader.hpp"
#include "outputs/files/png_file.hpp"
#include "outputs/terminal/answer_scanner.hpp"
#include "outputs/terminal/blocks.hpp"
#include "outputs/terminal/braille.hpp"
#include "outputs/terminal/capabilities.hpp"
#include "outputs/terminal/key_decoder.hpp"
#include "outputs/terminal/kitty.hpp"
#include "outputs/terminal/letterbox.hpp"
#include "outputs/terminal/link.hpp"
#include "outputs/terminal/sixel.hpp"
#include "outputs/terminal/text_cells.hpp"
#include "terminal_stream.hpp"
#include "display/font8x8.hpp"
#include "headless.hpp"
#include "outputs/fit.hpp"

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

// Prints `text` with the 8x8 font into the cells of the graphics screen, as the advert prints.
void print_at(Frame& f, int row, int column, const std::string& text, std::uint8_t colour) {
    for (std::size_t i = 0; i < text.size(); ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (display::font8x8_row(static_cast<std::uint8_t>(text[i]), y) & (0x80 >> x))
                    f.pixel((column + static_cast<int>(i)) * 8 + x, row * 8 + y) = colour;
}

// What a terminal of `size` shows after these pictures, one after the other.
template <typename Drawing>
cells::Screen shown(outputs::TerminalSize size, std::initializer_list<const Frame*> frames,
                    outputs::ColourDepth depth = outputs::ColourDepth::TrueColour) {
    Drawing d(depth);
    d.place(size);
    cells::Screen screen(size.columns, size.rows);
    for (const Frame* f : frames) cells::read_into(screen, d.picture(f->view()));
    return screen;
}

// The text of a row between its first and last plain character (the drawings' own characters,
// braille and blocks, are no plain characters).
std::string plain_text(const cells::Screen& s, int row) {
    int first = -1, last = -1;
    for (int c = 0; c < s.columns; ++c)
        if (s.at(c, row).character < 0x80 && s.at(c, row).character != U' ') last = c, first = first < 0 ? c : first;
    std::string out;
    for (int c = first; first >= 0 && c <= last; ++c) display::append_utf8(out, s.at(c, row).character);
    return out;
}

std::string utf8(char32_t c) {
    std::string out;
    display::append_utf8(out, c);
    return out;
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
        // Keys the BIOS had no code for are keys too: code 0 and scan code 0. Characters outside
        // code page 437 (€, ж, 中, 😀), Alt with one (Alt+ж) or with a key without an Alt code,
        // sequences of keys it lacked, and broken or cut-short bytes, each taken whole.
        {"\xe2\x82\xac", ext(0)},  {"\xd0\xb6", ext(0)},      {"\xe4\xb8\xad", ext(0)},
        {"\xf0\x9f\x98\x80", ext(0)}, {"\x1b\xd0\xb6", ext(0)},  {"\x1b,", ext(0)},       {"\x1b[", ext(0)},
        {"\x1b[1078u", ext(0)},    {"\x1b[25~", ext(0)},
        {"\x1b[99~", ext(0)},      {"\x1b[?", ext(0)},      {"\x1b[1;2", ext(0)},    // unknown, cut short
        {"\x1b[\x01", ext(0)},     {"\x1bO", ext(24)},      {"\x1b\x1b", ext(0)},    {"\xc3", ext(0)},
        {"\x80", ext(0)},          {"\xff", ext(0)},        {"\xc3(", ext(0)},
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
    // A sequence is taken whole however long it is, never leaving its tail to be read as keys.
    EXPECT_EQ(key_of("\x1b[" + std::string(100, '1') + "~k", &left), ext(0));
    EXPECT_EQ(left, "k");
    EXPECT_EQ(key_of("\x1b[?" + std::string(5000, ';') + "cz", &left), ext(0));
    EXPECT_EQ(left, "z");
    // A character outside code page 437, alone or with Alt, is taken whole.
    EXPECT_EQ(key_of("\x1b\xd0\xb6q", &left), ext(0));
    EXPECT_EQ(left, "q");
    EXPECT_EQ(key_of("\xf0\x9f\x98\x80!", &left), ext(0));
    EXPECT_EQ(left, "!");
}

TEST(TerminalAnswers, AreToldApartFromTypedKeysHoweverLateTheyCome) {
    const struct {
        std::string bytes;
        bool kitty, sixel, answered;
        std::string typed, pending, name = "";
    } cases[] = {
        {"\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c", true, true, true, "", ""},
        {"\x1bP>|XTerm(379)\x1b\\\x1b[?63;1;2;4;6;9;15;16;22;28c", false, true, true, "", "", "XTerm(379)"},  // xterm
        {"\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", false, false, true, "", "", "tmux 3.3a"},
        {"\x1bP>|XTe", false, false, false, "", "\x1bP>|XTe"},  // cut short: more to come
        {"\x1bPx\x1bP>y", false, false, false, "\x1bPx\x1bP>y", ""},  // Alt+P with a key: keys
        {"\x1bP>|" + std::string(5000, 'x') + "\x1b\\\x1b[?62;4c", false, true, true, "", ""},  // overlong: dropped
        {"x\x1b[?1;2cy", false, false, true, "xy", ""},  // tmux: no sixel, no kitty; keys around it
        {"\x1b_Gi=31;ENOENT:no\x1b\\\x1b[?64;44c", false, false, true, "", ""},  // 44 is not 4
        {"\x1b[?62;4c", false, true, true, "", ""},
        {"", false, false, false, "", ""},
        {"q\x1b_Gi=31;O", false, false, false, "q", "\x1b_Gi=31;O"},  // cut short: more to come
        {"\x1b_G", false, false, false, "", "\x1b_G"},
        {"\x1b[?62;", false, false, false, "", "\x1b[?62;"},
        {"\x1b", false, false, false, "", "\x1b"},  // an answer, or the Esc key: wait and see
        {"\x1b[A", false, false, false, "\x1b[A", ""},  // a key, never an answer
        {"\x1b_Gi=31;OK\x1b\\", true, false, false, "", ""},  // DA1 still to come
    };
    for (const auto& c : cases) {
        const auto a = outputs::parse_terminal_answers(c.bytes);
        const std::string of = testing::PrintToString(c.bytes);
        EXPECT_EQ(a.kitty, c.kitty) << of;
        EXPECT_EQ(a.sixel, c.sixel) << of;
        EXPECT_EQ(a.answered, c.answered) << of;
        EXPECT_EQ(a.typed, c.typed) << of;
        EXPECT_EQ(a.pending, c.pending) << of;
        EXPECT_EQ(a.name, c.name) << of;
    }
    for (const char* stacks : {"\x1bP>|XTerm(390)\x1b\\", "\x1bP>|foot(1.13.1)\x1b\\"})
        EXPECT_TRUE(outputs::stacks_sixel_images(outputs::parse_terminal_answers(stacks))) << stacks;
    for (const char* other : {"", "\x1bP>|tmux 3.4\x1b\\", "\x1bP>|xterm.js(5.3.0)\x1b\\", "\x1bP>|WezTerm 20240203\x1b\\"})
        EXPECT_FALSE(outputs::stacks_sixel_images(outputs::parse_terminal_answers(other))) << other;
}

std::vector<std::string> texts(const stream::Run& r) {
    std::vector<std::string> out;
    for (const auto& k : r.keys) out.push_back(k.text);
    return out;
}

TEST(TerminalInput, AnswersAndKeysAreTakenWholeHoweverTheyAreSplit) {
    using Keys = std::vector<std::string>;
    const std::string da_sixel = "\x1b[?62;4c", kitty_ok = "\x1b_Gi=31;OK\x1b\\";
    const struct {
        const char* what;
        std::vector<stream::Piece> pieces;
        bool kitty, sixel;
        Keys keys;
    } cases[] = {
        {"answers at once", {{5, kitty_ok + da_sixel}}, true, true, {}},
        {"device attributes split by 50 ms", {{5, "\x1b[?62;"}, {50, "4c"}}, false, true, {}},
        {"split right after Esc", {{5, "\x1b"}, {50, "[?62;4c"}}, false, true, {}},
        {"kitty answer split twice", {{5, "\x1b_Gi=31;"}, {50, "OK\x1b"}, {50, "\\" + da_sixel}}, true, true, {}},
        {"name split twice", {{5, "\x1bP"}, {50, ">|XTerm(3"}, {50, "79)\x1b"}, {50, "\\" + da_sixel}}, false, true, {}},
        {"Alt+P while the answers are out", {{5, "\x1bP"}, {200, da_sixel}}, false, true, {ext(25)}},
        {"answers after the first frame", {{400, kitty_ok}, {40, da_sixel}}, true, true, {}},
        {"keys around the answers", {{5, "x"}, {5, da_sixel}, {200, "y"}}, false, true, {"x", "y"}},
        {"a cursor key while the answers are out", {{5, "\x1b[A"}, {200, da_sixel}}, false, true, {ext(72)}},
        {"a key split by 50 ms", {{5, da_sixel}, {200, "\x1b["}, {50, "A"}}, false, true, {ext(72)}},
        {"a character split by 50 ms", {{5, da_sixel}, {200, "\xd0"}, {50, "\xb6"}}, false, true, {ext(0)}},
        {"an answer that never ends, then a key", {{5, "\x1b[?62;4"}, {1000, "q"}}, false, false, {"q"}},
        {"a kitty answer that never ends, then a key", {{5, "\x1b_Gi=31;OK"}, {1000, "q"}}, false, false, {"q"}},
        {"Esc while the answers are out", {{5, "\x1b"}}, false, false, {"\x1b"}},
        {"an overlong answer", {{5, "\x1b[?" + std::string(100000, '4') + ";4c"}, {200, "q"}}, false, false, {"q"}},
    };
    for (const auto& c : cases) {
        const auto r = stream::run(c.pieces);
        EXPECT_EQ(r.answers.kitty, c.kitty) << c.what;
        EXPECT_EQ(r.answers.sixel, c.sixel) << c.what;
        EXPECT_EQ(texts(r), c.keys) << c.what;
        EXPECT_EQ(r.unread, 0u) << c.what;
        EXPECT_LE(r.first_frame_ms, 300 + outputs::TerminalInput::hold_ms) << c.what << ": the first frame waits 300 ms at most";
    }
}

TEST(TerminalInput, CostsTimeLinearInTheBytesAndNeverHoldsTheFirstFrame) {
    // A 200 KB answer, arriving at once, in pieces, and trickling: read once each byte, the
    // first frame after 300 ms at most whatever comes.
    const std::string huge = "\x1b[?" + std::string(200000, '1') + "c";
    for (const long long gap : {0LL, 20LL}) {
        std::vector<stream::Piece> pieces;
        for (std::size_t i = 0; i < huge.size(); i += 50000) pieces.push_back({gap, huge.substr(i, 50000)});
        pieces.push_back({200, "k"});
        const auto r = stream::run(pieces);
        EXPECT_EQ(texts(r), std::vector<std::string>{"k"}) << gap;
        EXPECT_LT(r.reads, static_cast<long long>(huge.size()) + 1000) << gap;
        EXPECT_LE(r.first_frame_ms, 350) << gap;
    }
    // One byte every 60 ms: each is within the gap of the last, so the answer is whole, but the
    // frames go on meanwhile.
    std::vector<stream::Piece> trickle;
    for (char c : std::string("\x1b[?62;4;22;28c")) trickle.push_back({60, std::string(1, c)});
    const auto r = stream::run(trickle);
    EXPECT_TRUE(r.answers.sixel);
    EXPECT_TRUE(r.keys.empty());
    EXPECT_LE(r.first_frame_ms, 350);
}

TEST(TerminalInput, AKeyIsDecidedWithin100Milliseconds) {
    // Esc by itself must wait to be told from the start of a sequence, and no longer than that.
    for (const bool query : {false, true}) {
        for (const std::string key : {"\x1b", "q", "\x1b[A", "\xd0\xb6"}) {
            const auto r = stream::run({{1000, key}}, query);
            ASSERT_EQ(r.keys.size(), 1u) << testing::PrintToString(key);
            EXPECT_LE(r.keys[0].at_ms - 1000, 100) << testing::PrintToString(key) << (query ? " with the query out" : "");
        }
    }
}

// What the terminal's description says it has: 8 or 16 colours where it says so (screen's own
// entry says 8, and screen turns 256 into 8 itself), never fewer in tmux, which passes 256 on.
TEST(TerminalColours, AsManyAsTheDescriptionSays) {
    using D = outputs::ColourDepth;
    const char* tmux = "/tmp/tmux-0/default,1,0";
    const struct {
        const char *colorterm, *term, *tmux, *sty;
        int described;
        D expected;
    } cases[] = {
        {nullptr, "xterm", nullptr, nullptr, 8, D::Colours8},
        {nullptr, "screen", nullptr, "1234.pts-0.host", 8, D::Colours8},
        {nullptr, "screen", nullptr, nullptr, 8, D::Colours8},
        {"truecolor", "screen", nullptr, "1234.pts-0.host", 8, D::Colours8},
        {nullptr, "screen-256color", nullptr, "1234.pts-0.host", 256, D::Palette256},
        {nullptr, "rxvt", nullptr, nullptr, 16, D::Colours16},
        {nullptr, "xterm-88color", nullptr, nullptr, 88, D::Colours16},
        {nullptr, "xterm-256color", nullptr, nullptr, 256, D::Palette256},
        {nullptr, "xterm-direct", nullptr, nullptr, 1 << 24, D::Palette256},
        {"truecolor", "xterm", nullptr, nullptr, 8, D::TrueColour},  // the terminal says more than its entry
        {nullptr, "screen", tmux, nullptr, 8, D::Palette256},
        {nullptr, "vt100", nullptr, nullptr, -1, D::Palette256},  // no colours said: as before
        {nullptr, "unknown", nullptr, nullptr, -1, D::Palette256},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outputs::colour_depth(c.colorterm, outputs::multiplexer_of(c.term, c.tmux, c.sty, {}), c.described), c.expected)
            << c.term << " " << c.described;
    }
}

// One multiplexer inside the other: each passes on the variable it was started with, and the
// colours are the inner one's. GNU screen (its process 200) inside tmux (its server 100) says 8
// or 256 by screen's TERM, whatever tmux would pass on; tmux inside screen passes on 256.
TEST(TerminalColours, TheInnerMultiplexerSays) {
    using D = outputs::ColourDepth;
    using M = outputs::Multiplexer;
    const char* tmux = "/tmp/tmux-0/default,100,0";
    const char* sty = "200.pts-3.host";
    const std::vector<long> screen_in_tmux{300, 200, 100, 50}, tmux_in_screen{300, 100, 200, 50}, neither{300, 50};
    const struct {
        const char *colorterm, *term, *tmux, *sty;
        std::vector<long> ancestors;
        int described;
        M inner;
        D expected;
    } cases[] = {
        {nullptr, "screen", tmux, sty, screen_in_tmux, 8, M::Screen, D::Colours8},
        {nullptr, "screen-256color", tmux, sty, screen_in_tmux, 256, M::Screen, D::Palette256},
        {"truecolor", "screen.xterm-256color", tmux, sty, screen_in_tmux, 256, M::Screen, D::Palette256},
        {"truecolor", "screen", tmux, sty, screen_in_tmux, 8, M::Screen, D::Colours8},
        {nullptr, "screen", tmux, sty, tmux_in_screen, 8, M::Tmux, D::Palette256},  // tmux's TERM of old
        {nullptr, "tmux-256color", tmux, sty, tmux_in_screen, 256, M::Tmux, D::Palette256},
        {"truecolor", "tmux-256color", tmux, sty, tmux_in_screen, 256, M::Tmux, D::TrueColour},
        // Neither process among the ancestors: tmux by its TERM, else screen's fewer colours.
        {nullptr, "tmux-256color", tmux, sty, neither, 256, M::Tmux, D::Palette256},
        {nullptr, "screen", tmux, sty, neither, 8, M::Screen, D::Colours8},
        {nullptr, "screen", tmux, sty, {}, 8, M::Screen, D::Colours8},
        {nullptr, "screen", "garbage", "also garbage", screen_in_tmux, 8, M::Screen, D::Colours8},
        {nullptr, "screen", "/tmp/tmux-0/default,0,0", "0.pts-3.host", {0, 300}, 8, M::Screen, D::Colours8},
        // One of them alone.
        {nullptr, "screen", tmux, nullptr, screen_in_tmux, 8, M::Tmux, D::Palette256},
        {nullptr, "screen", nullptr, sty, screen_in_tmux, 8, M::Screen, D::Colours8},
        {nullptr, "screen", "", sty, {}, 8, M::Screen, D::Colours8},
    };
    for (const auto& c : cases) {
        const M inner = outputs::multiplexer_of(c.term, c.tmux, c.sty, c.ancestors);
        EXPECT_EQ(inner, c.inner) << c.term << " " << c.tmux << " " << c.sty;
        EXPECT_EQ(outputs::colour_depth(c.colorterm, inner, c.described), c.expected) << c.term << " " << c.tmux << " " << c.sty;
    }
}

// The program's ancestors as /proc gives them: its parent first, each the parent of the one before.
TEST(TerminalColours, AncestorsFromTheParentUp) {
    const std::vector<long> ancestors = outputs::ancestor_processes();
    if (::getppid() <= 1) GTEST_SKIP() << "no parent but init";
    ASSERT_FALSE(ancestors.empty());
    EXPECT_EQ(ancestors.front(), static_cast<long>(::getppid()));
    EXPECT_LE(ancestors.size(), 64u);
    for (const long pid : ancestors) EXPECT_GT(pid, 1);
}

namespace {

// A compiled terminfo entry with `numbers` numbers, `colors` (the 14th) among them: the legacy
// format's 16-bit numbers, or the extended one's 32-bit. Three flags, all set, or, with `bce` 0 or
// 1, the 29 up to `bce`, the others clear.
std::string terminfo_entry(const std::string& names, int colors, bool extended, int bce = -1) {
    std::string e;
    auto word = [&](int v) { e += static_cast<char>(v & 0xFF), e += static_cast<char>(v >> 8 & 0xFF); };
    const int numbers = 15, bools = bce < 0 ? 3 : 29;
    word(extended ? 01036 : 0432), word(static_cast<int>(names.size()) + 1), word(bools), word(numbers), word(0), word(0);
    e += names + '\0';
    if (bce < 0) e.append(bools, '\1');
    else e.append(bools - 1, '\0'), e += static_cast<char>(bce);
    if (e.size() % 2) e += '\0';
    for (int i = 0; i < numbers; ++i) {
        const int v = i == 13 ? colors : i == 0 ? 80 : -1;
        word(v);
        if (extended) word(v < 0 ? 0xFFFF : v >> 16);
    }
    return e;
}

}  // namespace

// The `colors` of TERM's entry and its `bce`, read from the folders terminfo is looked up in;
// none: -1 and no `bce`.
TEST(TerminalColours, ReadFromTheTerminfoEntry) {
    char folder_template[] = "/tmp/starlit-terminfo-XXXXXX";
    ASSERT_NE(::mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    const struct {
        const char* term;
        std::string bytes;  // empty: no entry
        const char* sub;
        int expected;
        bool bce = false;
    } cases[] = {
        {"eight", terminfo_entry("eight|eight colours", 8, false), "e", 8},
        {"sixteen", terminfo_entry("sixteen|sixteen colours", 16, false), "73", 16},  // the hex folder
        {"wide", terminfo_entry("wide|extended numbers", 1 << 24, true), "w", 1 << 24},
        {"none", terminfo_entry("none|no colours said", -1, false), "n", -1},
        {"short", terminfo_entry("short|cut off", 8, false).substr(0, 20), "s", -1},
        {"garbage", std::string(64, 'x'), "g", -1},
        {"absent-entry", "", "a", -1},
        {"erasing", terminfo_entry("erasing|erases in the colour set", 256, false, 1), "e", 256, true},
        {"plain", terminfo_entry("plain|erases in its own background", 256, false, 0), "p", 256, false},
        {"wide-erasing", terminfo_entry("wide-erasing|extended, bce", 1 << 24, true, 1), "w", 1 << 24, true},
        {"flags-cut", terminfo_entry("flags-cut|its flags cut off", 8, false, 1).substr(0, 40), "f", -1, false},
    };
    const char* given = std::getenv("TERMINFO");
    const std::string kept = given ? given : "";
    ::setenv("TERMINFO", folder.c_str(), 1);
    for (const auto& c : cases) {
        if (c.bytes.empty()) continue;
        ::mkdir((folder + "/" + c.sub).c_str(), 0700);
        std::ofstream(folder + "/" + c.sub + "/" + c.term, std::ios::binary) << c.bytes;
    }
    for (const auto& c : cases) {
        EXPECT_EQ(outputs::terminal_description(c.term).colours, c.expected) << c.term;
        EXPECT_EQ(outputs::terminal_description(c.term).erases_in_background, c.bce) << c.term;
    }
    EXPECT_EQ(outputs::terminal_description("../e/eight"), outputs::TerminalDescription{}) << "no name reaches outside the folders";
    EXPECT_EQ(outputs::terminal_description(""), outputs::TerminalDescription{});
    EXPECT_EQ(outputs::terminal_description(nullptr), outputs::TerminalDescription{});
    if (given) ::setenv("TERMINFO", kept.c_str(), 1);
    else ::unsetenv("TERMINFO");
    std::filesystem::remove_all(folder);
    // The system's own entries, where they are installed.
    if (std::filesystem::exists("/usr/share/terminfo/x/xterm-256color") || std::filesystem::exists("/lib/terminfo/x/xterm-256color")) {
        EXPECT_EQ(outputs::terminal_description("xterm-256color"), (outputs::TerminalDescription{256, true}));
    }
    if (std::filesystem::exists("/usr/share/terminfo/s/screen") || std::filesystem::exists("/lib/terminfo/s/screen")) {
        EXPECT_EQ(outputs::terminal_description("screen"), (outputs::TerminalDescription{8, false})) << "screen's erase: no bce";
    }
}

TEST(TerminalColours, InsideScreenNeverTrueColour) {
    using D = outputs::ColourDepth;
    const struct {
        const char *colorterm, *term, *tmux, *sty;
        D expected;
    } cases[] = {
        {"truecolor", "xterm-kitty", nullptr, nullptr, D::TrueColour},
        {"24bit", "xterm-256color", nullptr, nullptr, D::TrueColour},
        {nullptr, "xterm-256color", nullptr, nullptr, D::Palette256},
        {"truecolor", "screen.xterm-256color", nullptr, "1234.pts-0.host", D::Palette256},
        {"truecolor", "xterm-kitty", nullptr, "1234.pts-0.host", D::Palette256},  // STY alone
        {"truecolor", "screen-256color", nullptr, nullptr, D::Palette256},
        {"truecolor", "screen-256color", "/tmp/tmux-0/default,1,0", nullptr, D::TrueColour},  // tmux passes it on
        {"truecolor", "tmux-256color", "/tmp/tmux-0/default,1,0", nullptr, D::TrueColour},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outputs::colour_depth(c.colorterm, outputs::multiplexer_of(c.term, c.tmux, c.sty, {})), c.expected)
            << c.term << " " << (c.sty ? c.sty : "");
    }
    EXPECT_TRUE(outputs::cannot_move_cursor("dumb"));
    EXPECT_FALSE(outputs::cannot_move_cursor("xterm"));
    EXPECT_FALSE(outputs::cannot_move_cursor(nullptr));
}

TEST(TerminalAnswers, ChooseTheDrawingTheTerminalCanTake) {
    using G = outputs::TerminalGraphics;
    const std::string kitty_and_sixel = "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c";
    const outputs::TerminalSize small{80, 24}, large{320, 100};
    const struct {
        G wanted;
        std::string answers;
        bool multiplexer;
        outputs::TerminalSize size;
        G expected;
    } cases[] = {
        {G::Auto, kitty_and_sixel, false, small, G::Kitty},
        {G::Auto, "\x1b[?62;4c", false, small, G::Sixel},
        {G::Auto, "\x1b[?62;22c", false, small, G::Braille},
        {G::Auto, "\x1b[?62;22c", false, {160, 50}, G::Braille},
        {G::Auto, "\x1b[?62;22c", false, {319, 100}, G::Braille},
        {G::Auto, "\x1b[?62;22c", false, large, G::Blocks},
        {G::Auto, "", false, small, G::Braille},  // no answer at all
        {G::Blocks, kitty_and_sixel, false, small, G::Blocks},
        {G::Braille, kitty_and_sixel, false, large, G::Braille},
        {G::Kitty, "", false, small, G::Kitty},
        {G::Sixel, "", false, small, G::Sixel},
        // A multiplexer takes no kitty graphics, and sixel only when it says it does.
        {G::Auto, kitty_and_sixel, true, small, G::Sixel},
        {G::Auto, "\x1b[?1;2c", true, small, G::Braille},
        {G::Kitty, "", true, small, G::Braille},
        {G::Kitty, "", true, large, G::Blocks},
        {G::Sixel, "\x1b[?1;2c", true, small, G::Braille},
        {G::Sixel, "\x1b[?1;2;4c", true, small, G::Sixel},
        {G::Kitty, "\x1b[?1;2;4c", true, small, G::Sixel},  // the best the multiplexer has
        // A pixel drawing asked for that the terminal says it cannot show gives way to its best.
        {G::Sixel, "\x1b[?62;22c", false, small, G::Braille},
        {G::Sixel, "\x1b[?62;22c", false, large, G::Blocks},
        {G::Sixel, "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", false, small, G::Kitty},
        {G::Kitty, "\x1b[?62;4c", false, small, G::Sixel},
        {G::Kitty, "\x1b[?62;22c", false, small, G::Braille},
        {G::Kitty, kitty_and_sixel, false, small, G::Kitty},
        {G::Sixel, kitty_and_sixel, false, small, G::Sixel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outputs::choose_terminal_graphics(c.wanted, outputs::parse_terminal_answers(c.answers), c.multiplexer, c.size),
                  c.expected)
            << static_cast<int>(c.wanted) << " " << testing::PrintToString(c.answers) << " " << c.multiplexer << " "
            << c.size.columns << "x" << c.size.rows;
    }
}

// A drawing asked for that gave way says why in one line: the multiplexer does not pass it on, or
// says it cannot show it, or the terminal does; nothing where it did not give way.
TEST(TerminalAnswers, AGivenWayDrawingSaysWhy) {
    using G = outputs::TerminalGraphics;
    using M = outputs::Multiplexer;
    const outputs::TerminalSize small{80, 24};
    const struct {
        G wanted;
        std::string answers;
        M multiplexer;
        std::string said;
    } cases[] = {
        {G::Kitty, "\x1b[?1;2c", M::Tmux, "kitty: tmux does not pass kitty graphics on, so the advert was drawn in braille instead"},
        {G::Kitty, "", M::Screen, "kitty: GNU screen does not pass kitty graphics on, so the advert was drawn in braille instead"},
        {G::Kitty, "\x1b[?1;2;4c", M::Tmux, "kitty: tmux does not pass kitty graphics on, so the advert was drawn in sixel instead"},
        {G::Kitty, "\x1b[?62;22c", M::None, "kitty: the terminal says it cannot show it, so the advert was drawn in braille instead"},
        {G::Sixel, "\x1b[?1;2c", M::Screen, "sixel: GNU screen says it cannot show it, so the advert was drawn in braille instead"},
        {G::Sixel, "", M::Tmux, "sixel: tmux does not pass sixel on, so the advert was drawn in braille instead"},
        {G::Sixel, "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", M::None,
         "sixel: the terminal says it cannot show it, so the advert was drawn in kitty graphics instead"},
        {G::Sixel, "\x1b[?1;2;4c", M::Tmux, ""},
        {G::Kitty, "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", M::None, ""},
        {G::Kitty, "", M::None, ""},  // no answer: drawn as asked
        {G::Auto, "\x1b[?62;22c", M::Tmux, ""},
        {G::Blocks, "\x1b[?62;4c", M::None, ""},
    };
    for (const auto& c : cases) {
        const outputs::TerminalAnswers a = outputs::parse_terminal_answers(c.answers);
        const G chosen = outputs::choose_terminal_graphics(c.wanted, a, c.multiplexer != M::None, small);
        EXPECT_EQ(outputs::why_given_way(c.wanted, chosen, a, c.multiplexer), c.said) << testing::PrintToString(c.answers);
    }
}

TEST(TerminalAnswers, MultiplexersAreKnownAndNotSentTheKittyQuery) {
    using M = outputs::Multiplexer;
    EXPECT_EQ(outputs::multiplexer_of("xterm-256color", "/tmp/tmux-0/default,1,0", nullptr, {}), M::Tmux);
    EXPECT_EQ(outputs::multiplexer_of("screen-256color", nullptr, nullptr, {}), M::Screen);
    EXPECT_EQ(outputs::multiplexer_of("tmux-256color", nullptr, nullptr, {}), M::Tmux);
    EXPECT_EQ(outputs::multiplexer_of("xterm", nullptr, "1234.pts-0.host", {}), M::Screen);
    EXPECT_EQ(outputs::multiplexer_of("xterm-kitty", "", "", {}), M::None);
    EXPECT_EQ(outputs::multiplexer_of(nullptr, nullptr, nullptr, {}), M::None);
    EXPECT_EQ(outputs::start_up_query(true), "\x1b[>0q\x1b[c");
    EXPECT_EQ(outputs::start_up_query(false), "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[>0q\x1b[c") << "DA1 last";
}

TEST(CellLayout, EveryPixelWhereTheScreenFitsAnd43AsFarAsThatAllows) {
    const struct {
        outputs::TerminalSize size;
        int dots_x, dots_y;
        outputs::CellLayout expected;  // dots_x, dots_y, dots wide, high, columns, rows, left, top, exact
    } cases[] = {
        {{320, 100}, 1, 2, {1, 2, 320, 200, 320, 100, 1, 1, true}},
        {{330, 110}, 1, 2, {1, 2, 320, 220, 320, 110, 6, 1, true}},
        {{400, 150}, 1, 2, {1, 2, 400, 300, 400, 150, 1, 1, true}},  // 4:3, each pixel 1.25 dots
        {{319, 100}, 1, 2, {1, 2, 266, 200, 266, 100, 27, 1, false}},
        {{80, 24}, 1, 2, {1, 2, 64, 48, 64, 24, 9, 1, false}},
        {{160, 50}, 1, 2, {1, 2, 133, 100, 133, 50, 14, 1, false}},
        // 160x50 cells of braille hold every pixel: 1.6:1 on cells twice as tall as wide.
        {{160, 50}, 2, 4, {2, 4, 320, 200, 160, 50, 1, 1, true}},
        {{200, 60}, 2, 4, {2, 4, 320, 240, 160, 60, 21, 1, true}},   // 4:3, each pixel row 1.2 dots
        {{320, 100}, 2, 4, {2, 4, 533, 400, 267, 100, 27, 1, true}},  // 4:3, enlarged
        {{160, 50, 6, 13}, 2, 4, {2, 4, 320, 200, 160, 50, 1, 1, true}},
        {{200, 50, 6, 13}, 2, 4, {2, 4, 320, 200, 160, 50, 21, 1, true}},  // taller cells: every pixel still
        {{80, 24}, 2, 4, {2, 4, 128, 96, 64, 24, 9, 1, false}},
        {{120, 40}, 2, 4, {2, 4, 213, 160, 107, 40, 7, 1, false}},
        // Cells the terminal says are 6x13 or 10x22 pixels, not twice as tall as wide: still 4:3.
        {{80, 24, 6, 13}, 1, 2, {1, 2, 69, 48, 69, 24, 6, 1, false}},
        {{80, 24, 10, 22}, 1, 2, {1, 2, 70, 48, 70, 24, 6, 1, false}},
        {{1, 1}, 2, 4, {2, 4, 2, 1, 1, 1, 1, 1, false}},
        // At most 1920x1440 dots, centred in a terminal that holds more, whatever size it says.
        {{1920, 720}, 1, 2, {1, 2, 1920, 1440, 1920, 720, 1, 1, true}},
        {{2000, 800}, 1, 2, {1, 2, 1920, 1440, 1920, 720, 41, 41, true}},
        {{65535, 65535}, 1, 2, {1, 2, 1920, 1440, 1920, 720, 31808, 32408, true}},
        {{65535, 65535}, 2, 4, {2, 4, 1920, 1440, 960, 360, 32288, 32588, true}},
        {{65535, 65535, 1, 1}, 1, 2, {1, 2, 960, 1440, 960, 720, 32288, 32408, true}},  // square cells: 4:3 still
    };
    for (const auto& c : cases) {
        const outputs::CellLayout l = outputs::lay_out_cells(c.size, c.dots_x, c.dots_y);
        EXPECT_EQ(l, c.expected) << c.size.columns << "x" << c.size.rows << " cells of " << c.dots_x << "x" << c.dots_y
                                 << " dots: " << l.dots_wide << "x" << l.dots_high << " dots, " << l.columns << "x" << l.rows
                                 << " at " << l.left << "," << l.top;
    }
}

TEST(HalfBlocks, DrawsHalfBlocksAndThenOnlyWhatChanged) {
    Frame f = blank_frame();
    f.pixel(0, 0) = 15;  // white above black in cell (1, 1)
    f.pixel(1, 1) = 4;   // black above red in cell (1, 2)
    outputs::HalfBlocks r(outputs::ColourDepth::TrueColour);
    r.place({320, 100});
    const std::string first = r.picture(f.view());
    // The red one as a lower half block: the black background stays; then plain spaces.
    const std::string start = "\x1b[H\x1b[38;2;255;255;255;48;2;0;0;0m\xe2\x96\x80"
                              "\x1b[38;2;170;0;0m\xe2\x96\x84   ";
    EXPECT_EQ(first.substr(0, start.size()), start);
    EXPECT_EQ(r.picture(f.view()), "") << "an unchanged frame sends nothing";
    f.pixel(319, 199) = 14;
    EXPECT_EQ(r.picture(f.view()), "\x1b[100;320H\x1b[38;2;255;255;85;48;2;0;0;0m\xe2\x96\x84");
    f.pixel(3, 1) = 4, f.pixel(5, 1) = 4;  // red ones two cells apart: the space between written again
    EXPECT_EQ(r.picture(f.view()), "\x1b[1;4H\x1b[38;2;170;0;0;48;2;0;0;0m\xe2\x96\x84 \xe2\x96\x84");
    f.pixel(5, 3) = 15, f.pixel(6, 3) = 15, f.pixel(0, 5) = 15;  // and the next row from its start: CR LF
    EXPECT_EQ(r.picture(f.view()), "\x1b[2;6H\x1b[38;2;255;255;255;48;2;0;0;0m\xe2\x96\x84\xe2\x96\x84\r\n\xe2\x96\x84");
    f.pixel(5, 7) = 4, f.pixel(200, 7) = 4;  // far apart: a move along
    EXPECT_EQ(r.picture(f.view()), "\x1b[4;6H\x1b[38;2;170;0;0;48;2;0;0;0m\xe2\x96\x84\x1b[194C\xe2\x96\x84");
    r.forget();
    outputs::HalfBlocks fresh(outputs::ColourDepth::TrueColour);
    fresh.place({320, 100});
    EXPECT_EQ(r.picture(f.view()), fresh.picture(f.view())) << "forgotten: every cell again";
}

// In a terminal of 16 or 8 colours every colour is the nearest of those, by hue: a dim phase of the
// logo stays its colour, a dark grey star stays in sight; bright ones are SGR 90 to 97 in the 16,
// their plain ones in the 8; no 256-colour code is sent.
TEST(HalfBlocks, InSixteenOrEightColoursEachTheNearestOfThem) {
    using D = outputs::ColourDepth;
    const struct {
        display::Rgb8 colour;
        D depth;
        const char* expected;  // the SGR of the cell at the top left: its foreground over black
    } cases[] = {
        {{255, 40, 40}, D::Colours16, "\x1b[91;40m"}, {{255, 40, 40}, D::Colours8, "\x1b[31;40m"},
        {{64, 0, 0}, D::Colours16, "\x1b[31;40m"},    {{64, 0, 0}, D::Colours8, "\x1b[31;40m"},
        {{0, 24, 48}, D::Colours16, "\x1b[34;40m"},   {{0, 24, 48}, D::Colours8, "\x1b[34;40m"},
        {{60, 60, 60}, D::Colours16, "\x1b[90;40m"},  {{60, 60, 60}, D::Colours8, "\x1b[37;40m"},
        {{255, 255, 80}, D::Colours16, "\x1b[93;40m"}, {{255, 255, 80}, D::Colours8, "\x1b[33;40m"},
        {{200, 0, 200}, D::Colours16, "\x1b[95;40m"}, {{120, 0, 120}, D::Colours8, "\x1b[35;40m"},
    };
    for (const auto& c : cases) {
        Frame f = blank_frame();
        f.palette[200] = c.colour;
        f.pixel(0, 0) = 200;
        outputs::HalfBlocks r(c.depth);
        r.place({320, 100});
        const std::string bytes = r.picture(f.view());
        const std::string where = std::to_string(c.colour.r) + "," + std::to_string(c.colour.g) + "," +
                                  std::to_string(c.colour.b) + (c.depth == D::Colours8 ? " in 8" : " in 16");
        EXPECT_EQ(bytes.substr(0, std::strlen(c.expected) + 3), std::string("\x1b[H") + c.expected) << where << ": " << testing::PrintToString(bytes.substr(0, 40));
        EXPECT_EQ(bytes.find("38;5;"), std::string::npos) << where;
        EXPECT_EQ(bytes.find("48;5;"), std::string::npos) << where;
    }
}

// On the Linux console: the 16 colours as it takes them, bright foregrounds by bold over the eight
// backgrounds (its SGR 100 to 107 are the plain ones), the characters in UTF-8, never code page
// 437 nor a bright code of 90 and up.
TEST(HalfBlocks, OnTheLinuxConsoleBoldForBrightOnEightBackgrounds) {
    using D = outputs::ColourDepth;
    const struct {
        display::Rgb8 top, bottom;
        const char* expected;  // the cell at the top left, after the cursor's move
    } cases[] = {
        {{255, 40, 40}, {0, 0, 0}, "\x1b[0;1;31;40m\xe2\x96\x80"},    // bright red over black
        {{64, 0, 0}, {0, 0, 0}, "\x1b[0;31;40m\xe2\x96\x80"},         // red over black
        {{0, 0, 0}, {60, 60, 60}, "\x1b[0;1;30;40m\xe2\x96\x84"},     // dark grey below: the lower half
        {{255, 255, 80}, {0, 0, 150}, "\x1b[0;1;33;44m\xe2\x96\x80"}, // bright over a plain background
        {{0, 0, 150}, {255, 255, 80}, "\x1b[0;1;33;44m\xe2\x96\x84"}, // the bright half as the foreground
        // Two bright halves: the dimmer one taken to its plain colour, as the background.
        {{255, 255, 255}, {255, 80, 80}, "\x1b[0;1;37;41m\xe2\x96\x80"},
    };
    for (const auto& c : cases) {
        Frame f = blank_frame();
        f.palette[200] = c.top;
        f.palette[201] = c.bottom;
        f.pixel(0, 0) = 200;
        f.pixel(0, 1) = 201;
        outputs::HalfBlocks r(D::Console16);
        r.place({320, 100});
        const std::string bytes = r.picture(f.view());
        EXPECT_EQ(bytes.substr(0, 3 + std::strlen(c.expected)), std::string("\x1b[H") + c.expected)
            << testing::PrintToString(bytes.substr(0, 40));
        for (const char* never : {"38;", "48;", "[9", ";9", "[10", ";10"}) EXPECT_EQ(bytes.find(never), std::string::npos) << never;
    }
}

// The console is sent its own 16 colours whatever its description and COLORTERM say; its font's
// Unicode map decides braille, which needs every one of the 256 patterns.
TEST(LinuxConsole, SixteenColoursAndBrailleOnlyWhereTheFontHasIt) {
    using D = outputs::ColourDepth;
    EXPECT_EQ(outputs::colour_depth(nullptr, outputs::Multiplexer::None, 8, true), D::Console16);
    EXPECT_EQ(outputs::colour_depth("truecolor", outputs::Multiplexer::None, 8, true), D::Console16);
    EXPECT_EQ(outputs::colour_depth(nullptr, outputs::Multiplexer::None, 8, false), D::Colours8);
    std::vector<char32_t> all;
    for (char32_t c = U'\u28FF'; c >= U'\u2800'; --c) all.push_back(c), all.push_back(c);  // backwards, each twice
    all.push_back(U'\u2580'), all.push_back(U'A');
    EXPECT_TRUE(outputs::holds_braille(all));
    std::vector<char32_t> short_of_one;
    for (char32_t c = U'\u2800'; c <= U'\u28FF'; ++c)
        if (c != U'\u28A5') short_of_one.push_back(c);
    short_of_one.push_back(U'\u2900');
    EXPECT_FALSE(outputs::holds_braille(short_of_one));
    EXPECT_FALSE(outputs::holds_braille({}));
    // A descriptor that is no virtual terminal: the console only as TERM names it, with no braille.
    const outputs::Console named = outputs::linux_console(-1, "linux", false);
    EXPECT_TRUE(named.is);
    EXPECT_FALSE(named.braille);
    EXPECT_TRUE(outputs::linux_console(-1, "linux-16color", false).is);
    EXPECT_FALSE(outputs::linux_console(-1, "xterm", false).is);
    EXPECT_FALSE(outputs::linux_console(-1, "linux", true).is) << "inside tmux the terminal is tmux's";
    // Without braille in its font, half blocks at every size and for --terminal-graphics braille;
    // no pixel drawing.
    using G = outputs::TerminalGraphics;
    const outputs::TerminalAnswers none{};
    for (const G wanted : {G::Auto, G::Braille, G::Blocks, G::Kitty, G::Sixel})
        for (const outputs::TerminalSize size : {outputs::TerminalSize{80, 25}, outputs::TerminalSize{160, 64}})
            EXPECT_EQ(outputs::choose_terminal_graphics(wanted, none, true, size, false), G::Blocks) << static_cast<int>(wanted);
    EXPECT_EQ(outputs::choose_terminal_graphics(G::Auto, none, true, {160, 64}, true), G::Braille) << "a font with braille";
    EXPECT_EQ(outputs::choose_terminal_graphics(G::Kitty, none, true, {80, 25}, true), G::Braille);
}

TEST(HalfBlocks, ScaledDownAStarStaysVisibleAndColoursFitThe256Palette) {
    Frame f = blank_frame();
    f.pixel(7, 9) = 8;  // one dark grey star
    outputs::HalfBlocks r(outputs::ColourDepth::Palette256);
    r.place({80, 30});
    r.picture(f.view());
    Frame g = f;
    g.pixel(7, 9) = 0;
    g.pixel(8, 9) = 8;  // the star moves into the next cell column
    const std::string change = r.picture(g.view());
    EXPECT_EQ(change, "\x1b[2;2H\x1b[48;5;16m \x1b[38;5;240m\xe2\x96\x80")
        << testing::PrintToString(change);
}

namespace {

// The advert's frames 1 to `count` from the fixed start the benchmarks use, as the outputs get them.
std::vector<Frame> advert_frames(int count) {
    starlit_test::boot_headless(1234.5f);
    advert::start_up();
    std::vector<Frame> frames;
    for (int i = 0; i < count; ++i) {
        advert::run_frame();
        Frame f;
        f.pixels = display::current().frame.pixels;
        f.palette = display::to_8bit(display::current().frame.palette);
        frames.push_back(f);
    }
    machine::close_outputs();
    return frames;
}

// What a decoded cell looks like, however it was written: a blank in one colour, a half block
// as the upper one, any other character in its colours.
cells::Cell looks(cells::Cell c) {
    if (c.character == U'\u2584') c = {U'\u2580', c.background, c.foreground};
    if (c.character == U'\u2588') c.background = c.foreground, c.character = U' ';
    if (c.character == U'\u2580' && c.foreground == c.background) c.character = U' ';
    if (c.character == U' ' || c.character == U'\u2800') c.character = U' ', c.foreground = 0;
    return c;
}

// The colours a decoded half-block cell shows above and below, however it was written.
std::pair<std::uint32_t, std::uint32_t> halves(const cells::Cell& c) {
    if (c.character == U'\u2580') return {c.foreground, c.background};
    if (c.character == U'\u2584') return {c.background, c.foreground};
    if (c.character == U'\u2588') return {c.foreground, c.foreground};
    return {c.background, c.background};
}

// Whether `bytes` write only what the drawings draw: spaces, half and full blocks, braille,
// printable ASCII, CR LF and CSI sequences; returns the first other character, or 0.
char32_t stray_character(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) ++i;
            ++i;
            continue;
        }
        char32_t ch = c;
        std::size_t length = 1;
        if (c >= 0xF0) ch = 0xFFFF, length = 4;
        else if (c >= 0xE0 && i + 2 < bytes.size())
            ch = static_cast<char32_t>((c & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F)), length = 3;
        else if (c >= 0x80) ch = 0xFFFF;
        const bool fine = c == '\r' || c == '\n' || (ch >= 0x20 && ch < 0x7F) || ch == U'\u2580' || ch == U'\u2584' ||
                          ch == U'\u2588' || (ch >= 0x2800 && ch <= 0x28FF);
        if (!fine) return ch == 0 ? 0xFFFF : ch;
        i += length;
    }
    return 0;
}

}  // namespace

// The fewest bytes still show the same picture: a terminal that takes each frame's changes shows,
// frame after frame, what the same frame drawn whole shows; and where every pixel has its dots,
// the dots show the frame's pixels as the window enlarges them.
TEST(CellDrawings, ChangesDecodeToTheFrameDrawnWholeAndToItsPixels) {
    const std::vector<Frame> frames = advert_frames(300);  // the first message on its line from 240
    const outputs::TerminalSize sizes[] = {{80, 24}, {120, 40}, {160, 50}, {320, 100}, {400, 150}, {161, 51, 6, 13}};
    static constexpr int bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    for (const outputs::TerminalSize& size : sizes)
        for (const auto depth : {outputs::ColourDepth::TrueColour, outputs::ColourDepth::Palette256})
            for (const bool braille : {false, true}) {
                const std::string at = std::string(braille ? "braille" : "blocks") + " at " + std::to_string(size.columns) +
                                       "x" + std::to_string(size.rows) +
                                       (depth == outputs::ColourDepth::TrueColour ? "" : " in 256 colours");
                auto make = [&]() -> std::unique_ptr<outputs::CellDrawing> {
                    if (braille) return std::make_unique<outputs::BrailleCells>(depth);
                    return std::make_unique<outputs::HalfBlocks>(depth);
                };
                const auto changes = make();
                changes->place(size);
                cells::Screen screen(size.columns, size.rows);
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    const std::string bytes = changes->picture(frames[i].view());
                    ASSERT_EQ(stray_character(bytes), 0u) << at << ", frame " << i + 1;
                    cells::read_into(screen, bytes);
                    if (i % 25 != 24) continue;
                    const auto whole = make();
                    whole->place(size);
                    cells::Screen expected(size.columns, size.rows);
                    cells::read_into(expected, whole->picture(frames[i].view()));
                    for (int row = 0; row < size.rows; ++row)
                        for (int col = 0; col < size.columns; ++col) {
                            const cells::Cell &got = screen.at(col, row), &want = expected.at(col, row);
                            ASSERT_EQ(looks(got), looks(want)) << at << ", frame " << i + 1 << ", cell " << col << "," << row;
                        }
                }
                const outputs::CellLayout l = changes->layout();
                if (!l.exact || depth != outputs::ColourDepth::TrueColour) continue;
                const Frame& last = frames.back();
                const outputs::PixelMap map(l.dots_wide, l.dots_high);
                for (int dy = 0; dy < l.dots_high; ++dy)
                    for (int dx = 0; dx < l.dots_wide; ++dx) {
                        const auto c = last.palette[last.index(map.column_of[static_cast<std::size_t>(dx)],
                                                               map.row_of[static_cast<std::size_t>(dy)])];
                        const std::uint32_t rgb = display::rgb_value(c);
                        const cells::Cell& cell = screen.at(l.left - 1 + dx / l.dots_x, l.top - 1 + dy / l.dots_y);
                        if (braille) {
                            const bool lit = cell.character != U' ' && ((cell.character - 0x2800) & static_cast<char32_t>(bit[dy % 4][dx % 2]));
                            ASSERT_EQ(lit, rgb != 0) << at << ", dot " << dx << "," << dy;
                        } else {
                            const auto [top, bottom] = halves(cell);
                            ASSERT_EQ(dy % 2 ? bottom : top, rgb) << at << ", dot " << dx << "," << dy;
                        }
                    }
            }
}

TEST(TerminalColours, NearestXterm256ByHowColoursLook) {
    EXPECT_EQ(outputs::nearest_xterm_256(0, 0, 0), 16);
    EXPECT_EQ(outputs::nearest_xterm_256(255, 255, 255), 231);
    EXPECT_EQ(outputs::nearest_xterm_256(85, 85, 85), 240);
    EXPECT_EQ(outputs::nearest_xterm_256(255, 0, 0), 196);
    EXPECT_EQ(outputs::nearest_xterm_256(170, 0, 0), 124);
    // The logo's colour runs are neighbours in the palette's hue rings (32-247, nine rings of 24
    // hues). Neighbours that the eye tells apart (0.05 apart in Oklab: several times the least
    // visible step) stay apart, as plain RGB distance does not keep them.
    const auto palette = display::to_8bit(display::vga_default_palette());
    auto oklab_apart = [](display::Rgb8 x, display::Rgb8 y) {
        auto lab = [](display::Rgb8 c) {
            auto lin = [](int v) {
                const double f = v / 255.0;
                return f <= 0.04045 ? f / 12.92 : std::pow((f + 0.055) / 1.055, 2.4);
            };
            const double r = lin(c.r), g = lin(c.g), b = lin(c.b);
            const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
            const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
            const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
            return std::array<double, 3>{0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
                                         1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
                                         0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
        };
        const auto p = lab(x), q = lab(y);
        return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
    };
    int apart = 0, merged = 0;
    for (int ring = 32; ring < 248; ring += 24)
        for (int i = 0; i < 24; ++i) {
            const auto a = palette[static_cast<std::size_t>(ring + i)], b = palette[static_cast<std::size_t>(ring + (i + 1) % 24)];
            if (oklab_apart(a, b) <= 0.05) continue;
            ++apart;
            merged += outputs::nearest_xterm_256(a.r, a.g, a.b) == outputs::nearest_xterm_256(b.r, b.g, b.b);
        }
    EXPECT_GT(apart, 20);
    EXPECT_LE(merged, 2) << "of " << apart << " neighbours the eye tells apart (plain RGB distance merges 11)";
}

TEST(Braille, FixturesGiveExactBytes) {
    const std::string white = "\x1b[H\x1b[38;2;255;255;255;48;2;0;0;0m";
    const std::string red = "\x1b[H\x1b[38;2;170;0;0;48;2;0;0;0m";
    struct Pixel {
        int x, y;
        std::uint8_t colour;
    };
    const struct {
        const char* name;
        std::vector<Pixel> pixels;
        std::string expected;
    } cases[] = {
        {"dot 1", {{0, 0, 15}}, white + utf8(0x2801)},
        {"dot 2", {{0, 1, 15}}, white + utf8(0x2802)},
        {"dot 3", {{0, 2, 15}}, white + utf8(0x2804)},
        {"dot 7", {{0, 3, 15}}, white + utf8(0x2840)},
        {"dot 4", {{1, 0, 15}}, white + utf8(0x2808)},
        {"dot 5", {{1, 1, 15}}, white + utf8(0x2810)},
        {"dot 6", {{1, 2, 15}}, white + utf8(0x2820)},
        {"dot 8", {{1, 3, 15}}, white + utf8(0x2880)},
        {"a stroke across a cell boundary", {{1, 1, 15}, {2, 1, 15}, {3, 1, 15}}, white + utf8(0x2810) + utf8(0x2812)},
        {"a stroke down across a cell row", {{0, 3, 15}, {0, 4, 15}}, white + utf8(0x2840) + "\r\n" + utf8(0x2801)},
        {"two colours: the most dots win", {{0, 0, 4}, {0, 1, 4}, {0, 2, 4}, {1, 0, 15}}, red + utf8(0x280F)},
        {"two colours, as many dots each: the brighter wins", {{0, 0, 4}, {0, 1, 4}, {1, 0, 15}, {1, 1, 15}},
         white + utf8(0x281B)},
        {"a star beside a stroke keeps the stroke's colour", {{0, 0, 4}, {0, 1, 4}, {0, 2, 4}, {0, 3, 4}, {1, 3, 15}},
         red + utf8(0x28C7)},
    };
    for (const auto& c : cases) {
        Frame f = blank_frame();
        outputs::BrailleCells b(outputs::ColourDepth::TrueColour);
        b.place({160, 50});
        b.picture(f.view());
        for (const Pixel& p : c.pixels) f.pixel(p.x, p.y) = p.colour;
        EXPECT_EQ(b.picture(f.view()), c.expected) << c.name;
    }
}

TEST(Braille, AtFullSizeAWholeFrameDecodesBackToItsLitPixels) {
    Frame f;
    ASSERT_TRUE(outputs::read_indexed_png(std::string(STARLIT_GOLDEN_DIR) + "/frame-0400.png", f));
    const auto screen = shown<outputs::BrailleCells>({160, 50}, {&f});
    static constexpr int bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    int lit = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const cells::Cell& cell = screen.at(x / 2, y / 4);
            ASSERT_TRUE(cell.character == U' ' || (cell.character >= 0x2801u && cell.character <= 0x28FFu)) << x << "," << y;
            const bool shows = cell.character != U' ' && ((cell.character - 0x2800) & static_cast<char32_t>(bit[y % 4][x % 2]));
            const auto c = f.palette[f.index(x, y)];
            const bool should = c.r || c.g || c.b;
            ASSERT_EQ(shows, should) << x << "," << y;
            lit += should;
        }
    EXPECT_GT(lit, 1000) << "the frame has the logo and stars";
}

// Made smaller, every lit pixel still lights the dot that covers it: every star stays visible
// and every stroke stays connected (neighbouring pixels light the same or neighbouring dots).
TEST(Braille, ScaledDownEveryLitPixelKeepsItsDot) {
    Frame f;
    ASSERT_TRUE(outputs::read_indexed_png(std::string(STARLIT_GOLDEN_DIR) + "/frame-0400.png", f));
    static constexpr int bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    const auto runs = outputs::find_text_runs(f.view());
    ASSERT_EQ(runs.size(), 1u) << "the message line";
    auto in_text = [&](int x, int y) {
        for (const auto& r : runs)
            if (y / 8 == r.row && x / 8 >= r.column && x / 8 < r.column + static_cast<int>(r.text.size())) return true;
        return false;
    };
    for (const outputs::TerminalSize size : {outputs::TerminalSize{80, 24}, outputs::TerminalSize{120, 40}}) {
        outputs::BrailleCells b(outputs::ColourDepth::TrueColour);
        b.place(size);
        const outputs::CellLayout l = b.layout();
        cells::Screen screen(size.columns, size.rows);
        cells::read_into(screen, b.picture(f.view()));
        auto dot_of = [](int pixel, int pixels, int dots) {
            int d = 0;
            while (d + 1 < dots && (d + 1) * pixels / dots <= pixel) ++d;
            return d;
        };
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const auto c = f.palette[f.index(x, y)];
                if (!(c.r || c.g || c.b)) continue;
                if (in_text(x, y)) continue;  // the message line, shown as text
                const int dx = dot_of(x, 320, l.dots_wide), dy = dot_of(y, 200, l.dots_high);
                const cells::Cell& cell = screen.at(l.left - 1 + dx / 2, l.top - 1 + dy / 4);
                ASSERT_TRUE(cell.character >= 0x2800 && ((cell.character - 0x2800) & static_cast<char32_t>(bit[dy % 4][dx % 2])))
                    << "pixel " << x << "," << y << " at " << size.columns << "x" << size.rows;
            }
    }
}

TEST(TextCells, EachMessageReadsAsItsTextWhereThePictureIsSmall) {
    for (const std::string& message : advert::MessageList::items()) {
        if (message == "STOP") continue;
        Frame f = blank_frame();
        const int column = 20 - static_cast<int>(message.size()) / 2;
        print_at(f, 19, column, message, 7);
        for (const outputs::TerminalSize size : {outputs::TerminalSize{80, 24}, outputs::TerminalSize{120, 40}}) {
            for (const auto& screen : {shown<outputs::BrailleCells>(size, {&f}), shown<outputs::HalfBlocks>(size, {&f})}) {
                int found = -1;
                for (int row = 0; row < size.rows; ++row)
                    if (!plain_text(screen, row).empty()) found = found < 0 ? row : -2;
                ASSERT_GE(found, 0) << message << ": on one row only";
                EXPECT_EQ(plain_text(screen, found), message);
                EXPECT_EQ(found, (19 * 8 + 4) * (size.rows * 2) / 200 / 2) << message << ": on the row of the line";
                for (int c = 0; c < size.columns; ++c)
                    if (screen.at(c, found).character < 0x80 && screen.at(c, found).character != U' ') {
                        EXPECT_EQ(screen.at(c, found).foreground, 0xAAAAAAu) << message << ": in its colour";
                    }
            }
        }
    }
}

TEST(TextCells, AStarInAMessageCellIsDrawnAsPictureAndAloneGlyphsStayPicture) {
    Frame f = blank_frame();
    print_at(f, 19, 17, "Games!", 7);
    Frame starred = f;
    starred.pixel(19 * 8 + 7, 19 * 8 + 7) = 15;  // in the cell of the 'm'
    const auto screen = shown<outputs::BrailleCells>({80, 24}, {&starred});
    const int row = 18;
    const std::string text = plain_text(screen, row);
    EXPECT_EQ(text.find("Games!"), std::string::npos) << text;
    EXPECT_NE(text.find("Ga"), std::string::npos) << text;
    EXPECT_NE(text.find("es!"), std::string::npos) << text;
    // The starred cell, and the star, are braille dots between the two runs.
    int dots = 0;
    for (int c = 0; c < 80; ++c) dots += screen.at(c, row).character > 0x2800 || screen.at(c, row + 1).character > 0x2800;
    EXPECT_GT(dots, 0);
    // One glyph alone on its row is no text: a piece of the logo may look like one.
    Frame lone = blank_frame();
    print_at(lone, 5, 10, "L", 40);
    const auto lone_screen = shown<outputs::BrailleCells>({80, 24}, {&lone});
    for (int r = 0; r < 24; ++r) EXPECT_EQ(plain_text(lone_screen, r), "") << r;
    // Nor are glyphs of lines without a letter or digit: the logo's digits have bottom strokes
    // that match "__" side by side (frame 201, row 6).
    Frame logo;
    ASSERT_TRUE(outputs::read_indexed_png(std::string(STARLIT_GOLDEN_DIR) + "/frame-0201.png", logo));
    const auto logo_screen = shown<outputs::BrailleCells>({80, 24}, {&logo});
    for (int r = 0; r < 24; ++r) EXPECT_EQ(plain_text(logo_screen, r).find('_'), std::string::npos) << r;
    // At full size the picture is exact: no text at all.
    const auto exact = shown<outputs::BrailleCells>({160, 50}, {&f});
    for (int r = 0; r < 50; ++r) EXPECT_EQ(plain_text(exact, r), "") << r;
}

TEST(PixelPictures, ImagesAreSizedFromWholeCellsCappedAndCentredAboveTheLastRow) {
    const struct {
        outputs::TerminalSize size;
        outputs::ImagePlace expected;  // left, top, columns, rows, width, height, cell height
    } cases[] = {
        {{80, 24, 8, 16}, {21, 5, 40, 15, 320, 240, 16}},    // 640x368 above the last row: 1x, centred
        {{160, 50, 16, 32}, {51, 14, 60, 23, 960, 720, 32}},    // capped at 960x720, centred
        {{320, 100, 16, 32}, {131, 39, 60, 23, 960, 720, 32}},
        {{103, 39, 6, 12}, {25, 10, 54, 20, 320, 240, 12}},     // mlterm's 6x12 cells, not 12.2
        {{120, 40, 9, 18}, {25, 7, 72, 27, 640, 480, 18}},      // 2x
        {{100, 30}, {31, 8, 40, 15, 320, 240, 0}},          // the terminal gives no pixel size: 8x16
        {{1, 1, 8, 16}, {1, 1, 0, 0, 0, 0, 16}},            // no row above the last
        {{10, 3, 8, 16}, {3, 1, 5, 2, 40, 30, 16}},       // below 320x240: 4:3 in whole sixel bands
        {{65535, 65535}, {32708, 32745, 120, 45, 960, 720, 0}},        // as large as a terminal says it is
        {{65535, 65535, 1, 1}, {32288, 32408, 960, 720, 960, 720, 1}},  // cells of one pixel
    };
    for (const auto& c : cases) {
        const auto p = outputs::place_image(c.size);
        EXPECT_EQ(p, c.expected) << c.size.columns << "x" << c.size.rows << ": " << p.left << "," << p.top << " " << p.columns
                                 << "x" << p.rows << " " << p.width << "x" << p.height;
        if (p.width == 0) continue;
        EXPECT_LE(p.top + p.rows - 1, c.size.rows - 1) << "never in the last row";
        const int cell_w = c.size.cell_width ? c.size.cell_width : 8;
        const int left_margin = (p.left - 1) * cell_w, right_margin = c.size.columns * cell_w - left_margin - p.width;
        EXPECT_LE(std::abs(left_margin - right_margin), 2 * cell_w) << "centred to a cell";
    }
}

TEST(PixelPictures, SixelDecodesBackToTheFramebuffer) {
    Frame f = blank_frame();
    for (int i = 0; i < 320 * 200; ++i) f.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7) % 256);
    // Also a size whose last band is cut short.
    for (const auto& [width, height] : {std::pair{320, 200}, std::pair{320, 240}, std::pair{640, 480}, std::pair{960, 720},
                                        std::pair{37, 29}, std::pair{1000, 13}}) {
        std::string sixel = outputs::sixel_image(f.view(), width, height);
        ASSERT_FALSE(sixel.empty());
        unsigned char* pixels = nullptr;
        unsigned char* palette = nullptr;
        int w = 0, h = 0, colours = 0;
        ASSERT_FALSE(SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(sixel.data()), static_cast<int>(sixel.size()),
                                                   &pixels, &w, &h, &palette, &colours, nullptr)));
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Sixel keeps colours as percentages: each within that rounding, 2/255.
                const auto want = f.palette[f.index(x * 320 / width, y * 200 / height)];
                const unsigned char* got = &palette[3 * pixels[y * width + x]];
                ASSERT_LE(std::abs(got[0] - want.r), 2) << x << "," << y;
                ASSERT_LE(std::abs(got[1] - want.g), 2) << x << "," << y;
                ASSERT_LE(std::abs(got[2] - want.b), 2) << x << "," << y;
            }
        std::free(pixels);
        std::free(palette);
    }
    EXPECT_EQ(outputs::sixel_image(f.view(), 0, 6), "");
}

// A sixel image decoded by libsixel, as colours, drawn from row `top` of a picture of width x
// height; `under` shows through the pixels it leaves unset.
std::vector<display::Rgb8> decoded_sixel(const std::string& sixel, int width, int height,
                                         std::vector<display::Rgb8> under = {}, int top = 0) {
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int w = 0, h = 0, colours = 0;
    std::string bytes = sixel;
    EXPECT_FALSE(SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                               &pixels, &w, &h, &palette, &colours, nullptr)));
    if (!pixels) return {};
    EXPECT_EQ(w, width);
    EXPECT_LE(h, height - top);
    EXPECT_LT(colours, 255) << "255 marks the pixels left unset";
    if (under.empty()) under.resize(static_cast<std::size_t>(width * height));
    for (int y = 0; y < std::min(h, height - top); ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char i = pixels[y * w + x];
            if (i != 255) under[static_cast<std::size_t>((top + y) * width + x)] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
        }
    std::free(pixels);
    std::free(palette);
    return under;
}

// Over a link that takes 125,000 bytes a second (1 Mbit/s), whole images at 160x50 cells drop
// from 960x720 to the largest scale at which 60 a second fit, 320x240: every screen pixel at
// least one image pixel, the picture 4:3, after a clear of the larger image; a link that keeps
// up, or a terminal that stacks images, keeps 960x720.
TEST(PixelPictures, WholeSixelImagesSmallerOverASlowLink) {
    const std::vector<Frame> frames = advert_frames(3);
    struct Case {
        bool stacks;
        long long bytes_a_second;
        int width, height;
    };
    for (const Case& c : {Case{false, 125000, 320, 240}, Case{false, 250000, 640, 480}, Case{false, 0, 960, 720},
                          Case{false, 10'000'000, 960, 720}, Case{true, 125000, 960, 720}}) {
        outputs::Sixel sixel(c.stacks);
        sixel.place({160, 50, 8, 16});
        sixel.pace(c.bytes_a_second);  // nothing sent yet: nothing to go by
        ASSERT_EQ(sixel.where().width, 960);
        ASSERT_FALSE(sixel.picture(frames[1].view()).empty());
        sixel.pace(c.bytes_a_second);
        const outputs::ImagePlace& p = sixel.where();
        EXPECT_EQ(p.width, c.width) << c.bytes_a_second;
        EXPECT_EQ(p.height, c.height) << c.bytes_a_second;
        EXPECT_EQ(p.width * 3, p.height * 4) << "4:3";
        const std::string bytes = sixel.picture(frames[2].view());
        if (c.stacks || c.width == 960) continue;
        const std::string clear = "\x1b[0m\x1b[2J", move = "\x1b[" + std::to_string(p.top) + ";" + std::to_string(p.left) + "H";
        ASSERT_EQ(bytes.substr(0, clear.size() + move.size()), clear + move);
        const auto got = decoded_sixel(bytes.substr(clear.size() + move.size()), p.width, p.height);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(p.width * p.height));
        const outputs::PixelMap map(p.width, p.height);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // Every screen pixel has an image pixel of its own.
                ASSERT_LT(map.first_column[static_cast<std::size_t>(x)], map.first_column[static_cast<std::size_t>(x) + 1]);
                ASSERT_LT(map.first_row[static_cast<std::size_t>(y)], map.first_row[static_cast<std::size_t>(y) + 1]);
            }
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const auto want = frames[2].view().colour(map.column_of[static_cast<std::size_t>(x)], map.row_of[static_cast<std::size_t>(y)]);
                const auto have = got[static_cast<std::size_t>(y * p.width + x)];
                ASSERT_LE(std::abs(have.r - want.r) + std::abs(have.g - want.g) + std::abs(have.b - want.b), 6) << x << "," << y;
            }
        // Smaller still only when the link is slower still; never larger again at this size.
        sixel.pace(10'000'000);
        EXPECT_EQ(sixel.where().width, c.width);
        sixel.place({160, 50, 8, 16});
        EXPECT_EQ(sixel.where().width, c.width);
    }
}

// The screen around the picture cleared to black at the terminal's colours: by the erase where it
// fills with the colour set, else every cell written as a black space, no further than the
// bound; the colours reset after. An image drawing clears with it when its picture changes size.
TEST(PixelPictures, BlackAroundThePicture) {
    using D = outputs::ColourDepth;
    const struct {
        D depth;
        bool bce;
        outputs::TerminalSize size;
        std::string start;
        std::size_t spaces;
    } cases[] = {
        {D::Palette256, true, {80, 24}, "\x1b[0;48;5;16m\x1b[2J", 0},
        {D::TrueColour, true, {80, 24}, "\x1b[0;48;2;0;0;0m\x1b[2J", 0},
        {D::Colours8, true, {80, 24}, "\x1b[0;40m\x1b[2J", 0},
        {D::Colours16, false, {80, 24}, "\x1b[0;40m\x1b[2J", 80 * 24},
        {D::Ansi16, true, {80, 25}, "\x1b[0;40m\x1b[2J", 0},
        {D::Palette256, false, {10, 3}, "\x1b[0;48;5;16m\x1b[2J\x1b[1H          \x1b[2H          \x1b[3H          ", 30},
        {D::Palette256, false, {65535, 65535}, "\x1b[0;48;5;16m\x1b[2J\x1b[1H ", 2048u * 1024u},
    };
    for (const auto& c : cases) {
        const std::string bytes = outputs::black_screen(c.depth, c.bce, c.size);
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start) << c.size.columns;
        EXPECT_EQ(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), ' ')), c.spaces) << c.size.columns;
        EXPECT_TRUE(bytes.ends_with("\x1b[0m")) << c.size.columns;
    }
    // A sixel picture that becomes smaller over a slow link clears with it.
    const std::vector<Frame> frames = advert_frames(3);
    outputs::Sixel sixel;
    sixel.place({160, 50, 8, 16});
    const std::string black = outputs::black_screen(D::Palette256, false, {160, 50, 8, 16});
    sixel.clear_with(black);
    ASSERT_FALSE(sixel.picture(frames[1].view()).empty());
    sixel.pace(125000);
    ASSERT_EQ(sixel.where().width, 320);
    const std::string bytes = sixel.picture(frames[2].view());
    ASSERT_EQ(bytes.substr(0, black.size()), black);
}

// A terminal that stacks sixel images shows every frame: the first whole, then over it only the
// pixels whose colour changed, the others transparent, in the very colours a whole image gives.
// The pixels a band would split may go in images that begin at a lower cell row, which depends on
// the cells' height.
TEST(PixelPictures, StackedSixelImagesShowEachFrameAsAWholeImageWould) {
    std::vector<Frame> frames;
    for (const char* name : {"0001", "0014", "0015", "0200", "0201", "0399", "0400", "3120", "3121", "3600"}) {
        ASSERT_TRUE(outputs::read_indexed_png(std::string(STARLIT_GOLDEN_DIR) + "/frame-" + name + ".png", frames.emplace_back()));
    }
    // And frame 400 again with the word mark's colours stepped on: the same indices, other colours.
    Frame stepped = frames[6];
    for (int i = 1; i < 256; ++i) stepped.palette[static_cast<std::size_t>(i)] = frames[6].palette[static_cast<std::size_t>(i % 255 + 1)];
    frames.insert(frames.begin() + 7, stepped);
    const struct {
        int width, height, cell_height;
        bool more;  // more than one image for some frame
    } sizes[] = {{960, 720, 16, true}, {960, 720, 13, true}, {960, 720, 18, false}, {640, 480, 16, true},
                 {320, 240, 16, false}, {100, 72, 5, false}};
    for (const auto [width, height, cell_height, more] : sizes) {
        const std::string at = std::to_string(width) + "x" + std::to_string(height) + " in cells " + std::to_string(cell_height) + " high";
        auto shown = decoded_sixel(outputs::sixel_image(frames[0].view(), width, height), width, height);
        bool several = false;
        for (std::size_t i = 1; i < frames.size(); ++i) {
            const auto images = outputs::sixel_changes(frames[i - 1].view(), frames[i].view(), width, height, cell_height);
            std::size_t bytes = 0;
            for (const auto& image : images) {
                EXPECT_EQ(image.top % cell_height, 0) << at << ": at a cell row";
                EXPECT_EQ(image.bytes.rfind("\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height - image.top), 0), 0u)
                    << at << ": unset pixels transparent, as wide as the picture and down to its foot";
                shown = decoded_sixel(image.bytes, width, height, shown, image.top);
                bytes += image.bytes.size();
            }
            several = several || images.size() > 1;
            if (images.size() > 1) {
                const auto one = outputs::sixel_changes(frames[i - 1].view(), frames[i].view(), width, height, 6);
                ASSERT_EQ(one.size(), 1u) << at << ": bands in every cell row alike";
                EXPECT_LT(bytes + 9 * (images.size() - 1), one.front().bytes.size()) << at << ": more images only for fewer bytes";
            }
            const auto whole = decoded_sixel(outputs::sixel_image(frames[i].view(), width, height), width, height);
            ASSERT_EQ(shown.size(), whole.size());
            for (std::size_t p = 0; p < shown.size(); ++p) {
                ASSERT_EQ(shown[p], whole[p]) << at << ", image " << i << ", pixel " << p % static_cast<std::size_t>(width)
                                              << "," << p / static_cast<std::size_t>(width);
            }
        }
        EXPECT_EQ(several, more) << at;
    }
    // Nothing changed, or only a colour no pixel has: nothing to send.
    Frame f = frames[5];
    EXPECT_TRUE(outputs::sixel_changes(frames[5].view(), f.view(), 960, 720).empty());
    f.palette[254] = {1, 2, 3};
    ASSERT_NE(f.index(0, 0), 254);
    EXPECT_TRUE(outputs::sixel_changes(frames[5].view(), f.view(), 960, 720).empty());
    // Every one of the 256 levels comes back from libsixel within sixel's rounding.
    for (int v = 0; v < 256; ++v) {
        Frame one = blank_frame();
        const auto c = static_cast<std::uint8_t>(v), d = static_cast<std::uint8_t>(255 - v);
        for (auto& p : one.pixels) p = 1;
        one.palette[1] = {c, d, c};
        const auto got = decoded_sixel(outputs::sixel_image(one.view(), 6, 6), 6, 6);
        ASSERT_EQ(got.size(), 36u);
        EXPECT_LE(std::abs(got[35].r - c), 2) << v;
        EXPECT_LE(std::abs(got[35].g - d), 2) << v;
        EXPECT_LE(std::abs(got[35].b - c), 2) << v;
    }
    // The drawing: the whole image first and after a clear, then the changes alone, each image
    // after the first at its own cell row.
    outputs::Sixel stacking(true);
    stacking.place({160, 50, 8, 16});
    EXPECT_EQ(stacking.picture(frames[1].view()), "\x1b[3;21H" + outputs::sixel_image(frames[1].view(), 960, 720));
    const auto images = outputs::sixel_changes(frames[1].view(), frames[2].view(), 960, 720, 16);
    ASSERT_EQ(images.size(), 2u);
    ASSERT_EQ(images[0].top, 0);
    EXPECT_EQ(stacking.picture(frames[2].view()), "\x1b[3;21H" + images[0].bytes + "\x1b[" + std::to_string(3 + images[1].top / 16) +
                                                      ";21H" + images[1].bytes);
    EXPECT_EQ(stacking.forget(), "");
    EXPECT_EQ(stacking.picture(frames[3].view()), "\x1b[3;21H" + outputs::sixel_image(frames[3].view(), 960, 720));
    // A terminal that does not say how high its cells are gets one image: where a lower one would
    // go is not known.
    outputs::Sixel unsure(true);
    unsure.place({160, 50});
    unsure.picture(frames[1].view());
    const auto one = outputs::sixel_changes(frames[1].view(), frames[2].view(), 960, 720);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(unsure.picture(frames[2].view()), "\x1b[3;21H" + one[0].bytes);
}

namespace {

// The PNG a kitty image carries: its chunks' data joined and the base64 undone.
std::string png_of_kitty_image(const std::string& image) {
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
    return png;
}

}  // namespace

TEST(PixelPictures, KittyImageCarriesTheFrameAsAnIndexedPng) {
    Frame f = blank_frame();
    f.pixel(100, 50) = 200;
    const std::string image = outputs::kitty_image(f.view(), 320, 200);
    // No cells named: the terminal shows the image at its own pixel size.
    EXPECT_EQ(image.rfind("\x1b_Ga=T,f=100,i=1,p=1,q=2,C=1,m=", 0), 0u);
    // Undo the chunks and the base64 and read the PNG back.
    const std::string png = png_of_kitty_image(image);
    // The PNG shows the frame's colours, pixel for pixel, from a palette of the two it uses.
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), png.size())) << read.message;
    EXPECT_EQ(read.width, 320u);
    EXPECT_EQ(read.height, 200u);
    EXPECT_EQ(read.colormap_entries, 2u);
    read.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, rgb.data(), 0, nullptr)) << read.message;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const auto want = f.palette[f.index(x, y)];
            const std::uint8_t* got = &rgb[static_cast<std::size_t>(3 * (y * 320 + x))];
            ASSERT_EQ((std::array<int, 3>{got[0], got[1], got[2]}), (std::array<int, 3>{want.r, want.g, want.b})) << x << "," << y;
        }
    outputs::Kitty k;
    EXPECT_EQ(k.forget(), "\x1b_Ga=d,d=I,i=1,q=2\x1b\\") << "forgetting deletes the image";
}

// Whatever the shape of the terminal's cells, the kitty image keeps 4:3 within a pixel: it is
// sent at the size it is shown and placed at its own pixel size, never stretched to whole cells.
TEST(PixelPictures, KittyImageKeeps4To3WhateverTheCells) {
    Frame f = blank_frame();
    f.pixel(0, 0) = 15;
    f.pixel(319, 199) = 12;
    const outputs::TerminalSize sizes[] = {
        {80, 24, 8, 18}, {80, 24, 10, 20}, {80, 24, 9, 17}, {132, 43, 9, 17}, {200, 60, 8, 18},
        {40, 12, 10, 20}, {25, 8, 9, 17}, {300, 90, 10, 20},
    };
    for (const auto& size : sizes) {
        outputs::Kitty kitty;
        kitty.place(size);
        const std::string bytes = kitty.picture(f.view());
        const std::string where = std::to_string(size.columns) + "x" + std::to_string(size.rows) + " cells of " +
                                  std::to_string(size.cell_width) + "x" + std::to_string(size.cell_height);
        ASSERT_FALSE(bytes.empty()) << where;
        const std::string keys = bytes.substr(0, bytes.find(';'));
        EXPECT_EQ(keys.find(",c="), std::string::npos) << where << ": " << keys;
        EXPECT_EQ(keys.find(",r="), std::string::npos) << where << ": " << keys;
        const std::string png = png_of_kitty_image(bytes.substr(bytes.find("\x1b_G")));
        png_image read{};
        read.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&read, png.data(), png.size())) << where << ": " << read.message;
        png_image_free(&read);
        const auto& p = kitty.where();
        EXPECT_EQ(static_cast<int>(read.width), p.width) << where;
        EXPECT_EQ(static_cast<int>(read.height), p.height) << where;
        EXPECT_LE(std::abs(static_cast<int>(read.width) * 3 - static_cast<int>(read.height) * 4), 4) << where;
        // Within the cells it covers, centred to a cell.
        EXPECT_LE(p.width, p.columns * size.cell_width) << where;
        EXPECT_LE(p.height, p.rows * size.cell_height) << where;
        EXPECT_LE(p.left - 1 + p.columns, size.columns) << where;
        EXPECT_LT(p.top - 1 + p.rows, size.rows) << where;
    }
}

TEST(PixelPictures, EachImageGoesToItsPlaceOnceAFrameChanges) {
    Frame f = blank_frame();
    f.pixel(10, 10) = 15;
    const outputs::TerminalSize size{80, 24, 8, 16};  // 320x240 at column 21, row 5
    outputs::Sixel sixel;
    outputs::Kitty kitty;
    const std::pair<outputs::ImageDrawing*, std::string> cases[] = {
        {&sixel, "\x1b[5;21H" + outputs::sixel_image(f.view(), 320, 240)},
        {&kitty, "\x1b[5;21H" + outputs::kitty_image(f.view(), 320, 240)},
    };
    for (const auto& [drawing, expected] : cases) {
        drawing->place(size);
        EXPECT_EQ(drawing->picture(f.view()), expected);
        EXPECT_EQ(drawing->picture(f.view()), "") << "unchanged: no image";
        drawing->forget();
        EXPECT_EQ(drawing->picture(f.view()), expected) << "forgotten: the image again";
    }
    EXPECT_EQ(sixel.forget(), "") << "the terminal's clear removes a sixel image";
}

namespace {

// Whether every cursor position in `bytes` (CSI row ; column H) is inside a terminal of `size`.
testing::AssertionResult moves_inside(const std::string& bytes, const outputs::TerminalSize& size) {
    for (std::size_t i = 0; (i = bytes.find("\x1b[", i)) != std::string::npos; i += 2) {
        int row = 0, col = 0;
        char final_byte = 0;
        if (std::sscanf(bytes.c_str() + i, "\x1b[%d;%d%c", &row, &col, &final_byte) == 3 && final_byte == 'H' &&
            (row < 1 || row > size.rows || col < 1 || col > size.columns))
            return testing::AssertionFailure() << "a move to row " << row << ", column " << col;
    }
    return testing::AssertionSuccess();
}

// Two frames one after the other, with the logo and the message line.
bool read_frames_0400_0399(Frame& a, Frame& b) {
    return outputs::read_indexed_png(std::string(STARLIT_GOLDEN_DIR) + "/frame-0400.png", a) &&
           outputs::read_indexed_png(std::string(STARLIT_GOLDEN_DIR) + "/frame-0399.png", b);
}

// Each way of drawing, by name, fresh.
std::vector<std::pair<const char*, std::unique_ptr<outputs::Drawing>>> every_drawing() {
    std::vector<std::pair<const char*, std::unique_ptr<outputs::Drawing>>> drawings;
    drawings.emplace_back("blocks", std::make_unique<outputs::HalfBlocks>(outputs::ColourDepth::Palette256));
    drawings.emplace_back("braille", std::make_unique<outputs::BrailleCells>(outputs::ColourDepth::TrueColour));
    drawings.emplace_back("kitty", std::make_unique<outputs::Kitty>());
    drawings.emplace_back("sixel", std::make_unique<outputs::Sixel>());
    drawings.emplace_back("sixel, stacked", std::make_unique<outputs::Sixel>(true));
    return drawings;
}

}  // namespace

// Every drawing at odd and large sizes: it stays inside the terminal, sends nothing for an
// unchanged frame, and (under AddressSanitizer, in `make asan`) frees what it allocates.
TEST(Drawings, StayInsideTerminalsOfEverySize) {
    Frame a, b;
    ASSERT_TRUE(read_frames_0400_0399(a, b));
    for (const outputs::TerminalSize size : {outputs::TerminalSize{1, 1, 8, 16}, outputs::TerminalSize{10, 3, 8, 16},
                                             outputs::TerminalSize{80, 24, 8, 16}, outputs::TerminalSize{400, 150, 8, 16}}) {
        for (auto& [name, d] : every_drawing()) {
            const std::string at = std::string(name) + " at " + std::to_string(size.columns) + "x" + std::to_string(size.rows);
            d->place(size);
            const std::string first = d->picture(a.view());
            EXPECT_EQ(d->picture(a.view()), "") << at << ": unchanged";
            d->picture(b.view());
            d->forget();
            d->place(size);
            EXPECT_EQ(d->picture(a.view()).size(), first.size()) << at << ": drawn whole again";
            EXPECT_TRUE(moves_inside(first, size)) << at;
        }
    }
}

namespace {

// Address space the process may take beyond what it has, while this lives: a drawing that
// allocated for every cell of a huge terminal fails at once (bad_alloc) instead of taking the
// machine's memory. Not under AddressSanitizer, whose shadow memory reserves terabytes of it.
class AddressSpaceBound {
public:
    explicit AddressSpaceBound(std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        (void)bytes;
#else
        std::ifstream status("/proc/self/status");
        std::size_t kb = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) kb = std::stoul(line.substr(7));
        if (kb == 0 || ::getrlimit(RLIMIT_AS, &old_) != 0) return;
        rlimit bound = old_;
        bound.rlim_cur = std::min<rlim_t>(old_.rlim_cur, kb * 1024 + bytes);
        set_ = ::setrlimit(RLIMIT_AS, &bound) == 0;
#endif
    }
    ~AddressSpaceBound() {
        if (set_) ::setrlimit(RLIMIT_AS, &old_);
    }
    AddressSpaceBound(const AddressSpaceBound&) = delete;
    AddressSpaceBound& operator=(const AddressSpaceBound&) = delete;

private:
    rlimit old_{};
    bool set_ = false;
};

}  // namespace

// Every drawing in a terminal that says it is as large as a terminal can say (65535 cells either
// way, the kernel's bound), or has cells of one pixel, of none said, of 65535: the picture is no
// larger than the largest the drawing makes (the cell drawings' 1920x1440 dots, the images'
// 960x720 pixels), centred inside the terminal, its bytes and the memory it takes bounded by that
// picture's, never by the terminal's cells.
TEST(Drawings, StayBoundedHoweverLargeTheTerminalSaysItIs) {
    Frame a, b;
    ASSERT_TRUE(read_frames_0400_0399(a, b));
    constexpr int most = 65535, huge = std::numeric_limits<int>::max();
    constexpr std::size_t most_bytes = 4 << 20;  // of one picture: the largest is about 1.5 MB
    const AddressSpaceBound bound(std::size_t{512} << 20);
    const outputs::TerminalSize sizes[] = {
        {most, most},              // no pixel size said: 8x16 cells
        {most, most, 1, 1},        // one-pixel cells: the pixels said are the cells
        {most, most, most, most},  // each cell as large as a terminal can say
        {most, most, 1, most},     {most, most, most, 1},
        {1, 1},                    {1, 1, most, most},
        {most, 1},                 {1, most},
        {most, 1, 1, 1},           {1, most, 1, 1},
        {most, most, 8, 16},       {huge, huge, huge, huge},  // beyond a terminal: taken as at most 65535
    };
    for (const outputs::TerminalSize size : sizes) {
        for (auto& [name, d] : every_drawing()) {
            const std::string at = std::string(name) + " at " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                                   " cells of " + std::to_string(size.cell_width) + "x" + std::to_string(size.cell_height);
            std::string first, changes;
            try {
                d->place(size);
                first = d->picture(a.view());
                EXPECT_EQ(d->picture(a.view()), "") << at << ": unchanged";
                changes = d->picture(b.view());
            } catch (const std::bad_alloc&) {
                ADD_FAILURE() << at << ": out of memory";
                continue;
            }
            EXPECT_LE(first.size(), most_bytes) << at;
            EXPECT_LE(changes.size(), most_bytes) << at;
            EXPECT_TRUE(moves_inside(first, size)) << at;
            EXPECT_TRUE(moves_inside(changes, size)) << at;
            if (const auto* cells = dynamic_cast<const outputs::CellDrawing*>(d.get())) {
                const outputs::CellLayout& l = cells->layout();
                EXPECT_LE(l.dots_wide, 1920) << at;
                EXPECT_LE(l.dots_high, 1440) << at;
                EXPECT_LE(l.columns, std::min(size.columns, most)) << at;
                EXPECT_LE(l.rows, std::min(size.rows, most)) << at;
            }
            if (const auto* image = dynamic_cast<const outputs::ImageDrawing*>(d.get())) {
                EXPECT_LE(image->where().width, 960) << at;
                EXPECT_LE(image->where().height, 720) << at;
                EXPECT_LE(image->where().columns, std::min(size.columns, most)) << at;
                EXPECT_LT(image->where().rows, std::min(size.rows, most)) << at << ": above the last row";
            }
        }
    }
}

TEST(TerminalLink, GivesUpOnATerminalThatTakesNothing) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    const std::string lots(1 << 20, 'x');
    EXPECT_FALSE(outputs::write_within(ends[1], lots.data(), lots.size(), 50)) << "nobody reads: given up";
    std::string drained(1 << 20, '\0');
    while (::read(ends[0], drained.data(), drained.size()) > 0) {
    }
    EXPECT_TRUE(outputs::write_within(ends[1], "abc", 3, 50));
    ::close(ends[0]);
    ::close(ends[1]);
}
