// The advert for a board's callers: the ANSI drawing, the 16 colours, the telnet layer, the
// drop files and the SAUCE record of the ANSI animation.
#include <gtest/gtest.h>

#include <set>

#include "headless.hpp"
#include "advert/advert.hpp"
#include "outputs/files/ans_recorder.hpp"
#include "outputs/terminal/ansi.hpp"
#include "outputs/terminal/capabilities.hpp"
#include "outputs/terminal/drop_file.hpp"
#include "outputs/terminal/telnet.hpp"

using Frame = display::StillPicture;

namespace {

// A picture in the VGA default palette, so that a test can set a pixel by its palette index alone:
// 15 for white, 4 for red.
Frame blank_frame() {
    Frame f;
    f.palette = display::to_8bit(display::vga_default_palette());
    return f;
}

// The cells a board terminal shows after `bytes`: code page 437 characters and their PC colours,
// from CSI row;col H, CR LF and SGR 0, 1, 30-37, 40-47; any other escape sequence is a fault.
struct BoardScreen {
    // The cells lie row by row, cell (column, row) at row * columns + column, both counted from 0.
    // They start as spaces in colour 7 on 0 and keep their contents from one read() to the next,
    // so a picture sent as changes only builds up here as it would on a terminal.
    int columns, rows;
    std::vector<unsigned char> ch;
    std::vector<int> fg, bg;
    BoardScreen(int c, int r) : columns(c), rows(r), ch(c * r, ' '), fg(c * r, 7), bg(c * r, 0) {}
    // Empty while nothing was wrong. read() goes on after a fault, so this holds the last one met;
    // the tests look at it after each picture.
    std::string fault;
    // The cursor, the colours and bold are local: each call starts at the top left with 7 on 0,
    // not bold. A text given here must therefore place its own cursor and set its own colours, and
    // must hold its escape sequences whole, since none is carried over to the next call.
    void read(const std::string& b) {
        // ANSI counts red as 1 and blue as 4, the PC the other way round, so the lowest and
        // highest of the three bits change places: SGR 31 is entry 1 and gives 4, SGR 33 is entry
        // 3 and gives 6.
        static constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        int row = 0, col = 0, f = 7, g = 0;
        bool bold = false;
        for (std::size_t i = 0; i < b.size();) {
            const unsigned char c = static_cast<unsigned char>(b[i]);
            if (c == 0x1b) {
                // Passes over ESC and the byte after it, then runs on to the final byte, the first
                // one from 0x40 to 0x7e.
                std::size_t end = i + 2;
                while (end < b.size() && !(b[end] >= 0x40 && b[end] <= 0x7e)) ++end;
                const std::string params = b.substr(i + 2, end - i - 2);
                // A sequence cut off by the end of the text gets '?' here; no case below takes
                // that, so it ends as a fault.
                const char final_byte = end < b.size() ? b[end] : '?';
                i = end + 1;
                std::vector<int> n;
                std::size_t at = 0;
                if (params == "?25l" || params == "?25h") continue;
                // Splits at the semicolons, with -1 for a number left out. The test is <= so that
                // an empty text still gives one entry: "1;4" becomes 1, 4 and "" becomes -1. After
                // the last number `at` is size + 1, which ends the loop.
                while (at <= params.size()) {
                    const std::size_t semi = std::min(params.find(';', at), params.size());
                    n.push_back(semi > at ? std::stoi(params.substr(at, semi - at)) : -1);
                    at = semi + 1;
                }
                // The k-th number, or the default d where it is left out or missing: a bare H goes
                // to row 0, column 0, and "1;4H" to row 0, column 3.
                const auto p = [&](std::size_t k, int d) { return k < n.size() && n[k] >= 0 ? n[k] : d; };
                if (final_byte == 'H') row = p(0, 1) - 1, col = p(1, 1) - 1;
                else if (final_byte == 'C') col += p(0, 1);
                else if (final_byte == 'D') col -= p(0, 1);
                else if (final_byte == 'A') row -= p(0, 1);
                else if (final_byte == 'B') row += p(0, 1);
                else if (final_byte == 'J' && p(0, 0) == 2) std::fill(ch.begin(), ch.end(), ' ');
                else if (final_byte == 'm') {
                    // The numbers act from left to right, so a reset must come before the colours
                    // it is sent with. One left out counts as 0, which makes a bare "m" a reset.
                    // Bold is kept apart from the colour and added when a cell is written:
                    // 0;1;33;44 writes colour 14 (6 + 8) on 1.
                    for (const int v : n) {
                        const int k = v < 0 ? 0 : v;
                        if (k == 0) f = 7, g = 0, bold = false;
                        else if (k == 1) bold = true;
                        else if (k >= 30 && k <= 37) f = pc_of_ansi[k - 30];
                        else if (k >= 40 && k <= 47) g = pc_of_ansi[k - 40];
                        else fault = "SGR " + std::to_string(k);
                    }
                } else {
                    // An erase other than 2J ends here too, not only the unknown final bytes.
                    fault = "ESC [" + params + final_byte;
                }
                continue;
            }
            ++i;
            if (c == '\r') col = 0;
            else if (c == '\n') ++row;
            else {
                // Above 0x7f only the full block and the lower and upper half blocks are expected.
                // Any other such byte, as a UTF-8 sequence would bring, is a fault, though it is
                // still put in its cell.
                if (c >= 0x80 && c != 0xDB && c != 0xDC && c != 0xDF) fault = "byte " + std::to_string(c);
                // A cursor moved off the screen is allowed; what is printed there is dropped.
                if (row >= 0 && row < rows && col >= 0 && col < columns) {
                    const int k = row * columns + col;
                    // Bold brightens the foreground only, so a background stays within 0 to 7.
                    ch[k] = c, fg[k] = f + (bold ? 8 : 0), bg[k] = g;
                }
                // No wrapping: the cursor stays in the last column, and further characters
                // overwrite that cell until a CR or a cursor sequence moves it.
                if (col < columns - 1) ++col;
            }
        }
    }
    // The PC colour shown in the upper or lower half of a cell.
    int shown(int column, int row, bool upper) const {
        // A space shows its background in both halves and a full block its foreground; a half
        // block splits the two. Any other character counts as its foreground in both halves, since
        // text lights the cell as a whole. Column and row count from 0 here.
        const int k = row * columns + column;
        if (ch[k] == ' ') return bg[k];
        if (ch[k] == 0xDB) return fg[k];
        if (ch[k] == 0xDF) return upper ? fg[k] : bg[k];
        if (ch[k] == 0xDC) return upper ? bg[k] : fg[k];
        return fg[k];
    }
};

}  // namespace

