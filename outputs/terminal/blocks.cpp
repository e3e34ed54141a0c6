/*
 * Packs dot rows 2r and 2r+1 into cell row r, and instantiates the cell drawing with that mapping.
 */
#include "outputs/terminal/blocks.hpp"

namespace outputs {

// An odd height leaves the last lower dot missing: of 25 dot rows, cell row 12 pairs row 24 with
// colour 0.
ScreenCell half_block_cell(const Dots& dots, int column, int row) {
    const std::uint32_t top = dots.rgb(dots.index(column, 2 * row));
    const std::uint32_t bottom = 2 * row + 1 < dots.high() ? dots.rgb(dots.index(column, 2 * row + 1)) : dots.rgb(0);
    return {U'\u2580', top, bottom};  // upper half block
}

// 1 and 2 must match the dots indexed per cell above.
template class CellsOf<1, 2, half_block_cell>;

}  // namespace outputs
