#pragma once
// A drawing made of character cells, on which the half blocks and braille are built: laid out by
// lay_out_cells, the picture enlarged by the window's rule where the terminal holds more dots than
// pixels, the message line as text where it is drawn smaller than the screen, and only the
// changed cells sent.
#include <optional>
#include <vector>

#include "outputs/terminal/cell_screen.hpp"
#include "outputs/terminal/dots.hpp"
#include "outputs/terminal/drawing.hpp"

namespace outputs {

class CellDrawing : public Drawing {
public:
    CellDrawing(ColourDepth depth, int dots_x, int dots_y) : screen_(depth), dots_x_(dots_x), dots_y_(dots_y) {}
    void place(const TerminalSize& size) override;
    std::string picture(const display::Picture& picture) override;
    std::string forget() override;
    const CellLayout& layout() const { return layout_; }

protected:
    // Fills every cell of `cells` (layout().columns by layout().rows) from the dots.
    virtual void draw(const display::Picture& picture, const DotSampler& dots, std::vector<ScreenCell>& cells) const = 0;

private:
    CellScreen screen_;
    int dots_x_, dots_y_;
    CellLayout layout_;
    std::optional<PixelMap> enlarged_;  // where the picture is enlarged: the dots' screen pixels
    std::vector<ScreenCell> cells_;
};

}  // namespace outputs