// Besides the sixteen exact colours, the cases hold dim ones that plain distance would be likely
// to turn black: 0x040404 has to become 8, not 0, or faint stars would vanish from the drawing.
TEST(AnsiColours, EachColourItsHueAndNoneBlackButBlack) {
    const struct {
        std::uint32_t rgb;
        int pc;
    } cases[] = {
        {0x000000, 0}, {0x0000AA, 1}, {0x00AA00, 2}, {0x00AAAA, 3}, {0xAA0000, 4}, {0xAA00AA, 5}, {0xAA5500, 6},
        {0xAAAAAA, 7}, {0x555555, 8}, {0x5555FF, 9}, {0x55FF55, 10}, {0x55FFFF, 11}, {0xFF5555, 12}, {0xFF55FF, 13},
        {0xFFFF55, 14}, {0xFFFFFF, 15},
        {0x040404, 8},   // a faint star
        {0x080010, 5},   // a dim phase of the logo keeps its hue
        {0x100000, 4}, {0x000C00, 2}, {0x0C0C00, 6}, {0xFF8000, 14}, {0xFF0080, 13}, {0x20A0FF, 11}, {0x2040FF, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outputs::nearest_pc_colour(c.rgb), c.pc) << std::hex << c.rgb;
        // Only the table's exact colours have a number of their own; the in-between cases are
        // checked for their nearest colour alone.
        if (c.rgb == outputs::pc_colours[c.pc]) {
            EXPECT_EQ(outputs::pc_colour_number(c.rgb), c.pc);
        }
    }
    // A colour that is not one of the sixteen has no number.
    EXPECT_EQ(outputs::pc_colour_number(0x123456), -1);
}

