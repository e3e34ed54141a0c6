#pragma once
// Where the picture goes in an output's area: 4:3, as a VGA monitor showed the 320x200 mode, each
// of whose pixels is 1.2 times as tall as it is wide.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "display/picture.hpp"

namespace outputs {

struct Area {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Area&, const Area&) = default;
};

// The largest 4:3 area that fits in `width` by `height`, centred; at least 1 by 1.
inline Area fit_4_3(int width, int height) {
    Area a;
    if (static_cast<long long>(width) * 3 <= static_cast<long long>(height) * 4) {
        a.width = width;
        a.height = static_cast<int>((static_cast<long long>(width) * 3 + 2) / 4);
    } else {
        a.height = height;
        a.width = static_cast<int>((static_cast<long long>(height) * 4 + 1) / 3);
    }
    a.width = std::max(1, a.width);
    a.height = std::max(1, a.height);
    a.left = (width - a.width) / 2;
    a.top = (height - a.height) / 2;
    return a;
}

// Nearest neighbour, as every enlarged picture is drawn (the window, the recordings): of `size`
// positions that show `source` pixels, position `i` shows source pixel i x source / size, and
// source pixel `s` begins at position ceil(s x size / source).
inline int source_pixel(int i, int size, int source) {
    return static_cast<int>(static_cast<long long>(i) * source / size);
}
inline int first_position(int s, int size, int source) {
    return static_cast<int>((static_cast<long long>(s) * size + source - 1) / source);
}

// The screen pixels (columns or rows) that position `i` of `size` covers, of `source`: from
// source_pixel(i) up to the next position's, and at least the one nearest neighbour shows.
struct Span {
    int first, end;
};
inline Span covered(int i, int size, int source) {
    const int first = source_pixel(i, size, source);
    return {first, std::max(first + 1, source_pixel(i + 1, size, source))};
}

// The screen enlarged to `width` by `height` by that rule, worked out once for every position:
// the one enlargement of every output that draws the screen larger (the window, the GIF, the
// video, sixel), and, read the other way, which screen pixels each position covers where it is
// smaller (the screensaver's preview).
struct PixelMap {
    PixelMap(int w, int h) : width(w), height(h) {
        using display::screen_height;
        using display::screen_width;
        for (int x = 0; x < width; ++x) column_of.push_back(source_pixel(x, width, screen_width));
        for (int y = 0; y < height; ++y) row_of.push_back(source_pixel(y, height, screen_height));
        for (int c = 0; c <= screen_width; ++c) first_column.push_back(first_position(c, width, screen_width));
        for (int r = 0; r <= screen_height; ++r) first_row.push_back(first_position(r, height, screen_height));
    }
    int width, height;
    std::vector<int> column_of, row_of;        // for each column and row: its screen column, row
    std::vector<int> first_column, first_row;  // for each screen column and row (and one past the
                                               // last): the first column, row showing it

    // The screen columns that column `x` covers, and the screen rows that row `y` covers: covered()
    // from the positions' own screen pixels.
    Span columns_covered(int x) const { return covered_by(column_of, x, display::screen_width); }
    Span rows_covered(int y) const { return covered_by(row_of, y, display::screen_height); }

    // Where the screen's rectangle `screen` stands in the enlarged picture.
    Area enlarged(const Area& screen) const {
        const auto at = [](const std::vector<int>& v, int i) { return v[static_cast<std::size_t>(i)]; };
        const int left = at(first_column, screen.left), top = at(first_row, screen.top);
        return {left, top, at(first_column, screen.left + screen.width) - left,
                at(first_row, screen.top + screen.height) - top};
    }

    // Draws the screen's rectangle `screen` enlarged: `source_row(r)` points at screen row r's
    // value for column screen.left, `out_row(y)` at the first position of row y of the enlarged
    // rectangle (y from 0), and `convert` turns a value into what is stored (a palette index into
    // itself, or a colour). A row that shows the same screen row as the one before is copied.
    template <typename SourceRow, typename OutRow, typename Convert>
    void enlarge(const Area& screen, SourceRow source_row, OutRow out_row, Convert convert) const {
        const Area a = enlarged(screen);
        const int* columns = column_of.data() + a.left;
        for (int y = 0; y < a.height; ++y) {
            auto* out = out_row(y);
            const int row = row_of[static_cast<std::size_t>(a.top + y)];
            if (y > 0 && row == row_of[static_cast<std::size_t>(a.top + y - 1)]) {
                std::copy_n(out_row(y - 1), a.width, out);
                continue;
            }
            const auto* in = source_row(row);
            for (int x = 0; x < a.width; ++x) out[x] = convert(in[columns[x] - screen.left]);
        }
    }

private:
    static Span covered_by(const std::vector<int>& source_of, int i, int source) {
        const auto at = static_cast<std::size_t>(i);
        const int first = source_of[at];
        const int next = at + 1 < source_of.size() ? source_of[at + 1] : source;
        return {first, std::max(first + 1, next)};
    }
};

// Made smaller, as every output does that shows the screen in fewer pixels (the braille and half
// blocks, the screensaver's preview, the icons; the web page has the same rule in JavaScript):
// each output pixel shows the brightest screen pixel it covers, so that a star stays a star and
// a one-pixel stroke stays whole, where an average would fade them into the black. Brightness is
// 299 R + 587 G + 114 B of the palette's colour; of pixels as bright, the first wins.
using Brightness = std::array<int, 256>;
inline Brightness brightness_of(const display::Palette8& palette) {
    Brightness b{};
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = 299 * palette[i].r + 587 * palette[i].g + 114 * palette[i].b;
    return b;
}

// The brightest index of `row` over `columns`, the first of those as bright.
inline std::uint8_t brightest(const Brightness& bright, const std::uint8_t* row, Span columns) {
    std::uint8_t best = row[columns.first];
    for (int x = columns.first + 1; x < columns.end; ++x)
        if (bright[row[x]] > bright[best]) best = row[x];
    return best;
}

// The brightest index over `columns` of the rows `rows`, `row(r)` pointing at row r: row by
// row, the first of those as bright.
template <typename Row>
std::uint8_t brightest(const Brightness& bright, Row row, Span columns, Span rows) {
    std::uint8_t best = brightest(bright, row(rows.first), columns);
    for (int r = rows.first + 1; r < rows.end; ++r) {
        const std::uint8_t in_row = brightest(bright, row(r), columns);
        if (bright[in_row] > bright[best]) best = in_row;
    }
    return best;
}

// Row y of a `map.width` by `map.height` picture made smaller by that rule, into `out`: the screen
// rows it covers merged first (each column's brightest), then each position the brightest of its
// columns; of pixels as bright, the one in the first column wins. The screensavers' previews.
inline void smaller_row(const display::Picture& picture, const Brightness& bright, const PixelMap& map, int y,
                        std::uint8_t* out) {
    using display::screen_width;
    const Span rows = map.rows_covered(y);
    std::array<std::uint8_t, screen_width> merged{};
    std::copy_n(picture.row(rows.first), screen_width, merged.data());
    for (int r = rows.first + 1; r < rows.end; ++r) {
        const std::uint8_t* row = picture.row(r);
        for (int x = 0; x < screen_width; ++x)
            if (bright[row[x]] > bright[merged[x]]) merged[x] = row[x];
    }
    for (int x = 0; x < map.width; ++x) out[x] = brightest(bright, merged.data(), map.columns_covered(x));
}

}  // namespace outputs
