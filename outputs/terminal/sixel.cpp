#include "outputs/terminal/sixel.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <cstdint>
#include <vector>

#include "outputs/fit.hpp"

namespace outputs {

namespace {

// `n` (not negative) in decimal, without a std::string of its own.
void put_number(std::string& out, int n) {
    char digits[12];
    char* end = digits + sizeof digits;
    char* at = end;
    do *--at = static_cast<char>('0' + n % 10);
    while ((n /= 10) > 0);
    out.append(at, end);
}

void put_colour(std::string& out, int n, display::Rgb8 c) {
    const auto percent = [&](std::uint8_t v) { put_number(out, (v * 100 + 127) / 255); };  // whole, rounded
    out += '#';
    put_number(out, n);
    out += ";2;";
    percent(c.r);
    out += ';';
    percent(c.g);
    out += ';';
    percent(c.b);
}

}  // namespace

std::string sixel_colour(int n, display::Rgb8 c) {
    std::string out;
    put_colour(out, n, c);
    return out;
}

namespace {

using display::screen_height;
using display::screen_width;

// `count` sixels of the same value: `!count` and the value from four on, where it is shorter.
void put_run(std::string& out, int count, char sixel) {
    if (count > 3) {
        out += '!';
        put_number(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// What one column of a band of six rows holds: each colour in it with the rows that have it.
struct Stack {
    std::array<std::uint8_t, 6> colour;
    std::array<std::uint8_t, 6> rows;
    int count = 0;
    void add(std::uint8_t c, int row) { add_rows(c, static_cast<std::uint8_t>(1 << row)); }
    void add_rows(std::uint8_t c, std::uint8_t mask) {
        for (int i = 0; i < count; ++i) {
            if (colour[static_cast<std::size_t>(i)] == c) {
                rows[static_cast<std::size_t>(i)] |= mask;
                return;
            }
        }
        colour[static_cast<std::size_t>(count)] = c;
        rows[static_cast<std::size_t>(count++)] = mask;
    }
};

// An image's colour registers and its bands as they are written: each palette index a register
// when it is first drawn, in that order, and selected only where it changes.
struct Bands {
    explicit Bands(const display::Palette8& p) : palette(p) { reg.fill(-1); }
    void select(std::uint8_t c) {
        int& r = reg[c];
        if (r < 0) put_colour(colours, r = registers++, palette[c]);
        if (selected != r) {
            body += '#';
            put_number(body, selected = r);
        }
    }
    // `length` sixels of colour `c` in the rows `rows`, after `gap` columns left as they are.
    void run(std::uint8_t c, std::uint8_t rows, int gap, int length) {
        select(c);
        put_run(body, gap, '?');
        put_run(body, length, static_cast<char>('?' + rows));
    }
    // The image: `whole`, every pixel set (else those no sixel sets stay as they are: P2 = 1).
    std::string image(int width, int height, bool whole) const {
        std::string out = whole ? "\x1bPq\"1;1;" : "\x1bP0;1;0q\"1;1;";
        put_number(out, width);
        out += ';';
        put_number(out, height);
        out.reserve(out.size() + colours.size() + body.size() + 2);
        out += colours;
        out += body;
        out += "\x1b\\";
        return out;
    }
    const display::Palette8& palette;
    std::array<int, 256> reg;
    int registers = 0, selected = -1;
    std::string colours, body;
};

constexpr int unchanged = -1;

// The screen's pixels an image draws: each its index, or `unchanged`.
using Layer = std::vector<std::int16_t>;

// `layer` as one transparent sixel image of the layer's pixels alone, whose first row is row
// `top` of the enlarged picture and whose last is the picture's; empty when the layer has none.
// Each band of six rows is drawn in as few passes as the colours stacked in one of its columns,
// the colour chosen afresh where it changes along a pass, not a pass for each colour from the
// left edge.
std::string sixel_pixels(const Layer& layer, const display::Picture& picture, const PixelMap& map, int top) {
    const int width = map.width, height = map.height - top;
    std::array<bool, screen_height> row_used{};
    bool any = false;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width && !row_used[static_cast<std::size_t>(y)]; ++x)
            row_used[static_cast<std::size_t>(y)] = layer[static_cast<std::size_t>(y * screen_width + x)] != unchanged;
        any = any || row_used[static_cast<std::size_t>(y)];
    }
    if (!any) return {};
    Bands out(picture.palette());
    std::string bands;  // band separators waiting for a band with something in it
    std::array<Stack, screen_width> by_column;  // the stacks of a band, for each screen column
    std::vector<const Stack*> stacks(static_cast<std::size_t>(width));
    for (int band = 0; band < height; band += 6) {
        if (band > 0) bands += '-';
        std::array<int, 6> source_row;
        bool used = false;
        for (int r = 0; r < 6; ++r) {
            const int y = top + band + r;
            source_row[static_cast<std::size_t>(r)] = y < map.height ? map.row_of[static_cast<std::size_t>(y)] : -1;
            used = used || (source_row[static_cast<std::size_t>(r)] >= 0 && row_used[static_cast<std::size_t>(source_row[static_cast<std::size_t>(r)])]);
        }
        if (!used) continue;
        int passes = 0;
        for (int x = 0; x < screen_width; ++x) {
            Stack& s = by_column[static_cast<std::size_t>(x)];
            s.count = 0;
            for (int r = 0; r < 6; ++r) {
                const int y = source_row[static_cast<std::size_t>(r)];
                if (y < 0) continue;
                const int c = layer[static_cast<std::size_t>(y * screen_width + x)];
                if (c != unchanged) s.add(static_cast<std::uint8_t>(c), r);
            }
            passes = std::max(passes, s.count);
        }
        if (passes == 0) continue;
        for (int x = 0; x < width; ++x) stacks[static_cast<std::size_t>(x)] = &by_column[static_cast<std::size_t>(map.column_of[static_cast<std::size_t>(x)])];
        out.body += bands;
        bands.clear();
        for (int pass = 0; pass < passes; ++pass) {
            if (pass > 0) out.body += '$';
            int gap = 0;
            for (int x = 0; x < width;) {
                const Stack& s = *stacks[static_cast<std::size_t>(x)];
                if (s.count <= pass) {
                    ++gap, ++x;
                    continue;
                }
                const auto p = static_cast<std::size_t>(pass);
                const std::uint8_t c = s.colour[p], rows = s.rows[p];
                int end = x + 1;
                while (end < width) {
                    const Stack& n = *stacks[static_cast<std::size_t>(end)];
                    if (n.count <= pass || n.colour[p] != c || n.rows[p] != rows) break;
                    ++end;
                }
                out.run(c, rows, gap, end - x);
                gap = 0;
                x = end;
            }
        }
    }
    if (out.body.empty()) return {};
    return out.image(width, height, false);
}

// The screen's pixels that are not `fill`, row by row: each one's column and index, and where
// each row's begin (row_start[y] up to row_start[y + 1]); with how many pixels have each index.
struct OtherPixels {
    std::vector<std::uint16_t> column;
    std::vector<std::uint8_t> index;
    std::array<int, screen_height + 1> row_start{};
    std::array<int, 256> count{};

    // Eight pixels at a time: most of the screen is the fill, and a word of it is passed at once.
    void find(const display::Pixels& pixels, std::uint8_t fill) {
        column.clear();
        index.clear();
        count.fill(0);
        const std::uint64_t all_fill = 0x0101010101010101ull * fill;
        for (int y = 0; y < screen_height; ++y) {
            row_start[static_cast<std::size_t>(y)] = static_cast<int>(column.size());
            const std::uint8_t* row = pixels.data() + y * screen_width;
            for (int x = 0; x < screen_width; x += 8) {
                std::uint64_t word;
                std::memcpy(&word, row + x, sizeof word);
                if (word == all_fill) continue;
                for (int i = x; i < x + 8; ++i) {
                    if (row[i] == fill) continue;
                    column.push_back(static_cast<std::uint16_t>(i));
                    index.push_back(row[i]);
                    ++count[row[i]];
                }
            }
        }
        row_start[screen_height] = static_cast<int>(column.size());
        count[fill] = screen_width * screen_height - static_cast<int>(column.size());
    }
};
static_assert(screen_width % 8 == 0);

// The screen's pixels for which `drawn(x, y)` holds, each its index in `picture`.
template <typename Drawn>
Layer layer_of(const display::Picture& picture, Drawn drawn) {
    Layer layer(static_cast<std::size_t>(screen_width * screen_height), unchanged);
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (drawn(x, y)) layer[static_cast<std::size_t>(y * screen_width + x)] = static_cast<std::int16_t>(picture.index(x, y));
    return layer;
}

// Whether the rows [first, end) fall in one band of six of an image whose first row is `top`.
bool in_one_band(int first, int end, int top) {
    return first >= top && (first - top) / 6 == (end - 1 - top) / 6;
}

}  // namespace

std::string sixel_image(const display::Picture& picture, int width, int height) {
    if (width < 1 || height < 1) return {};
    // Each band painted all over in the colour most pixels have (the black of the sky), then the
    // other pixels over it. Written here rather than by libsixel, whose repeats stop at 255 (a
    // band of black takes it 20 bytes, not 6): measured over the advert at 960x720, 30% fewer
    // bytes than its size policy, in under a quarter of its time.
    //
    // The work is the screen's, not the enlarged image's: a band of six rows shows the two or
    // three screen rows that cover it, each the rows of the band it covers, and a screen column
    // is as many sixels as it is wide; only the pixels that are not the fill are looked at.
    thread_local OtherPixels other;
    thread_local std::optional<PixelMap> kept;
    if (!kept || kept->width != width || kept->height != height) kept.emplace(width, height);
    const PixelMap& map = *kept;
    // The fill is most often the first pixel's colour; when it is not, the count says which.
    other.find(picture.pixels(), picture.pixels()[0]);
    const auto fill = static_cast<std::uint8_t>(std::max_element(other.count.begin(), other.count.end()) - other.count.begin());
    if (fill != picture.pixels()[0]) other.find(picture.pixels(), fill);

    Bands out(picture.palette());
    out.body.reserve(8192);
    std::array<Stack, screen_width> stacks;
    std::array<std::uint64_t, screen_width / 64> drawn{};  // the columns of the band with a stack
    std::array<std::uint16_t, screen_width> columns;       // those, left to right
    const auto column_start = [&](int x) { return map.first_column[static_cast<std::size_t>(x)]; };
    for (int band = 0; band < height; band += 6) {
        if (band > 0) out.body += '-';
        const int rows = std::min(6, height - band);
        out.select(fill);
        put_run(out.body, width, static_cast<char>('?' + (1 << rows) - 1));
        int passes = 0;
        for (int r = 0; r < rows;) {
            const int y = map.row_of[static_cast<std::size_t>(band + r)];
            std::uint8_t mask = 0;
            for (; r < rows && map.row_of[static_cast<std::size_t>(band + r)] == y; ++r) mask |= static_cast<std::uint8_t>(1 << r);
            for (int i = other.row_start[static_cast<std::size_t>(y)]; i < other.row_start[static_cast<std::size_t>(y) + 1]; ++i) {
                const int x = other.column[static_cast<std::size_t>(i)];
                if (column_start(x + 1) == column_start(x)) continue;  // a column a smaller image leaves out
                Stack& s = stacks[static_cast<std::size_t>(x)];
                std::uint64_t& word = drawn[static_cast<std::size_t>(x / 64)];
                const std::uint64_t bit = std::uint64_t{1} << (x % 64);
                if (!(word & bit)) word |= bit, s.count = 0;
                s.add_rows(other.index[static_cast<std::size_t>(i)], mask);
                passes = std::max(passes, s.count);
            }
        }
        if (passes == 0) continue;
        out.body += '$';
        int used = 0;
        for (std::size_t w = 0; w < drawn.size(); ++w) {
            for (std::uint64_t bits = drawn[w]; bits; bits &= bits - 1)
                columns[static_cast<std::size_t>(used++)] = static_cast<std::uint16_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
            drawn[w] = 0;
        }
        for (int pass = 0; pass < passes; ++pass) {
            if (pass > 0) out.body += '$';
            const auto p = static_cast<std::size_t>(pass);
            int at = 0;  // the image column the pass has reached
            for (int i = 0; i < used;) {
                const int x = columns[static_cast<std::size_t>(i)];
                const Stack& s = stacks[static_cast<std::size_t>(x)];
                if (s.count <= pass) {
                    ++i;
                    continue;
                }
                // The columns next to it with the same colour in the same rows, in one run.
                const std::uint8_t c = s.colour[p], in_rows = s.rows[p];
                int end = column_start(x + 1);
                for (++i; i < used; ++i) {
                    const int n = columns[static_cast<std::size_t>(i)];
                    const Stack& next = stacks[static_cast<std::size_t>(n)];
                    if (column_start(n) != end || next.count <= pass || next.colour[p] != c || next.rows[p] != in_rows) break;
                    end = column_start(n + 1);
                }
                out.run(c, in_rows, column_start(x) - at, end - column_start(x));
                at = end;
            }
        }
    }
    return out.image(width, height, true);
}

std::vector<SixelImage> sixel_changes(const display::Picture& shown, const display::Picture& picture, int width, int height,
                                      int cell_height) {
    if (width < 1 || height < 1) return {};
    // Written here, not by libsixel: its images say nothing of transparency in their header, so a
    // terminal paints their unset pixels, and its repeats stop at 255.
    const Layer changed = layer_of(picture, [&](int x, int y) { return shown.colour(x, y) != picture.colour(x, y); });
    if (std::all_of(changed.begin(), changed.end(), [](std::int16_t c) { return c == unchanged; })) return {};
    const PixelMap map(width, height);
    std::vector<SixelImage> best{{0, sixel_pixels(changed, picture, map, 0)}};

    // A star is one screen pixel three or four rows high at 3x: in some rows it falls across two
    // bands, and each band pays for its moves and colours again. An image that begins a cell or
    // two lower has its bands elsewhere, when the cell's height is not a multiple of six; such a
    // pixel, alone in its column, goes there when that makes fewer bytes.
    struct Other {
        int top;
        std::vector<std::size_t> pixels;
    };
    std::vector<Other> others;  // for each phase of the bands, the first cell row that has it
    for (int top = cell_height; cell_height > 0 && top < height; top += cell_height) {
        const bool seen = std::any_of(others.begin(), others.end(), [&](const Other& o) { return o.top % 6 == top % 6; });
        if (top % 6 != 0 && !seen) others.push_back({top, {}});
    }
    std::vector<std::size_t> split;
    for (int y = 0; y < screen_height; ++y) {
        const int first = map.first_row[static_cast<std::size_t>(y)], end = map.first_row[static_cast<std::size_t>(y) + 1];
        if (end <= first || in_one_band(first, end, 0)) continue;
        for (int x = 0; x < screen_width; ++x) {
            const auto i = static_cast<std::size_t>(y * screen_width + x);
            const bool alone = changed[i] != unchanged && (y == 0 || changed[i - screen_width] == unchanged) &&
                               (y + 1 == screen_height || changed[i + screen_width] == unchanged);
            if (alone) split.push_back(i);
        }
    }
    // Images from lower rows added one at a time, the one that takes the most first: of one image,
    // two, three..., the fewest bytes are sent.
    std::size_t best_size = best.front().bytes.size();
    Layer top_image = changed;  // what is left to the image from the top
    std::vector<SixelImage> images{{0, {}}};
    std::size_t more = 0;  // the bytes of the other images so far, with the cursor moves to them
    while (!split.empty()) {
        auto pick = others.end();
        std::size_t taken = 0;
        for (auto o = others.begin(); o != others.end(); ++o) {
            o->pixels.clear();
            for (std::size_t i : split) {
                const auto y = i / screen_width;
                if (in_one_band(map.first_row[y], map.first_row[y + 1], o->top)) o->pixels.push_back(i);
            }
            if (o->pixels.size() > taken) pick = o, taken = o->pixels.size();
        }
        if (pick == others.end()) break;
        Layer layer(changed.size(), unchanged);
        for (std::size_t i : pick->pixels) layer[i] = top_image[i], top_image[i] = unchanged;
        std::erase_if(split, [&](std::size_t i) { return layer[i] != unchanged; });
        images.push_back({pick->top, sixel_pixels(layer, picture, map, pick->top)});
        more += images.back().bytes.size() + 9;  // and ESC [ row ; column H
        others.erase(pick);
        images.front().bytes = sixel_pixels(top_image, picture, map, 0);
        if (images.front().bytes.size() + more < best_size) {
            best = images;
            best_size = images.front().bytes.size() + more;
        }
    }
    std::erase_if(best, [](const SixelImage& i) { return i.bytes.empty(); });
    return best;
}

void Sixel::pace(long long bytes_a_second) {
    constexpr long long images_a_second = 60;
    const int times = where().height / 240;  // the image's scale now; 0 for one smaller than 320x240
    if (stacks_ || bytes_a_second <= 0 || last_bytes_ == 0 || times <= 1) return;
    int fits = 1;
    for (int t = times; t > 1 && fits == 1; --t)
        if (static_cast<long long>(last_bytes_) * t / times * images_a_second <= bytes_a_second) fits = t;
    if (fits < times) limit_size(fits);
}

std::string Sixel::image(const display::Picture& picture, const ImagePlace& place, const display::StillPicture* shown) const {
    if (!stacks_ || !shown) {
        std::string whole = sixel_image(picture, place.width, place.height);
        last_bytes_ = whole.size();
        return whole;
    }
    std::string out;
    for (const SixelImage& i : sixel_changes(shown->view(), picture, place.width, place.height, place.cell_height)) {
        // The cursor is at the picture's first cell for the first image.
        if (i.top != 0)
            out += "\x1b[" + std::to_string(place.top + i.top / place.cell_height) + ";" + std::to_string(place.left) + "H";
        out += i.bytes;
    }
    return out;
}

}  // namespace outputs