TEST(AnsiBlocks, DrawsCp437BlocksInThe16ColoursAndThenOnlyWhatChanged) {
    Frame f = blank_frame();
    f.pixel(0, 0) = 15;  // white above black in cell (1, 1)
    f.pixel(1, 1) = 4;   // black above red in cell (2, 1)
    outputs::AnsiBlocks r;
    // With 320 usable columns and two dots to a cell's height, each pixel has its own dot: pixel
    // (x, y) lies in column x + 1, row y / 2 + 1.
    r.place({321, 100});  // every pixel, and the last column left free
    const std::string first = r.picture(f.view());
    // White over black is the upper half block in bold 37 on 40; black over red is the lower half
    // block in 31 on 40, with a 0 first to drop the bold. The black cells that follow are plain
    // spaces and need no new colours, as the background is already black.
    const std::string start = "\x1b[H\x1b[0;1;37;40m\xdf\x1b[0;31;40m\xdc   ";
    EXPECT_EQ(first.substr(0, start.size()), start) << testing::PrintToString(first.substr(0, 40));
    // The drawing remembers what it sent, so the same picture again costs no bytes.
    EXPECT_EQ(r.picture(f.view()), "");
    // A cell has one bright colour at most, its foreground. Yellow (14) keeps it as bold 33 in the
    // upper half block, and bright blue (9) becomes plain blue, the background 44. Only column 4
    // of row 1 is sent.
    f.pixel(3, 1) = 9, f.pixel(3, 0) = 14;  // two bright ones in one cell: the dimmer goes plain
    EXPECT_EQ(r.picture(f.view()), "\x1b[1;4H\x1b[0;1;33;44m\xdf");
    // With both halves bright and alike, a half block would leave one of them in the plain
    // background; the full block shows the foreground alone.
    f.pixel(5, 0) = 9, f.pixel(5, 1) = 9;  // a bright cell: a full block
    EXPECT_EQ(r.picture(f.view()), "\x1b[1;6H\x1b[0;1;34;40m\xdb");
    for (const unsigned char c : first) EXPECT_TRUE(c < 0x80 || c == 0xDB || c == 0xDC || c == 0xDF) << int(c);
}

TEST(AnsiBlocks, At80x25EveryStarStaysInSightAndTheMessageIsText) {
    starlit_test::boot_headless(1234.5f);
    advert::start_up();
    outputs::AnsiBlocks r;
    r.place({80, 25});
    const outputs::CellLayout& l = r.layout();
    EXPECT_LE(l.left + l.columns - 1, 79) << "never the last column";
    BoardScreen screen(80, 25);
    bool message_seen = false;
    // What picture() returns is read for every frame, as it holds only the changes: one left out
    // would leave the model screen wrong from then on.
    for (int frame = 1; frame <= 400; ++frame) {
        advert::run_frame();
        Frame f;
        // A still copy of the display's current frame, its palette converted to the 8-bit colours
        // the drawing works with.
        f.pixels = display::current().frame.pixels;
        f.palette = display::to_8bit(display::current().frame.palette);
        screen.read(r.picture(f.view()));
        ASSERT_EQ(screen.fault, "") << "frame " << frame;
        // The pixel by pixel check is made at every 50th frame only, eight times in all.
        if (frame % 50) continue;
        // Every lit pixel outside the message line shows as a colour other than black where its dot is.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const std::uint8_t index = f.pixel(x, y);
                const auto& c = f.palette[index];
                if ((c.r | c.g | c.b) == 0 || (y >= 152 && y < 160)) continue;
                // Scales a pixel to its dot, rounding down: were the layout 76 dots wide, x = 319
                // would give 319 * 76 / 320 = 75, the last dot.
                const int dot_x = x * l.dots_wide / 320, dot_y = y * l.dots_high / 200;
                bool lit = false;  // the dot, or the one the reduction gave it to
                for (int dy = -1; dy <= 1 && !lit; ++dy)
                    for (int dx = -1; dx <= 1 && !lit; ++dx) {
                        const int cx = dot_x + dx, cy = dot_y + dy;
                        if (cx < 0 || cy < 0 || cx >= l.dots_wide || cy >= l.dots_high) continue;
                        // Two dots share a cell, the even one above: dot row 5 is the lower half
                        // of the layout's third row. The layout's left and top count from 1, the
                        // model's cells from 0.
                        lit = screen.shown(l.left - 1 + cx, l.top - 1 + cy / 2, cy % 2 == 0) != 0;
                    }
                ASSERT_TRUE(lit) << "frame " << frame << " pixel " << x << "," << y;
            }
        // The message is row 19 of 25, counted from 0, scaled to the layout's rows. The rows above
        // and below are searched as well, since the scaling rounds: 24 rows would give 19 * 24 /
        // 25 = 18.
        for (int dr = -1; dr <= 1; ++dr) {
            std::string row;
            for (int c = 0; c < 80; ++c) row += static_cast<char>(screen.ch[static_cast<std::size_t>((l.top - 1 + 19 * l.rows / 25 + dr) * 80 + c)]);
            // Either phrase, in any checked frame, is enough; the flag is not cleared again.
            message_seen = message_seen || row.find("Online Games") != std::string::npos || row.find("Tw2002") != std::string::npos;
        }
    }
    machine::close_outputs();
    EXPECT_TRUE(message_seen) << "the message line as text";
}

