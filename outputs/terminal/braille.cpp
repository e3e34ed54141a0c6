#include "outputs/terminal/braille.hpp"

#include <array>

namespace outputs {
namespace {

// The bit of each dot in a braille pattern, by row and column of the cell.
constexpr int dot_bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

}  // namespace

void Braille::draw(const display::Picture& picture, const DotSampler& dots, std::vector<ScreenCell>& cells) const {
    const CellLayout& l = layout();
    const std::array<std::uint32_t, 256> rgb = rgb_palette(picture);
    const std::uint32_t black = rgb[0];
    for (int row = 0; row < l.rows; ++row)
        for (int col = 0; col < l.columns; ++col) {
            int bits = 0;
            std::array<std::uint8_t, 8> lit{};  // the colours of the lit dots
            int count = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 2; ++x) {
                    const int dx = 2 * col + x, dy = 4 * row + y;
                    if (dx >= l.dots_wide || dy >= l.dots_high) continue;
                    const std::uint8_t index = dots.index(dx, dy);
                    if (rgb[index] == black) continue;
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
            cells[static_cast<std::size_t>(row * l.columns + col)] = {bits ? static_cast<char32_t>(0x2800 + bits) : U' ',
                                                                      bits ? rgb[colour] : black, black};
        }
}

}  // namespace outputs
