// Screen: the video BIOS and the runtime's graphics statements, over the display model.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "machine/machine.hpp"
#include "display/display.hpp"
#include "display/font8x8.hpp"
#include "services/failure.hpp"
#include "services/services.hpp"

namespace services {
namespace {

using display::Cell;
using display::Display;
using display::screen_height;
using display::screen_width;
using display::text_rows;
using Screen::Shape;

Display& model() { return display::current(); }

bool graphics() { return model().mode == display::Mode::Graphics320x200; }

// Coordinates pass as 32-bit integers of which the video code keeps the low 16 bits, signed.
int coordinate(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }
int coordinate(Number v) { return coordinate(to_int(v)); }

// The drawing routines are written by hand rather than taken from a graphics library: the tracing
// rule below is the original's own, and a frame makes some 230 drawing calls (150 of them single
// star pixels), so each decides its clipping once and steps without a division per pixel.
using display::Pixels;

constexpr bool on_screen(int x, int y) {
    return static_cast<unsigned>(x) < unsigned{screen_width} && static_cast<unsigned>(y) < unsigned{screen_height};
}

constexpr int at(int x, int y) { return y * screen_width + x; }

// `count` (at least 1) bytes of one colour: in stores of eight, four, two or one, the last store
// overlapping the one before. The word mark's rows are 3 to 21 pixels; the compiler's memset for
// a length it cannot see is a string instruction that costs more than the whole row.
void fill_run(std::uint8_t* out, int count, std::uint8_t colour) {
    const auto store = [&](int from, auto pattern) { std::memcpy(out + from, &pattern, sizeof pattern); };
    if (count >= 8) {
        const std::uint64_t eight = colour * 0x0101010101010101u;
        for (int i = 0; i < count - 8; i += 8) store(i, eight);
        return store(count - 8, eight);
    }
    if (count >= 4) {
        const std::uint32_t four = colour * 0x01010101u;
        store(0, four);
        return store(count - 4, four);
    }
    if (count >= 2) {
        const auto two = static_cast<std::uint16_t>(colour * 0x0101u);
        store(0, two);
        return store(count - 2, two);
    }
    out[0] = colour;
}

// Columns `left` to `right` of row `y`.
[[gnu::noinline]] void draw_row(Pixels& pixels, int left, int right, int y, std::uint8_t colour) {
    if (y < 0 || y >= screen_height) return;
    left = std::max(left, 0);
    right = std::min(right, screen_width - 1);
    if (left > right) return;
    fill_run(pixels.data() + at(left, y), right - left + 1, colour);
}

// Rows `top` to `bottom` of column `x`.
[[gnu::noinline]] void draw_column(Pixels& pixels, int x, int top, int bottom, std::uint8_t colour) {
    if (x < 0 || x >= screen_width) return;
    top = std::max(top, 0);
    bottom = std::min(bottom, screen_height - 1);
    for (int y = top; y <= bottom; ++y) pixels[static_cast<std::size_t>(at(x, y))] = colour;
}

// Pixel i of a sloped line lies floor((4 i minor + 3 major) / (4 major)) along its minor axis
// (minor and major both at least 1). These give the range of i whose minor offset lies in
// [low, high], exactly: the offset is at least low when 4 i minor >= 4 major low - 3 major, and
// at most high when 4 i minor < 4 major (high + 1) - 3 major. Coordinates have 16 bits, so the
// products need more than 32.
std::int64_t first_reaching(std::int64_t low, std::int64_t minor, std::int64_t major) {
    if (low <= 0) return 0;
    return (4 * major * low - 3 * major + 4 * minor - 1) / (4 * minor);  // rounded up
}
std::int64_t last_within(std::int64_t high, std::int64_t minor, std::int64_t major) {
    if (high < 0) return -1;
    return (4 * major * (high + 1) - 3 * major - 1) / (4 * minor);  // the last i strictly below
}

// A sloped line from (x1, y1), x2 > x1 and y2 != y1, of which pixels `first` to `last` are set:
// all of them on the screen.
void trace(Pixels& pixels, int x1, int y1, int x2, int y2, std::int64_t first, std::int64_t last,
           std::uint8_t colour) {
    const int dx = x2 - x1, dy = std::abs(y2 - y1);
    const int row_step = y2 < y1 ? -screen_width : screen_width;
    const bool x_major = dx >= dy;
    const int major = x_major ? dx : dy, minor = x_major ? dy : dx;
    const int major_step = x_major ? 1 : row_step, minor_step = x_major ? row_step : 1;
    // The minor offset as a quotient and remainder of 4 i minor + 3 major over 4 major, stepping
    // along with i as Bresenham's error term does; remainder and denominator stay below 2^19. Only
    // a line cut at its start needs a division (in 64 bits), for its first pixel.
    const int denominator = 4 * major, increment = 4 * minor;
    int along_minor = 0, remainder = 3 * major;
    if (first > 0) {
        const std::int64_t numerator = 4 * first * minor + 3 * std::int64_t{major};
        along_minor = static_cast<int>(numerator / denominator);
        remainder = static_cast<int>(numerator % denominator);
    }
    int offset = at(x1, y1) + static_cast<int>(first) * major_step + along_minor * minor_step;
    std::uint8_t* const out = pixels.data();
    // The step is a branch: a branch-free one makes a longer chain from pixel to pixel, and the
    // word mark's lines, drawn every frame, step in patterns the processor learns.
    for (auto n = last - first; n >= 0; --n) {
        out[offset] = colour;
        offset += major_step;
        remainder += increment;
        if (remainder >= denominator) {
            remainder -= denominator;
            offset += minor_step;
        }
    }
}

// A sloped line from (x1, y1), x2 > x1, with an end point off the screen: the pixels of the
// whole line that lie on the screen, exactly.
[[gnu::noinline]] void clip_and_trace(Pixels& pixels, int x1, int y1, int x2, int y2, std::uint8_t colour) {
    const std::int64_t dx = x2 - x1, dy = std::abs(y2 - y1);
    const int step_y = y2 < y1 ? -1 : 1;
    const bool x_major = dx >= dy;
    const std::int64_t major = x_major ? dx : dy, minor = x_major ? dy : dx;
    // The offsets along each axis (toward the other end point) that are on the screen.
    using Range = std::pair<std::int64_t, std::int64_t>;
    const auto offsets_on_screen = [](int from, int step, int size) -> Range {
        return step > 0 ? Range{-from, size - 1 - from} : Range{from - (size - 1), from};
    };
    const Range x_range = offsets_on_screen(x1, 1, screen_width), y_range = offsets_on_screen(y1, step_y, screen_height);
    const Range major_range = x_major ? x_range : y_range, minor_range = x_major ? y_range : x_range;
    // The major offset is i itself; the minor one never falls as i grows, so the pixels on the
    // screen are one run of i.
    const std::int64_t first =
        std::max({std::int64_t{0}, major_range.first, first_reaching(minor_range.first, minor, major)});
    const std::int64_t last = std::min({major, major_range.second, last_within(minor_range.second, minor, major)});
    if (first <= last) trace(pixels, x1, y1, x2, y2, first, last, colour);
}

// A line is traced from the end point with the smaller x. Pixel i (0 to major) lies i pixels
// along the major axis and floor(i x minor / major + 3/4) along the minor one, toward the other
// end point. Clipping keeps exactly the pixels of the whole line that lie on the screen. Here
// the sloped lines; level and upright ones are rows and columns.
[[gnu::noinline]] void draw_line(Pixels& pixels, int x1, int y1, int x2, int y2, std::uint8_t colour) {
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (!on_screen(x1, y1) || !on_screen(x2, y2)) return clip_and_trace(pixels, x1, y1, x2, y2, colour);
    // Both end points on the screen: so is every pixel between them.
    trace(pixels, x1, y1, x2, y2, 0, std::max(x2 - x1, std::abs(y2 - y1)), colour);
}

// The four sides as lines, in the order the video code draws them: on y2 and on y1 from x1 to x2,
// on x2 and on x1 from y1 to y2. Each is level or upright, so each is a row or a column.
[[gnu::noinline]] void draw_box(Pixels& pixels, int x1, int y1, int x2, int y2, std::uint8_t colour) {
    const int left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    draw_row(pixels, left, right, y2, colour);
    draw_row(pixels, left, right, y1, colour);
    draw_column(pixels, x2, top, bottom, colour);
    draw_column(pixels, x1, top, bottom, colour);
}

[[gnu::noinline]] void fill_box(Pixels& pixels, int x1, int y1, int x2, int y2, std::uint8_t colour) {
    const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), screen_height - 1);
    for (int y = top; y <= bottom; ++y) draw_row(pixels, std::min(x1, x2), std::max(x1, x2), y, colour);
}