// Letter case does not matter in a name, and "an" shows that a mere beginning of "ansi" is not
// enough.
TEST(BoardTerminals, TheirNamesAndALocaleWithoutUtf8ChooseAnsi) {
    for (const char* name : {"ansi", "ANSI-BBS", "pcansi", "syncterm", "scoansi", "ansi.sys", "Avatar", "cterm"})
        EXPECT_TRUE(outputs::board_terminal(name)) << name;
    for (const char* name : {"xterm", "XTERM-256COLOR", "linux", "vt100", "screen", "", "an"})
        EXPECT_FALSE(outputs::board_terminal(name)) << name;
    // The second argument tells whether the locale has UTF-8. A board terminal's name gives ANSI
    // even with it, and any terminal gets ANSI without it; no name at all, with UTF-8, does not.
    EXPECT_TRUE(outputs::wants_ansi("ansi-bbs", true));
    EXPECT_TRUE(outputs::wants_ansi("xterm", false));
    EXPECT_FALSE(outputs::wants_ansi("xterm", true));
    EXPECT_FALSE(outputs::wants_ansi(nullptr, true));
}

namespace {

// Built from numbers because the telnet texts hold zero bytes, at which a plain string literal
// would end.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (const int b : list) s += static_cast<char>(b);
    return s;
}

}  // namespace

