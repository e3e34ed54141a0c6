/*
 * Fits the 320x200 screen into a terminal's character cells and writes changed cells as escape
 * sequences. lay_out_cells settles the grid of dots, and DotSampler reads one palette index for
 * each dot of it. CellScreen::update compares new cells with those it last wrote, taking its
 * colour codes from colour(), which turns to nearest_xterm_256 below true colour. What was written
 * is remembered between updates, so the bytes returned must reach the terminal whole and in order.
 */
#include "outputs/terminal/cells.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "outputs/fit.hpp"
#include "display/cp437.hpp"

namespace outputs {

using display::screen_height;
using display::screen_width;

CellLayout lay_out_cells(const TerminalSize& size, int dots_x, int dots_y) {
    CellLayout l;
    l.dots_x = dots_x;
    l.dots_y = dots_y;
    const int columns = std::max(1, size.columns), rows = std::max(1, size.rows);
    if (columns * dots_x >= screen_width && rows * dots_y >= screen_height) {
        l.dots_wide = screen_width;
        l.dots_high = screen_height;
    } else {
        // 4:3 on the glass: the largest area of the cells' pixels, then the dots it holds.
        const bool told = size.cell_width > 0 && size.cell_height > 0;
        const int cell_w = told ? size.cell_width : 8, cell_h = told ? size.cell_height : 16;
        // With half blocks (1 by 2 dots) in 80x24 cells of 8x16 pixels, the glass is 640x384 and
        // the 4:3 area 512x384. That gives 64 by 48 dots, so 64 columns by 24 rows starting at
        // column 9, row 1.
        const Area fit = fit_4_3(columns * cell_w, rows * cell_h);
        // At least one dot each way, since DotSampler::index divides by these sizes and a tiny
        // area can round down to none.
        l.dots_wide = std::clamp(fit.width * dots_x / cell_w, 1, columns * dots_x);
        l.dots_high = std::clamp(fit.height * dots_y / cell_h, 1, rows * dots_y);
        l.exact = false;
    }
    // Rounded up, so that a last cell only partly filled still counts: 63 dots at two to a cell
    // take 32 columns.
    l.columns = (l.dots_wide + dots_x - 1) / dots_x;
    l.rows = (l.dots_high + dots_y - 1) / dots_y;
    l.left = (columns - l.columns) / 2 + 1;
    l.top = (rows - l.rows) / 2 + 1;
    return l;
}

// Weighs the palette once, in whole numbers up to 255000 for white, so that index() compares
// pixels by table lookup alone.
DotSampler::DotSampler(const display::Picture& picture, const CellLayout& layout) : picture_(picture), layout_(layout) {
    for (std::size_t i = 0; i < 256; ++i) {
        const display::Rgb8 c = picture.palette()[i];
        brightness_[i] = 299 * c.r + 587 * c.g + 114 * c.b;
    }
}

// A dot covering several pixels takes the brightest one's index, the first on a tie, so a thin
// bright line on a dark ground survives and no colour is blended. At 160 dots wide, dot 1 covers
// pixels 2 and 3.
std::uint8_t DotSampler::index(int dot_x, int dot_y) const {
    const CellLayout& l = layout_;
    if (l.exact) return picture_.row(dot_y)[dot_x];  // one dot a pixel
    // The max keeps one pixel in the range where there are more dots than pixels and both ends
    // round to the same one.
    const int x0 = dot_x * screen_width / l.dots_wide, x1 = std::max(x0 + 1, (dot_x + 1) * screen_width / l.dots_wide);
    const int y0 = dot_y * screen_height / l.dots_high, y1 = std::max(y0 + 1, (dot_y + 1) * screen_height / l.dots_high);
    std::uint8_t best = picture_.index(x0, y0);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = picture_.row(y);
        for (int x = x0; x < x1; ++x)
            if (brightness_[row[x]] > brightness_[best]) best = row[x];
    }
    return best;
}

std::uint32_t rgb_of(display::Rgb8 c) { return display::rgb_value(c); }

