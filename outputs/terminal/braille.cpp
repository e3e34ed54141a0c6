#include "outputs/terminal/braille.hpp"

#include <array>

namespace outputs {
namespace {

// The bit of each dot in a braille pattern, by row and column of the cell.
constexpr int dot_bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

}  // namespace

ScreenCell braille_cell(const Dots& dots, int column, int row) {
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
            bits |= dot_bit[y][x];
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

template class CellsOf<2, 4, braille_cell>;

}  // namespace outputs