TEST(Telnet, CommandsAreTakenOutAnsweredAndBounded) {
    using namespace outputs::telnet;
    // Ten bytes past the bound. The option's code uses up one of the bounded bytes, so
    // longest_subnegotiation - 1 of these are swallowed and the last 11 come through as data.
    const std::string big(longest_subnegotiation + 10, 'x');
    const struct {
        const char* what;
        std::string in;
        std::string typed;    // the data bytes that come through
        std::string answers;  // what the server sends back
    } cases[] = {
        {"plain keys", "ab", "ab", ""},
        {"a doubled IAC is the byte 255", bytes({'a', IAC, IAC, 'b'}), bytes({'a', 255, 'b'}), ""},
        {"NOP, AYT, GA", bytes({IAC, 241, IAC, 246, IAC, 249, 'k'}), "k", ""},
        {"CR NUL and CR LF are one CR", bytes({'\r', 0, '\r', '\n', 'x'}), "\r\rx", ""},
        {"the acknowledgements need no answer", bytes({IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, SGA, IAC, WILL, NAWS}), "", ""},
        {"WILL TTYPE is asked for the type", bytes({IAC, WILL, TTYPE}), "", bytes({IAC, SB, TTYPE, SEND, IAC, SE})},
        {"an option not offered", bytes({IAC, DO, 39}), "", bytes({IAC, WONT, 39})},
        {"an option not wanted", bytes({IAC, WILL, 39}), "", bytes({IAC, DONT, 39})},
        {"DONT ECHO taken back", bytes({IAC, DONT, ECHO}), "", bytes({IAC, WONT, ECHO})},
        {"a loop is answered four times", [] {
             std::string s;
             for (int i = 0; i < 100; ++i) s += bytes({IAC, DO, 39});
             return s;
         }(), "", [] {
             // A hundred requests bring only most_answers refusals. The answers are not taken
             // until the whole input is read, so this bounds what can pile up before the caller
             // collects it.
             std::string s;
             for (int i = 0; i < most_answers; ++i) s += bytes({IAC, WONT, 39});
             return s;
         }()},
        {"a subnegotiation is no key", bytes({IAC, SB, 39, 'a', 'b', IAC, SE, 'k'}), "k", ""},
        {"an unended subnegotiation is given up as data past its bound",
         bytes({IAC, SB, 39}) + big, big.substr(longest_subnegotiation - 1), ""},  // the option's code counts
    };
    // A new session for each case, so that no half-read command or count of answers carries over.
    for (const auto& c : cases) {
        Session s;
        std::string typed;
        for (const char b : c.in)
            if (const int d = s.take(static_cast<unsigned char>(b)); d >= 0) typed += static_cast<char>(d);
        EXPECT_EQ(typed, c.typed) << c.what;
        EXPECT_EQ(s.take_answers(), c.answers) << c.what;
    }
    // The sending side of the doubled IAC: what escaped() doubles, take() makes one byte again.
    EXPECT_EQ(escaped(bytes({'a', 255, 'b'})), bytes({'a', 255, 255, 'b'}));
    EXPECT_EQ(Session::greeting(), bytes({IAC, WILL, BINARY, IAC, WILL, SGA, IAC, WILL, ECHO, IAC, DO, BINARY, IAC, DO, SGA,
                                          IAC, DO, NAWS, IAC, DO, TTYPE}));
}

TEST(Telnet, TheWindowSizeAndTerminalTypeAreRead) {
    using namespace outputs::telnet;
    Session s;
    EXPECT_FALSE(s.settled());
    // Width and height are two bytes each, the high one first: 0, 100 is 100 columns and 0, 30 is
    // 30 rows. The type comes back in capitals however the terminal spells it.
    for (const char b : bytes({IAC, SB, NAWS, 0, 100, 0, 30, IAC, SE, IAC, SB, TTYPE, IS, 'a', 'n', 's', 'i', '-', 'b', 'b', 's', IAC, SE}))
        s.take(static_cast<unsigned char>(b));
    EXPECT_TRUE(s.settled());
    EXPECT_EQ(s.size().columns, 100);
    EXPECT_EQ(s.size().rows, 30);
    EXPECT_EQ(s.terminal_type(), "ANSI-BBS");
    EXPECT_FALSE(s.take_resized()) << "the first size is no change";
    // A change, with 255 doubled inside, and one beyond the bounds.
    for (const char b : bytes({IAC, SB, NAWS, 0, IAC, IAC, 0, 40, IAC, SE})) s.take(static_cast<unsigned char>(b));
    EXPECT_TRUE(s.take_resized());
    EXPECT_EQ(s.size().columns, 255);
    // Inside a subnegotiation two 255s are one data byte, so these four make only two, too few for
    // a width and a height. The earlier size stays.
    for (const char b : bytes({IAC, SB, NAWS, 255, 255, 255, 255, IAC, SE})) s.take(static_cast<unsigned char>(b));
    EXPECT_EQ(s.size().columns, 255) << "an IAC undoubled inside: no size";
    // 0x40, 0 is 16384 both ways; such a size is brought down to the limits, not refused.
    for (const char b : bytes({IAC, SB, NAWS, 0x40, 0, 0x40, 0, IAC, SE})) s.take(static_cast<unsigned char>(b));
    EXPECT_EQ(s.size().columns, widest);
    EXPECT_EQ(s.size().rows, tallest);
}

