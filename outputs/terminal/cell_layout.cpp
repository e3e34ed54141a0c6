#include "outputs/terminal/cell_layout.hpp"

#include <algorithm>

#include "outputs/fit.hpp"

namespace outputs {

using display::screen_height;
using display::screen_width;

CellLayout lay_out_cells(const TerminalSize& told_size, int dots_x, int dots_y) {
    CellLayout l;
    l.dots_x = dots_x;
    l.dots_y = dots_y;
    const TerminalSize size = bounded(told_size);
    const int columns = size.columns, rows = size.rows;
    // 4:3 on the glass: the largest area of the cells' pixels, then the dots it holds. The glass
    // looked at is the terminal's up to what the largest picture's dots cover: in a larger
    // terminal the picture is that one, centred.
    const bool told = size.cell_width > 0;
    const int cell_w = told ? size.cell_width : 8, cell_h = told ? size.cell_height : 16;
    const auto glass = [](int cells, int cell, int dots, int most_dots) {
        return static_cast<int>(std::min(static_cast<long long>(cells) * cell, static_cast<long long>(most_dots / dots) * cell));
    };
    const Area fit = fit_4_3(glass(columns, cell_w, dots_x, most_cell_dots_wide), glass(rows, cell_h, dots_y, most_cell_dots_high));
    if (columns * dots_x >= screen_width && rows * dots_y >= screen_height) {
        l.dots_wide = std::clamp(fit.width * dots_x / cell_w, screen_width, columns * dots_x);
        l.dots_high = std::clamp(fit.height * dots_y / cell_h, screen_height, rows * dots_y);
    } else {
        l.dots_wide = std::clamp(fit.width * dots_x / cell_w, 1, columns * dots_x);
        l.dots_high = std::clamp(fit.height * dots_y / cell_h, 1, rows * dots_y);
        l.exact = false;
    }
    l.columns = (l.dots_wide + dots_x - 1) / dots_x;
    l.rows = (l.dots_high + dots_y - 1) / dots_y;
    l.left = (columns - l.columns) / 2 + 1;
    l.top = (rows - l.rows) / 2 + 1;
    return l;
}

}  // namespace outputs
