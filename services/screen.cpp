// Screen: the video BIOS and the runtime's graphics statements, over the display model.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "machine/machine.hpp"
#include "services/display/display.hpp"
#include "services/display/font8x8.hpp"
#include "services/failure.hpp"
#include "services/services.hpp"

namespace services {
namespace {

using display::Cell;
using display::Display;
using display::screen_height;
using display::screen_width;
using display::text_rows;

Display& model() { return display::current(); }

bool graphics() { return model().mode == display::Mode::Graphics320x200; }

// Coordinates pass as 32-bit integers of which the video code keeps the low 16 bits, signed.
int coordinate(Number v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(to_int(v) & 0xFFFF)); }

// A line is traced from the end point with the smaller x. Pixel i (0 to major) lies i pixels
// along the major axis and floor(i x minor / major + 3/4) along the minor one, toward the other
// end point. Clipping keeps exactly the pixels of the whole line that lie on the screen.
void draw_line(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long dx = x2 - x1;  // never negative
    const long dy = std::labs(static_cast<long>(y2) - y1);
    const int step_y = y2 < y1 ? -1 : 1;
    const bool x_major = dx >= dy;
    const long major = x_major ? dx : dy;
    const long minor = x_major ? dy : dx;

    // The major coordinate moves by one a pixel: keep the i whose major coordinate is on screen.
    long first = 0, last = major;
    if (x_major) {
        first = std::max(first, 0L - x1);
        last = std::min(last, static_cast<long>(screen_width - 1) - x1);
    } else if (step_y > 0) {
        first = std::max(first, 0L - y1);
        last = std::min(last, static_cast<long>(screen_height - 1) - y1);
    } else {
        first = std::max(first, static_cast<long>(y1) - (screen_height - 1));
        last = std::min(last, static_cast<long>(y1));
    }
    if (first > last) return;
    // floor(i x minor / major + 3/4) = floor((4 i minor + 3 major) / (4 major)), kept exactly as a
    // quotient and remainder that step along with i, as Bresenham's error term does.
    const long denominator = 4 * std::max(major, 1L);
    const long numerator = 4 * first * minor + 3 * major;
    long along_minor = numerator / denominator;
    long remainder = numerator % denominator;
    std::uint8_t* const pixels = model().frame.pixels.data();
    for (long i = first; i <= last; ++i) {
        const long x = x_major ? x1 + i : x1 + along_minor;
        const long y = x_major ? y1 + step_y * along_minor : y1 + step_y * i;
        if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) pixels[y * screen_width + x] = colour;
        remainder += 4 * minor;
        if (remainder >= denominator) {
            remainder -= denominator;
            ++along_minor;
        }
    }
}

void fill_box(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), screen_width - 1);
    const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), screen_height - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) model().pixel(x, y) = colour;
}

// The runtime switches the 320x200 mode to 40 columns of text; the text screen it returns to
// keeps them until the program asks for 80.
void clear_screen() {
    Display& d = model();
    d.text.cursor_row = 1;
    d.text.cursor_column = 1;
    d.wrap_pending = false;
    if (graphics()) {
        d.frame.pixels.fill(0);
    } else {
        const Cell blank{' ', static_cast<std::uint8_t>(d.foreground), static_cast<std::uint8_t>(d.background)};
        d.text.cells.fill(blank);
        machine::show_text_screen();
    }
}

// Moves the cursor to column 1 of the next row; past row 25 the screen scrolls up one row.
void new_line() {
    Display& d = model();
    d.text.cursor_column = 1;
    d.wrap_pending = false;
    if (d.text.cursor_row < text_rows) {
        ++d.text.cursor_row;
        return;
    }
    if (graphics()) {
        std::memmove(d.frame.pixels.data(), d.frame.pixels.data() + 8 * screen_width, (screen_height - 8) * screen_width);
        std::fill(d.frame.pixels.end() - 8 * screen_width, d.frame.pixels.end(), std::uint8_t{0});
    } else {
        auto& cells = d.text.cells;
        std::copy(cells.begin() + display::max_text_columns, cells.end(), cells.begin());
        const Cell blank{' ', static_cast<std::uint8_t>(d.foreground), static_cast<std::uint8_t>(d.background)};
        std::fill(cells.end() - display::max_text_columns, cells.end(), blank);
    }
}

