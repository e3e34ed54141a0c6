#include "outputs/terminal/sixel.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "outputs/fit.hpp"

namespace outputs {

std::string sixel_colour(int n, display::Rgb8 c) {
    const auto percent = [](std::uint8_t v) { return std::to_string((v * 100 + 127) / 255); };  // whole, rounded
    std::string out = "#";
    out += std::to_string(n);
    out += ";2;";
    out += percent(c.r);
    out += ';';
    out += percent(c.g);
    out += ';';
    out += percent(c.b);
    return out;
}

namespace {

using display::screen_height;
using display::screen_width;

// `count` sixels of the same value: `!count` and the value from four on, where it is shorter.
void put_run(std::string& out, int count, char sixel) {
    if (count > 3) {
        out += '!';
        out += std::to_string(count);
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
    void add(std::uint8_t c, int row) {
        for (int i = 0; i < count; ++i) {
            if (colour[static_cast<std::size_t>(i)] == c) {
                rows[static_cast<std::size_t>(i)] |= static_cast<std::uint8_t>(1 << row);
                return;
            }
        }
        colour[static_cast<std::size_t>(count)] = c;
        rows[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(1 << row);
    }
};

constexpr int unchanged = -1;

// The screen's pixels an image draws (over its fill, if it has one): each its index, or `unchanged`.
using Layer = std::vector<std::int16_t>;

// `layer` as one sixel image whose first row is row `top` of the enlarged picture and whose last
// is the picture's. With no `fill`, a transparent image of the layer's pixels alone, empty when
// the layer has none; with one, a whole image: each band that colour all over first, then the
// layer's pixels over it. Each band of six rows is drawn in as few passes as the colours stacked
// in one of its columns, the colour chosen afresh where it changes along a pass, not a pass for
// each colour from the left edge.
std::string sixel_pixels(const Layer& layer, const display::Picture& picture, const PixelMap& map, int top,
                         int fill = unchanged) {
    const int width = map.width, height = map.height - top;
    std::array<bool, screen_height> row_used{};
    bool any = false;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width && !row_used[static_cast<std::size_t>(y)]; ++x)
            row_used[static_cast<std::size_t>(y)] = layer[static_cast<std::size_t>(y * screen_width + x)] != unchanged;
        any = any || row_used[static_cast<std::size_t>(y)];
    }
    if (!any && fill == unchanged) return {};
    std::array<int, 256> reg;
    reg.fill(-1);
    int registers = 0;
    std::string colours, body;
    if (fill != unchanged) colours += sixel_colour(reg[static_cast<std::size_t>(fill)] = registers++, picture.palette()[static_cast<std::size_t>(fill)]);
    std::string bands;  // band separators waiting for a band with something in it
    std::array<Stack, screen_width> by_column;  // the stacks of a band, for each screen column
    std::vector<const Stack*> stacks(static_cast<std::size_t>(width));
    int selected = -1;
    for (int band = 0; band < height; band += 6) {
        if (band > 0) bands += '-';
        std::array<int, 6> source_row;
        bool used = false;
        for (int r = 0; r < 6; ++r) {
            const int y = top + band + r;
            source_row[static_cast<std::size_t>(r)] = y < map.height ? map.row_of[static_cast<std::size_t>(y)] : -1;
            used = used || (source_row[static_cast<std::size_t>(r)] >= 0 && row_used[static_cast<std::size_t>(source_row[static_cast<std::size_t>(r)])]);
        }
        if (!used && fill == unchanged) continue;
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
        if (fill != unchanged) {
            body += bands;
            bands.clear();
            int rows = 0;
            for (int r = 0; r < 6 && band + r < height; ++r) rows |= 1 << r;
            if (selected != reg[static_cast<std::size_t>(fill)]) {
                body += '#';
                body += std::to_string(selected = reg[static_cast<std::size_t>(fill)]);
            }
            put_run(body, width, static_cast<char>('?' + rows));
            if (passes > 0) body += '$';
        }
        if (passes == 0) continue;
        for (int x = 0; x < width; ++x) stacks[static_cast<std::size_t>(x)] = &by_column[static_cast<std::size_t>(map.column_of[static_cast<std::size_t>(x)])];
        body += bands;
        bands.clear();
        for (int pass = 0; pass < passes; ++pass) {
            if (pass > 0) body += '$';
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
                int& r = reg[c];
                if (r < 0) colours += sixel_colour(r = registers++, picture.palette()[c]);
                if (selected != r) {
                    body += '#';
                    body += std::to_string(selected = r);
                }
                put_run(body, gap, '?');
                gap = 0;
                put_run(body, end - x, static_cast<char>('?' + rows));
                x = end;
            }
        }
    }
    if (body.empty()) return {};
    // P2 = 1: pixels no sixel sets stay as they are. A whole image sets every pixel.
    std::string out = fill != unchanged ? "\x1bPq\"1;1;" : "\x1bP0;1;0q\"1;1;";
    out += std::to_string(width);
    out += ';';
    out += std::to_string(height);
    out += colours;
    out += body;
    out += "\x1b\\";
    return out;
}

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
    std::array<int, 256> count{};
    for (const std::uint8_t i : picture.pixels()) ++count[i];
    const int fill = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    const Layer rest = layer_of(picture, [&](int x, int y) { return picture.index(x, y) != fill; });
    return sixel_pixels(rest, picture, PixelMap(width, height), 0, fill);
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

std::string Sixel::image(const display::Picture& picture, const ImagePlace& place, const display::StillPicture* shown) const {
    if (!stacks_ || !shown) return sixel_image(picture, place.width, place.height);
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