// The shape between end points that are already the video code's 16-bit coordinates.
void draw_shape(int ax, int ay, int bx, int by, Number colour, Shape shape) {
    const auto c = static_cast<std::uint8_t>(to_int(colour) & 0xFF);
    Pixels& pixels = model().frame.pixels;
    if (shape == Shape::Line) {
        // A level or upright line has no minor offset: every pixel between the end points.
        if (ay == by) return draw_row(pixels, std::min(ax, bx), std::max(ax, bx), ay, c);
        if (ax == bx) return draw_column(pixels, ax, std::min(ay, by), std::max(ay, by), c);
        return draw_line(pixels, ax, ay, bx, by, c);
    }
    if (shape == Shape::Box) return draw_box(pixels, ax, ay, bx, by, c);
    if (shape == Shape::FilledBox) return fill_box(pixels, ax, ay, bx, by, c);
    fail(Site::DrawUnknownShape);
}

// End points given as Numbers, each converted and cut to its low 16 bits.
[[gnu::noinline]] void draw_numbers(Number x1, Number y1, Number x2, Number y2, Number colour, Shape shape) {
    if (!graphics()) fail(Site::DrawInTextMode);
    // Equal numbers convert to equal coordinates: a row or a column converts three.
    const int ax = coordinate(x1), ay = coordinate(y1);
    const int bx = x2 == x1 ? ax : coordinate(x2), by = y2 == y1 ? ay : coordinate(y2);
    draw_shape(ax, ay, bx, by, colour, shape);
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

// For each byte of a glyph row, eight pixels in the order they lie on the screen: 0xFF where the
// bit is set (bit 7 the leftmost), 0 elsewhere.
constexpr auto spread_bits = [] {
    std::array<std::uint64_t, 256> out{};
    for (int bits = 0; bits < 256; ++bits) {
        std::array<std::uint8_t, 8> row{};
        for (int col = 0; col < 8; ++col) row[static_cast<std::size_t>(col)] = (bits & (0x80 >> col)) ? 0xFF : 0;
        // The builtin behind std::bit_cast, which the web build's C++ library lacks.
        out[static_cast<std::size_t>(bits)] = __builtin_bit_cast(std::uint64_t, row);
    }
    return out;
}();

// One character at the cursor. In the graphics mode the BIOS writes the whole 8x8 cell: the
// glyph's pixels in the text colour, the others in index 0.
void put_character(std::uint8_t ch) {
    Display& d = model();
    if (d.wrap_pending) new_line();
    if (graphics()) {
        // A row of the cell at a time: the glyph's byte spread to eight pixels of 0xFF or 0, and
        // those set to the text colour.
        const int left = 8 * (d.text.cursor_column - 1), top = 8 * (d.text.cursor_row - 1);
        const std::uint64_t colour = static_cast<std::uint8_t>(d.foreground) * 0x0101010101010101u;
        const auto& glyph = display::font8x8_glyph(ch);
        for (int row = 0; row < 8; ++row) {
            const std::uint64_t pixels = spread_bits[glyph[static_cast<std::size_t>(row)]] & colour;
            std::memcpy(&d.pixel(left, top + row), &pixels, sizeof pixels);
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
    // A point on the screen in the graphics mode, as nearly every star is, is set here; anything
    // else, and every failure, goes the general way. A conversion that lands on the screen is in
    // range and keeps its low 16 bits as they are; a colour that converts to anything but the
    // processor's out-of-range answer is in range.
    const int x = to_int_or_indefinite(x1), y = to_int_or_indefinite(y1), c = to_int_or_indefinite(colour);
    if (!graphics() || shape != Shape::Line) [[unlikely]] return draw_numbers(x1, y1, x2, y2, colour, shape);
    if (!on_screen(x, y) || c == INT32_MIN) [[unlikely]] return draw_numbers(x1, y1, x2, y2, colour, shape);
    if (x2 != x1 || y2 != y1) [[unlikely]] return draw_numbers(x1, y1, x2, y2, colour, shape);
    model().frame.pixels[static_cast<unsigned>(y) * unsigned{screen_width} + static_cast<unsigned>(x)] =
        static_cast<std::uint8_t>(c & 0xFF);
}

void draw(int x1, int y1, int x2, int y2, Number colour, Shape shape) {
    if (!graphics()) fail(Site::DrawInTextMode);
    draw_shape(coordinate(x1), coordinate(y1), coordinate(x2), coordinate(y2), colour, shape);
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
