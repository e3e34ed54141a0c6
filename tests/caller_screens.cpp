// starlit-caller-screens: what a board's caller should see, made here without the program's telnet
// and door paths, for the tests that read back a caller's screen (tests/callers_check.py).
//
//   starlit-caller-screens picture FRAME COLUMNS ROWS
//       the bytes a board terminal of COLUMNS x ROWS is sent to show the golden frame FRAME in the
//       ANSI drawing: its screen taken, cleared to black, and the picture drawn whole.
//   starlit-caller-screens exit-cells FRAME
//       the exit screen of the golden run ended by a key after frame FRAME, as the program's own
//       text screen holds it: one line a row, each cell "CH,FG,BG" in hex (the code page 437 byte
//       and its PC colours, 0 to 15), separated by spaces; the first line is "COLUMNS ROWS".
//   starlit-caller-screens exit-picture FRAME OUT.ppm
//       that exit screen drawn as an 80x25 text screen in cells of 8x16 pixels: each cell's glyph
//       from the 8x16 font of display/ in its foreground over its background, the colours the
//       first sixteen of the VGA palette, as a PPM (P6).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
    std::fputs("usage: starlit-caller-screens picture FRAME COLUMNS ROWS | exit-cells FRAME | exit-picture FRAME OUT.ppm\n",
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
    std::printf("%d %d\n", text.columns, display::text_rows);
    for (int row = 1; row <= display::text_rows; ++row) {
        for (int column = 1; column <= text.columns; ++column) {
            const display::Cell& c = text.cell(row, column);
            std::printf("%s%x,%x,%x", column > 1 ? " " : "", c.ch, c.fg & 15, c.bg & 15);
        }
        std::printf("\n");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int exit_picture(long long frame, const char* out_path) {
    const display::TextScreen text = exit_screen(frame);
    const display::Palette8 colours = display::to_8bit(display::vga_default_palette());
    constexpr int width = 80 * 8, height = display::text_rows * 16;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3, 0);
    for (int row = 1; row <= display::text_rows; ++row) {
        for (int column = 1; column <= text.columns; ++column) {
            const display::Cell& c = text.cell(row, column);
            const auto& glyph = display::font8x16_glyph(c.ch);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const display::Rgb8 colour = colours[(glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? c.fg & 15 : c.bg & 15];
                    unsigned char* p = &rgb[(static_cast<std::size_t>((row - 1) * 16 + y) * width + static_cast<std::size_t>((column - 1) * 8 + x)) * 3];
                    p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
                }
            }
        }
    }
    std::FILE* out = std::fopen(out_path, "wb");
    if (!out) {
        std::perror(out_path);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string what = argv[1];
    const long long frame = std::atoll(argv[2]);
    if (frame < 1) return usage();
    if (what == "picture" && argc == 5) return picture(frame, std::atoi(argv[3]), std::atoi(argv[4]));
    if (what == "exit-cells" && argc == 3) return exit_cells(frame);
    if (what == "exit-picture" && argc == 4) return exit_picture(frame, argv[3]);
    return usage();
}