TEST(DropFiles, AreReadConservatively) {
    // Stands in for the check of a socket: the empty text accepts the handle, any other is the
    // reason against it. Only 7 passes, so no real socket has to be opened.
    const auto no_socket = [](int fd) { return fd == 7 ? std::string() : std::string("is not a socket"); };
    const std::string door32 = "2\r\n7\r\n115200\r\nBoard 1.0\r\n1\r\nA Caller\r\nhandle\r\n100\r\n60\r\n1\r\n1\r\n";
    const auto lines_of_door_sys = [](const std::string& graphics, const std::string& length) {
        std::string s = "COM0:\r\n";
        for (int i = 2; i < 20; ++i) s += "x\r\n";
        return s + graphics + "\r\n" + length + "\r\n";
    };
    const struct {
        const char* what;
        std::string text;
        bool door32;
        bool ok;
        outputs::Emulation emulation;
        // A `rows` of 0 means that the size is not checked in that case.
        int fd, rows;
        bool telnet;
    } cases[] = {
        {"telnet with its socket", door32, true, true, outputs::Emulation::Ansi, 7, 0, true},
        {"local, ASCII", "0\n0\n0\nB\n1\nN\nH\n1\n1\n0\n1\n", true, true, outputs::Emulation::Ascii, 0, 0, false},
        {"a socket not open", "2\n9\n0\nB\n1\nN\nH\n1\n1\n1\n1\n", true, false, {}, 0, 0, false},
        {"a type out of range", "3\n0\n0\nB\n1\nN\nH\n1\n1\n1\n1\n", true, false, {}, 0, 0, false},
        {"an emulation out of range", "0\n0\n0\nB\n1\nN\nH\n1\n1\n9\n1\n", true, false, {}, 0, 0, false},
        {"a handle not a number", "2\n7x\n0\nB\n1\nN\nH\n1\n1\n1\n1\n", true, false, {}, 0, 0, false},
        {"too short", "0\n0\n", true, false, {}, 0, 0, false},
        {"too long", door32 + std::string(outputs::longest_drop_file, ' '), true, false, {}, 0, 0, false},
        {"DOOR.SYS with ANSI", lines_of_door_sys("GR", "24"), false, true, outputs::Emulation::Ansi, 0, 24, false},
        {"DOOR.SYS without", lines_of_door_sys("NG", "25"), false, true, outputs::Emulation::Ascii, 0, 25, false},
        {"DOOR.SYS with a length out of range", lines_of_door_sys("GR", "99999"), false, false, {}, 0, 0, false},
        {"DOOR.SYS with no graphics line", "COM0:\n1\n", false, false, {}, 0, 0, false},
    };
    for (const auto& c : cases) {
        // Gives either the caller or a text saying why the file was refused. The ASSERT on which
        // of them it is must come first, as std::get on the wrong one throws.
        const auto read = outputs::read_drop_file(c.text, c.door32, no_socket);
        ASSERT_EQ(std::holds_alternative<outputs::Caller>(read), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_FALSE(std::get<std::string>(read).empty()) << c.what;
            continue;
        }
        const auto& caller = std::get<outputs::Caller>(read);
        EXPECT_EQ(caller.emulation, c.emulation) << c.what;
        EXPECT_EQ(caller.in, c.fd) << c.what;
        EXPECT_EQ(caller.telnet, c.telnet) << c.what;
        // No caller from a drop file is to be greeted, not even one on telnet.
        EXPECT_FALSE(caller.greet) << c.what;
        if (c.rows) {
            EXPECT_EQ(caller.size->rows, c.rows) << c.what;
        }
    }
}

TEST(Sauce, TheRecordHoldsItsFieldsAtTheirPlaces) {
    const std::string r = outputs::sauce_record(0x01020304, 25, "20260103");
    ASSERT_EQ(r.size(), 128u);
    EXPECT_EQ(r.substr(0, 7), "SAUCE00");
    // Text fields are filled up with spaces to their full width: 20 letters and 15 spaces make the
    // 35 of this one. The font's name at the end is filled with zero bytes instead.
    EXPECT_EQ(r.substr(7, 35), "The Starlit Cove BBS" + std::string(15, ' '));
    EXPECT_EQ(r.substr(42, 20), std::string(20, ' '));
    EXPECT_EQ(r.substr(62, 20), "The Starlit Cove BBS");
    EXPECT_EQ(r.substr(82, 8), "20260103");
    // Numbers are stored low byte first. The size has four different bytes so that a wrong order
    // would show.
    EXPECT_EQ(r.substr(90, 4), "\x04\x03\x02\x01");
    EXPECT_EQ(r.substr(94, 2), "\x01\x01");
    // Four 16-bit numbers: 0x50 is the 80 columns, 0x19 the 25 rows, the last two are unused. The
    // length 8 is given because the text would otherwise end at its first zero byte.
    EXPECT_EQ(r.substr(96, 8), std::string("\x50\0\x19\0\0\0\0\0", 8));
    EXPECT_EQ(r[104], '\0');
    // 0x0a has bits 1 and 3 set: bits 1 and 2 hold the letter spacing, bits 3 and 4 the aspect,
    // and bit 0, left clear, would turn on iCE colours.
    EXPECT_EQ(r[105], '\x0a') << "8-pixel letters, legacy aspect, no iCE";
    EXPECT_EQ(r.substr(106), "IBM VGA" + std::string(15, '\0'));
}

