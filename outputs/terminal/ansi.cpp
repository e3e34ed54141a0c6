/*
 * Lays half blocks out clear of the last column, or sends only a picture's text when it changes.
 */
#include "outputs/terminal/ansi.hpp"

#include "outputs/terminal/text_cells.hpp"

namespace outputs {

void AnsiBlocks::place(const TerminalSize& size) {
    cells_.place(size);
    const CellLayout& l = cells_.layout();
    // Left 1 with 80 columns ends at column 80, so the layout is redone for 79.
    if (l.left + l.columns - 1 < size.columns || size.columns < 2) return;
    TerminalSize narrower = size;
    --narrower.columns;
    cells_.place(narrower);
}

std::string PlainMessages::picture(const display::Picture& picture) {
    std::string text;
    for (const TextRun& run : find_text_runs(picture)) text += (text.empty() ? "" : " ") + run.text;
    // A textless picture keeps last_, so the same message after a gap stays unsent until forget().
    if (text.empty() || text == last_) return {};
    last_ = text;
    return text + "\r\n";
}

std::string PlainMessages::forget() {
    last_.clear();
    return {};
}

}  // namespace outputs
