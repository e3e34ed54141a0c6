/*
 * Recognises 8x8 font characters in a 320x200 picture by exact pixel match and sets them as real
 * characters in a terminal's cell grid. find_text_runs gives the runs in picture cells; the same
 * list then drives without_text, which blanks those cells in a copy, and put_text, which scales
 * each run to the layout. put_text overwrites what the cells hold, so it has to come after they
 * are filled from the picture.
 */
#include "outputs/terminal/text_cells.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "display/font8x8.hpp"

namespace outputs {
namespace {

using display::screen_height;
using display::screen_width;
constexpr int text_columns = screen_width / 8, text_rows = screen_height / 8;

// The printable ASCII glyphs by their 64 pixels (bit 63 the top left pixel).
const std::unordered_map<std::uint64_t, char>& glyphs() {
    static const auto table = [] {
        std::unordered_map<std::uint64_t, char> t;
        // Space is left out: glyph_at answers for an empty cell before it looks here.
        for (int code = 0x21; code <= 0x7E; ++code) {
            std::uint64_t bits = 0;
            for (int row = 0; row < 8; ++row) bits = (bits << 8) | display::font8x8_row(static_cast<std::uint8_t>(code), row);
            t.emplace(bits, static_cast<char>(code));
        }
        return t;
    }();
    return table;
}

struct Glyph {
    char character = 0;      // 0: the cell is no glyph; ' ': all colour 0
    std::uint8_t colour = 0;
};

Glyph glyph_at(const display::Picture& picture, int row, int column) {
    std::uint64_t bits = 0;
    std::uint8_t colour = 0;
    for (int y = 0; y < 8; ++y) {
        const std::uint8_t* pixels = picture.row(row * 8 + y) + column * 8;
        for (int x = 0; x < 8; ++x) {
            // Shifting before the test gives a colour 0 pixel its 0 bit too, so the first pixel
            // read ends in bit 63, as the table's keys need.
            bits <<= 1;
            if (pixels[x] == 0) continue;
            if (colour != 0 && pixels[x] != colour) return {};  // two colours
            colour = pixels[x];
            bits |= 1;
        }
    }
    if (bits == 0) return {' ', 0};
    const auto found = glyphs().find(bits);
    return found == glyphs().end() ? Glyph{} : Glyph{found->second, colour};
}

}  // namespace

std::vector<TextRun> find_text_runs(const display::Picture& picture) {
    std::vector<TextRun> runs;
    for (int row = 0; row < text_rows; ++row) {
        TextRun run;
        int characters = 0;
        bool alphanumeric = false;
        auto finish = [&] {
            while (!run.text.empty() && run.text.back() == ' ') run.text.pop_back(), run.colours.pop_back();
            // Spaces are not counted: "A 1" has two characters and passes, while "7" and "--" are
            // dropped.
            if (characters >= 2 && alphanumeric) runs.push_back(run);
            run = {};
            characters = 0;
            alphanumeric = false;
        };
        for (int column = 0; column < text_columns; ++column) {
            const Glyph g = glyph_at(picture, row, column);
            // Blanks before a run are skipped, but blanks inside one do not end it: two words far
            // apart on a row stay one run.
            if (g.character == 0 || (g.character == ' ' && run.text.empty())) {
                finish();
                continue;
            }
            if (run.text.empty()) run.row = row, run.column = column;
            run.text += g.character;
            run.colours.push_back(g.colour);
            if (g.character != ' ') ++characters;
            alphanumeric = alphanumeric || std::isalnum(static_cast<unsigned char>(g.character));
        }
        // A run that reaches the last column has no cell after it to end it.
        finish();
    }
    return runs;
}

display::StillPicture without_text(const display::Picture& picture, const std::vector<TextRun>& runs) {
    display::StillPicture still(picture);
    for (const TextRun& run : runs)
        for (int y = run.row * 8; y < run.row * 8 + 8; ++y)
            std::fill_n(&still.pixel(run.column * 8, y), run.text.size() * 8, std::uint8_t{0});
    return still;
}

void put_text(const std::vector<TextRun>& runs, const display::Picture& picture, const CellLayout& l,
              std::vector<ScreenCell>& cells) {
    const std::uint32_t background = display::rgb_value(picture.palette()[0]);
    for (const TextRun& run : runs) {
        const int length = static_cast<int>(run.text.size());
        // The run's middle pixel, scaled to dots, then to cells: column 10 and length 20 give
        // pixel 160; with 160 dots across and 2 to a cell that is cell 40, so the text starts at
        // 30.
        const int centre_x = (run.column * 8 + length * 4) * l.dots_wide / screen_width / l.dots_x;
        const int row = std::min(l.rows - 1, (run.row * 8 + 4) * l.dots_high / screen_height / l.dots_y);
        // Text wider than the layout starts at column 0, and the loop below cuts off its end.
        const int first = std::clamp(centre_x - length / 2, 0, std::max(0, l.columns - length));
        for (int i = 0; i < length && first + i < l.columns; ++i) {
            ScreenCell& cell = cells[static_cast<std::size_t>(row * l.columns + first + i)];
            cell = {static_cast<char32_t>(run.text[static_cast<std::size_t>(i)]),
                    display::rgb_value(picture.palette()[run.colours[static_cast<std::size_t>(i)]]), background};
        }
    }
}

}  // namespace outputs