TEST(Telnet, AreYouThereIsNotedOnceHoweverOftenItComes) {
    using namespace outputs::telnet;
    Session s;
    EXPECT_FALSE(s.take_asked_if_there());
    std::string typed;
    for (const char b : bytes({'a', IAC, AYT, IAC, AYT, IAC, AYT, 'b'}))
        if (const int d = s.take(static_cast<unsigned char>(b)); d >= 0) typed += static_cast<char>(d);
    EXPECT_EQ(typed, "ab") << "no AYT is a key";
    EXPECT_EQ(s.take_answers(), "") << "nothing to answer in the protocol: the output answers where it shows";
    // However many came, they leave one note, and taking it clears it.
    EXPECT_TRUE(s.take_asked_if_there());
    EXPECT_FALSE(s.take_asked_if_there()) << "taken once";
    // The first two 255s are one data byte, which leaves the 246 after them a data byte as well;
    // the second 246 does follow an IAC, but within a subnegotiation.
    for (const char b : bytes({IAC, IAC, 246, IAC, SB, 39, IAC, AYT, IAC, SE})) s.take(static_cast<unsigned char>(b));
    EXPECT_FALSE(s.take_asked_if_there()) << "a data byte 246 after a doubled IAC, or inside a subnegotiation, is no AYT";
}