// One character at the cursor. In the graphics mode the BIOS writes the whole 8x8 cell: the
// glyph's pixels in the text colour, the others in index 0.
void put_character(std::uint8_t ch) {
    Display& d = model();
    if (d.wrap_pending) new_line();
    if (graphics()) {
        const int left = 8 * (d.text.cursor_column - 1), top = 8 * (d.text.cursor_row - 1);
        const auto colour = static_cast<std::uint8_t>(d.foreground);
        for (int row = 0; row < 8; ++row) {
            const std::uint8_t bits = display::font8x8_row(ch, row);
            for (int col = 0; col < 8; ++col) {
                d.pixel(left + col, top + row) = (bits & (0x80 >> col)) ? colour : std::uint8_t{0};
            }
        }
    } else {
        d.text.cell(d.text.cursor_row, d.text.cursor_column) = {ch, static_cast<std::uint8_t>(d.foreground),
                                                               static_cast<std::uint8_t>(d.background)};
    }
    if (d.text.cursor_column < d.text.columns) {
        ++d.text.cursor_column;
    } else {
        d.wrap_pending = true;
    }
}

}  // namespace
}  // namespace services

namespace Screen {
using namespace services;

void clear() { clear_screen(); }

void set_mode(ScreenMode mode) {
    Display& d = model();
    switch (mode) {
        case ScreenMode::Graphics320x200:
            if (!machine::open_outputs()) fail(Site::SetModeNoGraphics);
            d.mode = display::Mode::Graphics320x200;
            d.text.columns = 40;
            d.frame.palette = display::vga_default_palette();
            d.foreground = 15;
            d.background = 0;
            break;
        case ScreenMode::Text:
            machine::close_outputs();
            d.mode = display::Mode::Text;  // keeps the 40 columns of the graphics mode, if it came from there
            d.foreground = 7;
            d.background = 0;
            break;
        default:
            fail(Site::SetModeUnknown);
    }
    clear_screen();
}

void set_text_size(int columns, int rows) {
    Display& d = model();
    const bool supported = rows == text_rows && (columns == 80 || columns == 40);
    if (!supported || (graphics() && columns != 40)) fail(Site::SetTextSizeUnsupported);
    if (columns == d.text.columns) return;
    d.text.columns = columns;
    clear_screen();
}

void draw(Number x1, Number y1, Number x2, Number y2, Number colour, Shape shape) {
    if (!graphics()) fail(Site::DrawInTextMode);
    const int ax = coordinate(x1), ay = coordinate(y1), bx = coordinate(x2), by = coordinate(y2);
    const auto c = static_cast<std::uint8_t>(to_int(colour) & 0xFF);
    switch (shape) {
        case Shape::Line:
            draw_line(ax, ay, bx, by, c);
            break;
        case Shape::Box:
            draw_line(ax, by, bx, by, c);
            draw_line(ax, ay, bx, ay, c);
            draw_line(bx, ay, bx, by, c);
            draw_line(ax, ay, ax, by, c);
            break;
        case Shape::FilledBox:
            fill_box(ax, ay, bx, by, c);
            break;
        default:
            fail(Site::DrawUnknownShape);
    }
}

void set_colour(Number foreground) {
    const int fg = to_int(foreground);
    if (fg < 0 || fg > (graphics() ? 255 : 31)) fail(Site::SetColourForeground);
    model().foreground = fg;
}

void set_colour(Number foreground, Number background) {
    if (graphics()) fail(Site::SetColourBackground);
    const int fg = to_int(foreground), bg = to_int(background);
    if (fg < 0 || fg > 31) fail(Site::SetColourForeground);
    if (bg < 0 || bg > 15) fail(Site::SetColourBackground);
    model().foreground = fg;
    model().background = bg;
}

void move_cursor(Number row, Number column) {
    Display& d = model();
    const int r = to_int(row), c = to_int(column);
    if (r < 1 || r > text_rows) fail(Site::MoveCursorRow);
    if (c < 1 || c > d.text.columns) fail(Site::MoveCursorColumn);
    d.text.cursor_row = r;
    d.text.cursor_column = c;
    d.wrap_pending = false;
}

void print(const std::string& text, bool line_end) {
    Display& d = model();
    // A text that does not fit in the rest of the row starts on the next one.
    const int room = d.wrap_pending ? 0 : d.text.columns - d.text.cursor_column + 1;
    if (!text.empty() && static_cast<int>(text.size()) > room && (d.text.cursor_column > 1 || d.wrap_pending)) new_line();
    for (char ch : text) put_character(static_cast<std::uint8_t>(ch));
    if (line_end) new_line();
}

}  // namespace Screen
