#include "outputs/files/gif_image.hpp"

#include <algorithm>

namespace outputs::gif {
namespace {

using display::screen_height;
using display::screen_width;

// The longest delay one GIF frame can carry.
constexpr std::int64_t max_delay_cs = 65535;

// The disposal "leave the image in place" of a graphics control block.
constexpr std::uint8_t dispose_do_not = 1;

// The screen pixels whose colour differs from what the canvas shows, as one rectangle; one pixel
// when nothing changed (a GIF image has at least one).
Rect changed_area(const StillPicture& frame, const StillPicture& canvas) {
    int left = screen_width, right = -1, top = screen_height, bottom = -1;
    const bool same_palette = frame.palette == canvas.palette;
    for (int y = 0; y < screen_height; ++y) {
        display::RowChange row = display::row_change(frame.view().row(y), canvas.view().row(y));
        if (!same_palette) {  // the same colour may stand at another index: compare the colours
            row = {screen_width, -1};
            for (int x = 0; x < screen_width; ++x) {
                if (frame.palette[frame.index(x, y)] != canvas.palette[canvas.index(x, y)]) {
                    row.left = std::min(row.left, x), row.right = x;
                }
            }
        }
        if (!row.changed()) continue;
        left = std::min(left, row.left), right = std::max(right, row.right);
        top = std::min(top, y), bottom = y;
    }
    if (right < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

// A 16-bit number as GIF stores it, low byte first.
void put16(std::vector<std::uint8_t>& bytes, int v) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xff));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The smallest colour table that holds `count` colours: 2 to 256 entries, a power of two.
int table_bits(std::size_t count) {
    int bits = 1;
    while ((std::size_t{1} << bits) < count) ++bits;
    return bits;
}

void survey(const StillPicture& frame, const StillPicture* canvas, const Rect& r, Survey& out) {
    out.keys.resize(static_cast<std::size_t>(r.width * r.height));
    // Counted in locals: stores through the byte pointers would otherwise make the compiler
    // reload every one of them for each pixel.
    std::array<bool, 512> used{};
    std::size_t plain_changes = 0, see_through_changes = 0;
    // Pixels are compared by colour, since another index may show the same colour (the default
    // palette repeats black): each index as its colour in 24 bits, and the canvas's, where there is
    // none, as a colour no index has.
    std::array<std::uint32_t, 256> colour_now{}, colour_was{};
    for (std::size_t i = 0; i < 256; ++i) {
        colour_now[i] = display::rgb_value(frame.palette[i]);
        colour_was[i] = canvas ? display::rgb_value(canvas->palette[i]) : 1u << 24;
    }
    int last_plain = -1, last_through = -1;
    std::uint16_t* key = out.keys.data();
    for (int y = r.top; y < r.top + r.height; ++y) {
        const std::uint8_t* now = frame.view().row(y) + r.left;
        const std::uint8_t* was = (canvas ? *canvas : frame).view().row(y) + r.left;
        for (int x = 0; x < r.width; ++x, ++key) {
            const bool unchanged = colour_now[now[x]] == colour_was[was[x]];
            const auto k = static_cast<std::uint16_t>(now[x] | (unchanged << 8));
            *key = k;
            used[k] = true;
            const int through = unchanged ? -2 : now[x];
            plain_changes += now[x] != last_plain;
            see_through_changes += through != last_through;
            last_plain = now[x], last_through = through;
        }
    }
    out.used = used;
    out.plain_changes = plain_changes;
    out.see_through_changes = see_through_changes;
}

// The image's colour table and the number of each key in it: one number for each distinct
// colour, and one more for the transparent pixels (`see_through`). Returns false when those do
// not fit in 256 numbers.
bool number_colours(const StillPicture& frame, const Survey& survey, bool see_through, GifImage& image,
                    std::array<std::uint8_t, 512>& number) {
    image.colours.clear();
    image.transparent = no_transparent_colour;
    const auto number_of = [&](display::Rgb8 colour) -> int {
        const auto same = std::find(image.colours.begin(), image.colours.end(), colour);
        if (same != image.colours.end()) return static_cast<int>(same - image.colours.begin());
        if (image.colours.size() == 256) return -1;
        image.colours.push_back(colour);
        return static_cast<int>(image.colours.size()) - 1;
    };
    bool any_unchanged = false;
    for (std::size_t key = 0; key < 512; ++key) {
        if (!survey.used[key]) continue;
        if (key >= 256 && see_through) {
            any_unchanged = true;
            continue;
        }
        const int n = number_of(frame.palette[key & 255]);
        if (n < 0) return false;
        number[key] = static_cast<std::uint8_t>(n);
    }
    if (any_unchanged) {
        if (image.colours.size() == 256) return false;
        image.transparent = static_cast<int>(image.colours.size());
        image.colours.push_back({0, 0, 0});
        for (std::size_t key = 256; key < 512; ++key) number[key] = static_cast<std::uint8_t>(image.transparent);
    }
    return true;
}

// Numbers the image's colours into the global table instead of its own, where the global table
// holds them all and they fit in the same code size or one bit more (a table of its own costs 3
// bytes a colour, a bit more costs little since LZW codes soon outgrow it anyway).
void prefer_global(const GlobalTable& global, GifImage& image, std::array<std::uint8_t, 512>& number) {
    std::array<int, 256> global_of{};
    std::array<bool, 256> taken{};
    int highest = 0;
    for (std::size_t i = 0; i < image.colours.size(); ++i) {
        if (static_cast<int>(i) == image.transparent) continue;
        const auto found = global.index_of.find(display::rgb_value(image.colours[i]));
        if (found == global.index_of.end()) return;
        global_of[i] = found->second;
        taken[found->second] = true;
        highest = std::max(highest, static_cast<int>(found->second));
    }
    if (image.transparent != no_transparent_colour) {
        const int free = static_cast<int>(std::find(taken.begin(), taken.end(), false) - taken.begin());
        if (free == 256) return;
        global_of[static_cast<std::size_t>(image.transparent)] = free;
        highest = std::max(highest, free);
    }
    const int bits = table_bits(static_cast<std::size_t>(highest) + 1);
    if (bits > image.bits + 1) return;
    for (auto& n : number) n = static_cast<std::uint8_t>(global_of[n]);
    if (image.transparent != no_transparent_colour) image.transparent = global_of[static_cast<std::size_t>(image.transparent)];
    image.global = true;
    image.bits = bits;
}

// The image of the surveyed rectangle `area`, with the unchanged pixels transparent or not.
// Returns false when its colours do not fit in 256 numbers (never without transparency).
bool image_of(const StillPicture& frame, const Rect& area, const Survey& work, bool see_through,
              const GlobalTable& global, GifImage& image) {
    image.area = area;
    std::array<std::uint8_t, 512> number{};
    if (!number_colours(frame, work, see_through, image, number)) return false;
    image.global = false;
    image.bits = table_bits(image.colours.size());
    prefer_global(global, image, number);
    image.pixels.resize(work.keys.size());
    std::uint8_t* pixel = image.pixels.data();
    for (const std::uint16_t key : work.keys) *pixel++ = number[key];
    return true;
}

}  // namespace

// The loop forever is the NETSCAPE2.0 application extension with a loop count of 0.
std::vector<std::uint8_t> header(const StillPicture& first, const PixelMap& map, GlobalTable& global) {
    // The first frame's colours, those it shows first and then the rest of its palette, each
    // once; the table is filled up with black.
    std::array<bool, 256> shown{};
    for (const std::uint8_t index : first.pixels) shown[index] = true;
    int count = 0;
    for (const bool want_shown : {true, false}) {
        for (std::size_t i = 0; i < 256; ++i) {
            if (shown[i] != want_shown) continue;
            if (global.index_of.emplace(display::rgb_value(first.palette[i]), static_cast<std::uint8_t>(count)).second) {
                global.colours[static_cast<std::size_t>(count++)] = first.palette[i];
            }
        }
    }
    // The header, the logical screen descriptor (a global table of 256 colours: the flag,
    // 8 bits of colour resolution, 2^(7+1) entries; background 0, square pixels), the table,
    // and the loop block.
    std::vector<std::uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a'};
    put16(bytes, map.width);
    put16(bytes, map.height);
    bytes.insert(bytes.end(), {0xf7, 0, 0});
    for (const display::Rgb8 c : global.colours) bytes.insert(bytes.end(), {c.r, c.g, c.b});
    bytes.insert(bytes.end(), {0x21, 0xff, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    return bytes;
}

void ImageCoder::encode(const StillPicture& frame, const StillPicture* previous, std::int64_t delay,
                        std::vector<std::uint8_t>& bytes) {
    best_image(frame, previous);
    bytes.clear();
    while (delay > max_delay_cs) {  // longer than one frame can say: the same picture again
        put_image(image_, max_delay_cs, bytes);
        delay -= max_delay_cs;
    }
    put_image(image_, delay, bytes);
}

void ImageCoder::best_image(const StillPicture& frame, const StillPicture* previous) {
    const Rect area = previous ? changed_area(frame, *previous) : Rect{0, 0, screen_width, screen_height};
    survey(frame, previous, area, work_);
    const bool see_through = previous && work_.see_through_changes < work_.plain_changes;
    if (!see_through || !image_of(frame, area, work_, true, *global_, image_)) {
        image_of(frame, area, work_, false, *global_, image_);  // at most 256 colours: always fits
    }
    code(image_);
}

void ImageCoder::code(GifImage& picture) {
    const std::vector<std::uint8_t>& pixels = enlarge(picture, enlarged_area(picture.area));
    const auto& blocks = lzw_.code(pixels.data(), pixels.size(), std::max(2, picture.bits));
    picture.codes.assign(blocks.begin(), blocks.end());
}

Rect ImageCoder::enlarged_area(const Rect& r) const {
    const Area a = map_->enlarged({r.left, r.top, r.width, r.height});
    return {a.left, a.top, a.width, a.height};
}

const std::vector<std::uint8_t>& ImageCoder::enlarge(const GifImage& picture, const Rect& out_area) {
    const Rect& r = picture.area;
    if (out_area.width == r.width && out_area.height == r.height) return picture.pixels;
    const int width = out_area.width;
    enlarged_.resize(static_cast<std::size_t>(width * out_area.height));
    map_->enlarge(
        {r.left, r.top, r.width, r.height},
        [&](int row) { return &picture.pixels[static_cast<std::size_t>((row - r.top) * r.width)]; },
        [&](int y) { return &enlarged_[static_cast<std::size_t>(y * width)]; }, [](std::uint8_t i) { return i; });
    return enlarged_;
}

void ImageCoder::put_image(const GifImage& picture, std::int64_t delay_cs, std::vector<std::uint8_t>& bytes) const {
    // The graphics control extension: drawn over what is there, the delay, the transparent number.
    const bool see_through = picture.transparent != no_transparent_colour;
    bytes.insert(bytes.end(), {0x21, 0xf9, 4, static_cast<std::uint8_t>(dispose_do_not << 2 | see_through)});
    put16(bytes, static_cast<int>(delay_cs));
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(see_through ? picture.transparent : 0), 0});

    const Rect r = enlarged_area(picture.area);
    bytes.push_back(0x2c);  // an image descriptor
    put16(bytes, r.left), put16(bytes, r.top), put16(bytes, r.width), put16(bytes, r.height);
    bytes.push_back(picture.global ? 0 : static_cast<std::uint8_t>(0x80 | (picture.bits - 1)));
    if (!picture.global) {
        for (int i = 0; i < 1 << picture.bits; ++i) {
            const display::Rgb8 c = static_cast<std::size_t>(i) < picture.colours.size()
                                        ? picture.colours[static_cast<std::size_t>(i)]
                                        : display::Rgb8{0, 0, 0};
            bytes.insert(bytes.end(), {c.r, c.g, c.b});
        }
    }
    bytes.push_back(static_cast<std::uint8_t>(std::max(2, picture.bits)));
    bytes.insert(bytes.end(), picture.codes.begin(), picture.codes.end());
    bytes.push_back(0);  // the empty block that ends them
}

}  // namespace outputs::gif
