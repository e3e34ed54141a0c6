/*
 * Turns each picture into terminal bytes by way of dots and cells, which the derived class's draw
 * fills. place() comes first, since it sizes both.
 */
#include "outputs/terminal/cell_drawing.hpp"

#include "outputs/terminal/text_cells.hpp"

namespace outputs {

void CellDrawing::place(const TerminalSize& size) {
    layout_ = lay_out_cells(size, dots_x_, dots_y_);
    dots_.place(layout_);
    cells_.assign(static_cast<std::size_t>(layout_.columns) * static_cast<std::size_t>(layout_.rows), ScreenCell{});
    // A moved layout may have as many cells as before, which update() alone would not notice.
    screen_.forget();
}

std::string CellDrawing::picture(const display::Picture& picture) {
    if (layout_.exact) {
        dots_.sample(picture);
        draw(dots_, cells_);
    } else {
        const std::vector<TextRun> runs = find_text_runs(picture);
        const display::StillPicture rest = without_text(picture, runs);
        dots_.sample(rest.view());
        draw(dots_, cells_);
        // Comes last, as draw fills every cell.
        put_text(runs, picture, layout_, cells_);
    }
    return screen_.update(layout_, cells_);
}

std::string CellDrawing::forget() {
    screen_.forget();
    return {};
}

}  // namespace outputs
