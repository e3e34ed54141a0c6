#pragma once
// The advert drawn with braille patterns (U+2800 to U+28FF): 2x4 dots a cell, so 160x50 cells
// hold every pixel of the screen. A cell has one colour on black: the colour most of its lit dots
// have, the brightest of them on a tie. A stroke of the logo covers most of the cells it passes
// through, so it keeps its colour; a star is a single dot, so it never recolours a stroke, yet it
// is always drawn (every lit dot is), and a cell with only a star takes the star's colour.
#include <array>

#include "outputs/terminal/cell_drawing.hpp"

namespace outputs {

// The bit of each dot in a braille pattern, by row and column of the cell.
inline constexpr int braille_dot_bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

inline ScreenCell braille_cell(const Dots& dots, int column, int row) {
    const std::uint32_t black = dots.rgb(0);
    int bits = 0;
    std::array<std::uint8_t, 8> lit{};  // the colours of the lit dots
    int count = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) {
            const int dx = 2 * column + x, dy = 4 * row + y;
            if (dx >= dots.wide() || dy >= dots.high()) continue;
            const std::uint8_t index = dots.index(dx, dy);
            if (dots.rgb(index) == black) continue;
            bits |= braille_dot_bit[y][x];
            lit[static_cast<std::size_t>(count++)] = index;
        }
    std::uint8_t colour = 0;
    int best_votes = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t c = lit[static_cast<std::size_t>(i)];
        int votes = 0;
        for (int j = 0; j < count; ++j) votes += lit[static_cast<std::size_t>(j)] == c;
        if (votes > best_votes || (votes == best_votes && dots.brightness(c) > dots.brightness(colour))) best_votes = votes, colour = c;
    }
    // A cell with no dot lit is a space: the same on the glass, a third of the bytes.
    return {bits ? static_cast<char32_t>(0x2800 + bits) : U' ', bits ? dots.rgb(colour) : black, black};
}

using BrailleCells = CellsOf<2, 4, braille_cell>;

}  // namespace outputs
