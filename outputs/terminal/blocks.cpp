#include "outputs/terminal/blocks.hpp"

#include <algorithm>
#include <array>

namespace outputs {

using display::screen_height;
using display::screen_width;


bool layout_blocks(int cols, int rows, BlockLayout& out) {
    for (int f = 1; f <= 20; ++f) {
        BlockLayout l;
        l.factor = f;
        l.columns = (screen_width + f - 1) / f;
        // At full size each screen row is half a cell; scaled down, the picture keeps 4:3 with
        // cells about twice as tall as wide.
        l.half_rows = f == 1 ? screen_height : std::min(screen_height, (240 + f - 1) / f);
        l.rows = (l.half_rows + 1) / 2;
        if (l.columns > cols || l.rows > rows) continue;
        if (l.columns < 16 || l.rows < 6) return false;
        l.left = (cols - l.columns) / 2 + 1;
        l.top = (rows - l.rows) / 2 + 1;
        out = l;
        return true;
    }
    return false;
}

int nearest_xterm_256(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    auto nearest_level = [](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
        return best;
    };
    auto distance = [&](int r2, int g2, int b2) { return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2); };
    const int ri = nearest_level(r), gi = nearest_level(g), bi = nearest_level(b);
    int best = 16 + 36 * ri + 6 * gi + bi;
    int best_distance = distance(levels[ri], levels[gi], levels[bi]);
    for (int k = 0; k < 24; ++k) {
        const int v = 8 + 10 * k;
        if (distance(v, v, v) < best_distance) best_distance = distance(v, v, v), best = 232 + k;
    }
    return best;
}

std::string BlockRenderer::render(const display::Picture& frame) {
    const BlockLayout& l = layout_;
    std::array<std::uint32_t, 256> rgb{};
    std::array<int, 256> brightness{};
    for (int i = 0; i < 256; ++i) {
        const display::Rgb8 c = frame.palette()[static_cast<std::size_t>(i)];
        const std::uint32_t r = c.r, g = c.g, b = c.b;
        rgb[static_cast<std::size_t>(i)] = (r << 16) | (g << 8) | b;
        brightness[static_cast<std::size_t>(i)] = static_cast<int>(299 * r + 587 * g + 114 * b);
    }
    // The colour of a half cell: the brightest pixel of its area, so that a star stays a star.
    auto half_cell = [&](int column, int half_row) {
        const int x0 = column * l.factor, x1 = std::min(x0 + l.factor, screen_width);
        const int y0 = half_row * screen_height / l.half_rows;
        const int y1 = std::max(y0 + 1, (half_row + 1) * screen_height / l.half_rows);
        int best = frame.index(x0, y0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const int v = frame.index(x, y);
                if (brightness[static_cast<std::size_t>(v)] > brightness[static_cast<std::size_t>(best)]) best = v;
            }
        return rgb[static_cast<std::size_t>(best)];
    };

    const bool first = shown_.empty();
    if (first) shown_.assign(static_cast<std::size_t>(l.columns * l.rows), ~std::uint64_t{0});
    std::string out;
    std::uint32_t current_fg = 0xFFFFFFFFu, current_bg = 0xFFFFFFFFu;
    int cursor_row = -1, cursor_col = -1;  // where the terminal's cursor stands, if known
    auto colour = [&](bool foreground, std::uint32_t c) {
        const std::uint8_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if (depth_ == ColourDepth::TrueColour) {
            return std::string(foreground ? "38;2;" : "48;2;") + std::to_string(r) + ";" + std::to_string(g) + ";" +
                   std::to_string(b);
        }
        return std::string(foreground ? "38;5;" : "48;5;") + std::to_string(nearest_xterm_256(r, g, b));
    };
    for (int row = 0; row < l.rows; ++row) {
        for (int col = 0; col < l.columns; ++col) {
            const std::uint32_t top = half_cell(col, 2 * row);
            const std::uint32_t bottom = 2 * row + 1 < l.half_rows ? half_cell(col, 2 * row + 1) : 0;
            const std::uint64_t packed = (std::uint64_t{top} << 32) | bottom;
            auto& shown = shown_[static_cast<std::size_t>(row * l.columns + col)];
            if (!first && shown == packed) continue;
            shown = packed;
            const int term_row = l.top + row, term_col = l.left + col;
            if (term_row != cursor_row || term_col != cursor_col) {
                out += "\x1b[" + std::to_string(term_row) + ";" + std::to_string(term_col) + "H";
            }
            std::string sgr;
            if (top != current_fg) sgr += colour(true, top), current_fg = top;
            if (bottom != current_bg) {
                if (!sgr.empty()) sgr += ';';
                sgr += colour(false, bottom), current_bg = bottom;
            }
            if (!sgr.empty()) out += "\x1b[" + sgr + "m";
            out += "\xe2\x96\x80";  // U+2580 upper half block
            cursor_row = term_row;
            cursor_col = term_col + 1;
        }
    }
    return out;
}

}  // namespace outputs
