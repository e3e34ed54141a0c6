#pragma once
// The advert drawn with half blocks: each character cell an upper half block, its foreground the
// upper dot and its background the lower one, so two dots a cell, each in its own colour.
#include "outputs/terminal/cell_drawing.hpp"

namespace outputs {

ScreenCell half_block_cell(const Dots& dots, int column, int row);
extern template class CellsOf<1, 2, half_block_cell>;
using HalfBlocks = CellsOf<1, 2, half_block_cell>;

}  // namespace outputs
