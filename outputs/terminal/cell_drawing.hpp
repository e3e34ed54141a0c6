#pragma once
// A drawing made of character cells, on which the half blocks and braille are built: laid out by
// lay_out_cells, the picture enlarged by the window's rule where the terminal holds more dots than
// pixels, the message line as text where it is drawn smaller than the screen, and only the
// changed cells sent.
#include <vector>

#include "outputs/terminal/cell_layout.hpp"
#include "outputs/terminal/cell_screen.hpp"
#include "outputs/terminal/colours.hpp"
#include "outputs/terminal/dots.hpp"
#include "outputs/terminal/drawing.hpp"

namespace outputs {

class CellDrawing : public Drawing {
public:
    void place(const TerminalSize& size) override;
    std::string picture(const display::Picture& picture) override;
    std::string forget() override;
    const CellLayout& layout() const { return layout_; }

protected:
    CellDrawing(ColourDepth depth, int dots_x, int dots_y) : screen_(depth), dots_x_(dots_x), dots_y_(dots_y) {}

private:
    // Fills every cell of `cells` (layout().columns by layout().rows) from the dots.
    virtual void draw(const Dots& dots, std::vector<ScreenCell>& cells) const = 0;

    CellScreen screen_;
    int dots_x_, dots_y_;
    CellLayout layout_;
    Dots dots_;
    std::vector<ScreenCell> cells_;
};

// Makes the cell at `column`, `row` of the layout from its dots.
using MakeCell = ScreenCell (*)(const Dots& dots, int column, int row);

// One way of drawing in cells: `dots_x` by `dots_y` dots a cell, each cell made by `make_cell`.
// Each way's header defines its `make_cell`, so that it is inlined into the loop.
template <int dots_x, int dots_y, MakeCell make_cell>
class CellsOf final : public CellDrawing {
public:
    explicit CellsOf(ColourDepth depth) : CellDrawing(depth, dots_x, dots_y) {}

private:
    void draw(const Dots& dots, std::vector<ScreenCell>& cells) const override {
        const CellLayout& l = layout();
        for (int row = 0; row < l.rows; ++row)
            for (int column = 0; column < l.columns; ++column)
                cells[static_cast<std::size_t>(row * l.columns + column)] = make_cell(dots, column, row);
    }
};

}  // namespace outputs
