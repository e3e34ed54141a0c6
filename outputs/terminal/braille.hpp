#pragma once
// The advert drawn with braille patterns (U+2800 to U+28FF): 2x4 dots a cell, so 160x50 cells
// hold every pixel of the screen. A cell has one colour on black: the colour most of its lit dots
// have, the brightest of them on a tie. A stroke of the logo covers most of the cells it passes
// through, so it keeps its colour; a star is a single dot, so it never recolours a stroke, yet it
// is always drawn (every lit dot is), and a cell with only a star takes the star's colour.
#include "outputs/terminal/cell_drawing.hpp"

namespace outputs {

ScreenCell braille_cell(const Dots& dots, int column, int row);
extern template class CellsOf<2, 4, braille_cell>;
using BrailleCells = CellsOf<2, 4, braille_cell>;

}  // namespace outputs
