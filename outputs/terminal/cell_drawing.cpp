#include "outputs/terminal/cell_drawing.hpp"

#include "outputs/terminal/text_cells.hpp"

namespace outputs {

void CellDrawing::place(const TerminalSize& size) {
    layout_ = lay_out_cells(size, dots_x_, dots_y_);
    enlarged_.reset();
    if (layout_.exact && (layout_.dots_wide != display::screen_width || layout_.dots_high != display::screen_height))
        enlarged_.emplace(layout_.dots_wide, layout_.dots_high);
    cells_.assign(static_cast<std::size_t>(layout_.columns * layout_.rows), ScreenCell{});
    screen_.forget();
}

std::string CellDrawing::picture(const display::Picture& picture) {
    if (layout_.exact) {
        draw(picture, DotSampler(picture, layout_, enlarged_ ? &*enlarged_ : nullptr), cells_);
    } else {
        const std::vector<TextRun> runs = find_text_runs(picture);
        const display::StillPicture rest = without_text(picture, runs);
        draw(rest.view(), DotSampler(rest.view(), layout_), cells_);
        put_text(runs, picture, layout_, cells_);
    }
    return screen_.update(layout_, cells_);
}

std::string CellDrawing::forget() {
    screen_.forget();
    return {};
}

}  // namespace outputs
