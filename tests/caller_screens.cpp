// starlit-caller-screens: what a board's caller should see, made here without the program's telnet
// and door paths, for the tests that read back a caller's screen (tests/callers_check.py).
//
//   starlit-caller-screens picture FRAME COLUMNS ROWS
//       the bytes a board terminal of COLUMNS x ROWS is sent to show the golden frame FRAME in the
//       ANSI drawing: its screen taken, cleared to black, and the picture drawn whole.
//   starlit-caller-screens exit-cells FRAME
//       the exit screen of the golden run ended by a key after frame FRAME, as the program's own
//       text screen holds it: one line a row, each cell "CH,FG,BG" in hex (the code page 437 byte
//       and its PC colours, 0 to 15), separated by spaces, after a first line "COLUMNS ROWS
//       CURSOR_ROW CURSOR_COLUMN" (the cursor's place, 1-based).
//   starlit-caller-screens font
//       the 8x16 font of display/ that the text screen is drawn with: a line for each of the 256
//       glyphs, its sixteen rows top first in hex, bit 7 the leftmost pixel.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "advert/advert.hpp"
#include "display/display.hpp"
#include "display/font8x16.hpp"
#include "display/picture.hpp"
#include "golden.hpp"
#include "headless.hpp"
#include "outputs/png/png.hpp"
#include "outputs/terminal/ansi.hpp"

namespace {

int usage() {
    std::fputs("usage: starlit-caller-screens picture FRAME COLUMNS ROWS | exit-cells FRAME | font\n",
               stderr);
    return 2;
}

int picture(long long frame, int columns, int rows) {
    display::StillPicture golden_frame;
    const std::string path = std::string(STARLIT_GOLDEN_DIR) + "/" + golden::png_name(frame);
    if (columns < 2 || rows < 1 || !outputs::read_indexed_png(path, golden_frame)) {
        std::fprintf(stderr, "starlit-caller-screens: cannot read %s at %dx%d\n", path.c_str(), columns, rows);
        return 1;
    }
    outputs::AnsiBlocks drawing;
    drawing.place({columns, rows, 0, 0});
    const std::string bytes =
        std::string(outputs::ansi_take_sequence) + "\x1b[0;40m\x1b[2J\x1b[0m" + drawing.picture(golden_frame.view());
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}

// The text screen the golden run leaves when a key comes after `frame`.
display::TextScreen exit_screen(long long frame) {
    starlit_test::boot_headless(static_cast<float>(golden::seed), {}, frame);
    advert::main_program();
    const display::TextScreen text = display::current().text;
    machine::boot({});
    return text;
}

int exit_cells(long long frame) {
    const display::TextScreen text = exit_screen(frame);
    std::printf("%d %d %d %d\n", text.columns, display::text_rows, text.cursor_row, text.cursor_column);
    for (int row = 1; row <= display::text_rows; ++row) {
        for (int column = 1; column <= text.columns; ++column) {
            const display::Cell& c = text.cell(row, column);
            std::printf("%s%x,%x,%x", column > 1 ? " " : "", c.ch, c.fg & 15, c.bg & 15);
        }
        std::printf("\n");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int font() {
    for (int code = 0; code < 256; ++code) {
        for (const std::uint8_t row : display::font8x16_glyph(static_cast<std::uint8_t>(code))) std::printf("%02x", row);
        std::printf("\n");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "font") return font();
    if (argc < 3) return usage();
    const std::string what = argv[1];
    const long long frame = std::atoll(argv[2]);
    if (frame < 1) return usage();
    if (what == "picture" && argc == 5) return picture(frame, std::atoi(argv[3]), std::atoi(argv[4]));
    if (what == "exit-cells" && argc == 3) return exit_cells(frame);
    return usage();
}