namespace {

struct Lab {
    double l, a, b;
};

// sRGB to Oklab (Björn Ottosson's published matrices).
Lab oklab(int r8, int g8, int b8) {
    auto linear = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double r = linear(r8), g = linear(g8), b = linear(b8);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    // White gives l = 1 with a and b at 0. Greys lie close to that axis, so their chroma is almost
    // nothing.
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// The colours 16 to 255 of xterm's table in Oklab (0 to 15 are the user's theme: not to be relied on).
const std::array<Lab, 240>& xterm_colours() {
    // Built on the first call and kept, as the powers and cube roots are too slow to repeat for
    // each lookup.
    static const std::array<Lab, 240> table = [] {
        static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
        std::array<Lab, 240> t{};
        // Red is the slowest digit in base 6: entry 180 is (255, 0, 0), xterm's colour 196.
        for (int i = 0; i < 216; ++i) t[static_cast<std::size_t>(i)] = oklab(levels[i / 36], levels[i / 6 % 6], levels[i % 6]);
        for (int k = 0; k < 24; ++k) t[static_cast<std::size_t>(216 + k)] = oklab(8 + 10 * k, 8 + 10 * k, 8 + 10 * k);
        return t;
    }();
    return table;
}

}  // namespace

int nearest_xterm_256(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const Lab c = oklab(r, g, b);
    const double chroma = std::hypot(c.a, c.b);
    const auto& table = xterm_colours();
    int best = 0;
    double best_distance = 1e9;
    for (int i = 0; i < 240; ++i) {
        const Lab& t = table[static_cast<std::size_t>(i)];
        // Lightness, chroma and hue apart, the hue counting twice: a step round the colour wheel
        // is what tells the logo's colour runs apart, and the cube has few colours to spare.
        const double dl = c.l - t.l, dc = chroma - std::hypot(t.a, t.b);
        const double dab = (c.a - t.a) * (c.a - t.a) + (c.b - t.b) * (c.b - t.b);
        // What the chroma difference leaves of the squared a, b distance is the hue's share.
        // Rounding can take it just below zero, hence the max. The factor 4 on a square doubles
        // the distance itself.
        const double dh = std::max(0.0, dab - dc * dc);
        const double d = dl * dl + dc * dc + 4 * dh;
        if (d < best_distance) best_distance = d, best = i;
    }
    return 16 + best;
}

std::string CellScreen::colour(bool foreground, std::uint32_t c) {
    const std::uint8_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    if (depth_ == ColourDepth::TrueColour) {
        return std::string(foreground ? "38;2;" : "48;2;") + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b);
    }
    // Remembered by colour for both foreground and background, since each new one costs a search
    // of 240 entries.
    auto [at, fresh] = nearest_.try_emplace(c, 0);
    if (fresh) at->second = nearest_xterm_256(r, g, b);
    return std::string(foreground ? "38;5;" : "48;5;") + std::to_string(at->second);
}

std::string CellScreen::update(const CellLayout& l, const std::vector<Cell>& cells) {
    // A flag is needed because a blank new cell would equal the default ones just assigned and
    // never be sent.
    const bool first = shown_.size() != cells.size();
    if (first) shown_.assign(cells.size(), Cell{});
    std::string out;
    // No 24-bit colour has this value, so the first cell written sets both colours, whatever the
    // terminal's pen was left at.
    std::uint32_t current_fg = ~0u, current_bg = ~0u;
    int cursor_row = -1, cursor_col = -1;  // where the terminal's cursor stands, if known
    for (int row = 0; row < l.rows; ++row) {
        for (int col = 0; col < l.columns; ++col) {
            const std::size_t at = static_cast<std::size_t>(row * l.columns + col);
            const Cell& cell = cells[at];
            if (!first && shown_[at] == cell) continue;
            shown_[at] = cell;
            const int term_row = l.top + row, term_col = l.left + col;
            if (term_row != cursor_row || term_col != cursor_col) {
                out += "\x1b[" + std::to_string(term_row) + ";" + std::to_string(term_col) + "H";
            }
            // Only the parts that differ from the pen are set, joined into one sequence; a
            // neighbour in the same colours adds just its character.
            std::string sgr;
            if (cell.foreground != current_fg) sgr += colour(true, cell.foreground), current_fg = cell.foreground;
            if (cell.background != current_bg) {
                if (!sgr.empty()) sgr += ';';
                sgr += colour(false, cell.background);
                current_bg = cell.background;
            }
            if (!sgr.empty()) out += "\x1b[" + sgr + "m";
            display::append_utf8(out, cell.character);
            cursor_row = term_row;
            // Writing moves the cursor one cell right, so the next changed cell in a run needs no
            // move. After a row's last cell the next one is on another row, which forces a move
            // and leaves nothing to the terminal's wrapping.
            cursor_col = term_col + 1;
        }
    }
    return out;
}

}  // namespace outputs