// The drop files as boards write them, every line filled as the common layouts have it, so that a
// line read one off would be read as another of their numbers: DOOR.SYS's 52 lines (line 19 the
// minutes left, a number in the range of a screen's length; line 20 the graphics; line 21 the
// screen's length) and DOOR32.SYS's eleven (line 9 the minutes left; line 10 the emulation).
TEST(DropFiles, TheirLinesAreReadWhereTheCommonLayoutsHaveThem) {
    const std::vector<std::string> door_sys = {
        "COM1:", "115200", "8", "1", "115200", "Y", "Y", "Y", "Y", "A Caller",              // 1-10
        "Somewhere, ST", "555-0100", "555-0101", "SECRET", "100", "42", "01/02/27",        // 11-17
        "2700", "45", "GR", "24", "N", "ABC", "1", "12/31/99", "17", "Z", "0", "3", "0",  // 18-30
        "9999", "01/01/70", "C:\\BBS\\", "C:\\BBS\\GEN\\", "Sysop", "caller", "00:00",    // 31-37
        "Y", "N", "Y", "7", "0", "01/01/27", "12:00", "11:00", "9999", "0", "0", "0",     // 38-49
        "None", "0", "0"};                                                                 // 50-52
    const std::vector<std::string> door32_sys = {"2", "7", "115200", "Board 1.0", "17", "A Caller", "caller", "100", "45", "1", "3"};
    // One entry too many or too few would move every later line, and the cases would then test the
    // wrong ones.
    ASSERT_EQ(door_sys.size(), 52u);
    ASSERT_EQ(door32_sys.size(), 11u);
    // The file's text with line `line` (1-based; 0 none) set to `value`, ended by `end`.
    const auto text = [](std::vector<std::string> lines, int line, const std::string& value, const std::string& end) {
        // The list is passed by value, so the change stays in this copy and the next case starts
        // from the full file again.
        if (line > 0) lines[static_cast<std::size_t>(line - 1)] = value;
        std::string t;
        for (const std::string& l : lines) t += l + end;
        return t;
    };
    const auto socket_7 = [](int fd) { return fd == 7 ? std::string() : std::string("is not a socket"); };
    const struct {
        const char* what;
        bool door32;
        int line;
        std::string value;
        std::string end;
        bool ok;
        outputs::Emulation emulation;
        int rows;  // DOOR.SYS: the screen's length
        int fd;
        bool telnet;
    } cases[] = {
        {"DOOR.SYS as a board writes it", false, 0, "", "\r\n", true, outputs::Emulation::Ansi, 24, 0, false},
        {"DOOR.SYS with LF alone", false, 0, "", "\n", true, outputs::Emulation::Ansi, 24, 0, false},
        {"DOOR.SYS without graphics", false, 20, "NG", "\r\n", true, outputs::Emulation::Ascii, 24, 0, false},
        {"DOOR.SYS in 7 bits", false, 20, "7E", "\r\n", true, outputs::Emulation::Ascii, 24, 0, false},
        {"DOOR.SYS of 50 lines a screen", false, 21, "50", "\r\n", true, outputs::Emulation::Ansi, 50, 0, false},
        {"DOOR.SYS local", false, 1, "COM0:", "\r\n", true, outputs::Emulation::Ansi, 24, 0, false},
        {"DOOR.SYS with no port", false, 1, "115200", "\r\n", false, {}, 0, 0, false},
        {"DOOR.SYS with graphics unknown", false, 20, "Y", "\r\n", false, {}, 0, 0, false},
        {"DOOR.SYS with a screen's length not a number", false, 21, "N", "\r\n", false, {}, 0, 0, false},
        {"DOOR32.SYS as a board writes it", true, 0, "", "\r\n", true, outputs::Emulation::Ansi, 0, 7, true},
        {"DOOR32.SYS in ASCII", true, 10, "0", "\r\n", true, outputs::Emulation::Ascii, 0, 7, true},
        {"DOOR32.SYS in Avatar, shown ANSI", true, 10, "2", "\r\n", true, outputs::Emulation::Ansi, 0, 7, true},
        {"DOOR32.SYS in RIP, shown ANSI", true, 10, "3", "\r\n", true, outputs::Emulation::Ansi, 0, 7, true},
        {"DOOR32.SYS at its most, shown ANSI", true, 10, "4", "\r\n", true, outputs::Emulation::Ansi, 0, 7, true},
        {"DOOR32.SYS local: standard input and output", true, 1, "0", "\r\n", true, outputs::Emulation::Ansi, 0, 0, false},
        {"DOOR32.SYS serial: standard input and output", true, 1, "1", "\r\n", true, outputs::Emulation::Ansi, 0, 0, false},
        {"DOOR32.SYS with LF alone", true, 0, "", "\n", true, outputs::Emulation::Ansi, 0, 7, true},
        {"DOOR32.SYS with an emulation unknown", true, 10, "5", "\r\n", false, {}, 0, 0, false},
    };
    for (const auto& c : cases) {
        const auto read = outputs::read_drop_file(text(c.door32 ? door32_sys : door_sys, c.line, c.value, c.end), c.door32, socket_7);
        ASSERT_EQ(std::holds_alternative<outputs::Caller>(read), c.ok) << c.what;
        if (!c.ok) continue;
        const auto& caller = std::get<outputs::Caller>(read);
        EXPECT_EQ(caller.emulation, c.emulation) << c.what;
        EXPECT_EQ(caller.in, c.fd) << c.what;
        // A telnet caller is read and written through the one socket; the others write to standard
        // output, 1.
        EXPECT_EQ(caller.out, c.door32 && c.telnet ? 7 : 1) << c.what;
        EXPECT_EQ(caller.telnet, c.telnet) << c.what;
        if (c.door32) {
            EXPECT_FALSE(caller.size) << c.what << ": DOOR32.SYS gives no size";
        } else {
            ASSERT_TRUE(caller.size) << c.what;
            // DOOR.SYS gives the number of rows only; the width is taken to be 80.
            EXPECT_EQ(caller.size->columns, 80) << c.what;
            EXPECT_EQ(caller.size->rows, c.rows) << c.what;
        }
    }
}
