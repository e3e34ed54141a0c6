#pragma once
// Where the picture goes in the terminal's character cells: the grid of dots the character
// drawings (half blocks and braille) fill, and the cells it takes.
#include "outputs/terminal/drawing.hpp"

namespace outputs {

// The picture in a grid of dots, `dots_x` by `dots_y` to a cell.
struct CellLayout {
    int dots_x = 1, dots_y = 2;            // dots in a cell, across and down
    int dots_wide = 320, dots_high = 200;  // the picture's size in dots
    int columns = 320, rows = 100;         // cells it takes
    int left = 1, top = 1;                 // its first cell, 1-based, centred in the terminal
    bool exact = true;                     // every screen pixel one dot or more
    friend bool operator==(const CellLayout&, const CellLayout&) = default;
};

// The most dots a cell drawing's picture has: six to a screen pixel each way at 4:3, which no
// eye needs more of. A terminal that holds more shows this picture centred, and nothing is made
// for the cells around it.
inline constexpr int most_cell_dots_wide = 1920, most_cell_dots_high = 1440;

// Where the terminal holds 320x200 dots, every screen pixel is one dot or more: the largest area
// that shows the picture at 4:3 on the terminal's cells (twice as tall as wide when it does not
// say), as near to 4:3 as it can be without fewer dots than pixels either way, the screen enlarged
// to it by the window's rule. Smaller terminals get the largest 4:3 area, the picture made smaller.
CellLayout lay_out_cells(const TerminalSize& size, int dots_x, int dots_y);

}  // namespace outputs
