#include "outputs/terminal/letterbox.hpp"

#include <algorithm>

namespace outputs {

std::string black_background(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::TrueColour: return "48;2;0;0;0";
        case ColourDepth::Palette256: return "48;5;16";
        default: return "40";
    }
}

std::string black_screen(ColourDepth depth, bool erases_in_background, const TerminalSize& told_size) {
    std::string out = "\x1b[0;" + black_background(depth) + "m\x1b[2J";
    if (!erases_in_background) {
        const TerminalSize size = bounded(told_size);
        const int columns = std::min(size.columns, most_blank_columns), rows = std::min(size.rows, most_blank_rows);
        out.reserve(out.size() + static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns + 10));
        // Row by row from its first column: a write into the last column of the last row waits
        // there to wrap, so nothing scrolls.
        for (int row = 1; row <= rows; ++row) {
            out += "\x1b[" + std::to_string(row) + "H";
            out.append(static_cast<std::size_t>(columns), ' ');
        }
    }
    return out + "\x1b[0m";
}

}  // namespace outputs
