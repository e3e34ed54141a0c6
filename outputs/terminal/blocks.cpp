#include "outputs/terminal/blocks.hpp"

namespace outputs {

void HalfBlocks::draw(const display::Picture& picture, const DotSampler& dots, std::vector<ScreenCell>& cells) const {
    const CellLayout& l = layout();
    const std::array<std::uint32_t, 256> rgb = rgb_palette(picture);
    const std::uint32_t black = rgb[0];
    for (int row = 0; row < l.rows; ++row)
        for (int col = 0; col < l.columns; ++col) {
            const std::uint32_t top = rgb[dots.index(col, 2 * row)];
            const std::uint32_t bottom = 2 * row + 1 < l.dots_high ? rgb[dots.index(col, 2 * row + 1)] : black;
            cells[static_cast<std::size_t>(row * l.columns + col)] = {U'\u2580', top, bottom};  // upper half block
        }
}

}  // namespace outputs
