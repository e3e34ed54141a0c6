// starlit-console-screen SCREEN LAST: which frame of the golden run (seed 1234.5, no keys) a Linux
// console shows. SCREEN is what the console's /dev/vcsa gave: its rows, columns and cursor, then
// each cell's glyph and attribute. Each of frames 1 to LAST is drawn as the program draws it on
// the console (half blocks in its 16 colours, at its size), read back as a terminal takes the
// bytes, and turned into what the console holds for it: a glyph of its font, which is code page
// 437's order, and the attribute, the foreground's PC colour (bright by bold) and the
// background's above it. Cells are compared as they look: a space by its background, a half
// block by its halves. Prints "frame K" for the first that matches and exits 0; else the closest
// frame and its first cells that differ, and exits 1.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "advert/advert.hpp"
#include "cell_reader.hpp"
#include "display/cp437.hpp"
#include "golden.hpp"
#include "headless.hpp"
#include "outputs/terminal/blocks.hpp"
#include "outputs/terminal/colours.hpp"

namespace {

struct Held {
    unsigned char glyph, attribute;
};

// What a cell looks like: a space is its background alone, a full block its foreground alone, a
// half block its two halves' colours (top, bottom); any other glyph is itself in its colours.
struct Look {
    int glyph, top, bottom;
    bool operator==(const Look&) const = default;
};

Look look_of(Held h) {
    const int fg = h.attribute & 0x0F, bg = h.attribute >> 4;
    switch (h.glyph) {
        case 0x20: return {-1, bg, bg};
        case 0xDB: return {-1, fg, fg};
        case 0xDF: return fg == bg ? Look{-1, fg, fg} : Look{-1, fg, bg};
        case 0xDC: return fg == bg ? Look{-1, fg, fg} : Look{-1, bg, fg};
        default: return {h.glyph, fg, bg};
    }
}

// What the console holds for the cells read back from the program's bytes.
std::vector<Held> held_for(const cells::Screen& screen) {
    std::vector<Held> held;
    for (const cells::Cell& c : screen.cells) {
        const int fg = outputs::pc_colour_number(c.foreground), bg = outputs::pc_colour_number(c.background);
        const auto glyph = display::unicode_to_cp437(c.character);
        held.push_back({glyph ? *glyph : static_cast<unsigned char>('?'),
                        static_cast<unsigned char>((fg < 0 ? 0xFF : fg) | (bg < 0 ? 0xF0 : bg << 4))});
    }
    return held;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: starlit-console-screen SCREEN LAST\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> dump{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (dump.size() < 4) {
        std::fprintf(stderr, "starlit-console-screen: %s holds no screen\n", argv[1]);
        return 2;
    }
    const int rows = dump[0], columns = dump[1];
    if (dump.size() != 4 + 2 * static_cast<std::size_t>(rows * columns)) {
        std::fprintf(stderr, "starlit-console-screen: %s is not %dx%d cells\n", argv[1], columns, rows);
        return 2;
    }
    std::printf("the console: %dx%d cells\n", columns, rows);
    const long long last = std::atoll(argv[2]);
    starlit_test::boot_headless(static_cast<float>(golden::seed));
    advert::start_up();
    outputs::HalfBlocks drawing(outputs::ColourDepth::Console16);
    drawing.place({columns, rows, 0, 0});
    long long closest = 0;
    std::size_t fewest = static_cast<std::size_t>(-1);
    std::string misses;
    for (long long k = 1; k <= last; ++k) {
        advert::run_frame();
        const display::Frame& frame = display::current().frame;
        const display::Palette8 palette = display::to_8bit(frame.palette);
        drawing.forget();
        cells::Screen screen(columns, rows);
        // The terminal output clears the screen to black first, then draws the picture whole.
        cells::read_into(screen, "\x1b[0;40m\x1b[2J\x1b[0m" + drawing.picture(display::Picture(frame.pixels, palette)));
        const std::vector<Held> expected = held_for(screen);
        std::size_t apart = 0;
        std::string text;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Held got{dump[4 + 2 * i], dump[5 + 2 * i]};
            if (look_of(got) == look_of(expected[i])) continue;
            if (++apart <= 8) {
                char line[128];
                std::snprintf(line, sizeof line, "  at column %zu, row %zu: glyph %02x attribute %02x where %02x %02x\n",
                              i % static_cast<std::size_t>(columns), i / static_cast<std::size_t>(columns), got.glyph,
                              got.attribute, expected[i].glyph, expected[i].attribute);
                text += line;
            }
        }
        if (apart == 0) {
            std::printf("frame %lld\n", k);
            return 0;
        }
        if (apart < fewest) fewest = apart, closest = k, misses = text;
    }
    std::printf("no frame matches: the closest, frame %lld, differs in %zu cells\n", closest, fewest);
    std::fputs(misses.c_str(), stdout);
    return 1;
}
