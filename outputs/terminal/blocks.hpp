#pragma once
// The advert drawn with half blocks: each character cell an upper half block, its foreground the
// upper dot and its background the lower one, so two dots a cell, each in its own colour.
#include "outputs/terminal/cell_drawing.hpp"

namespace outputs {

inline ScreenCell half_block_cell(const Dots& dots, int column, int row) {
    const std::uint32_t top = dots.rgb(dots.index(column, 2 * row));
    const std::uint32_t bottom = 2 * row + 1 < dots.high() ? dots.rgb(dots.index(column, 2 * row + 1)) : dots.rgb(0);
    return {U'\u2580', top, bottom};  // upper half block
}

using HalfBlocks = CellsOf<1, 2, half_block_cell>;

}  // namespace outputs
