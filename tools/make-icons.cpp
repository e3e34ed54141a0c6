// Writes the program's icons, data/icons/NxN/starlit-advert.png for the desktop's hicolor sizes
// (make icons), and the same icons as one Windows icon file, data/windows/starlit-advert.ico. From 64 pixels up they are the logo as the advert draws it, taken from one of its
// frames: the last before the first message arrives, so the square around the logo holds only the
// name, the number and the stars. Made smaller, each icon pixel shows the brightest screen pixel it
// covers (outputs/fit.hpp's rule), so that every stroke of the logo stays.
//
// Below 64 pixels the logo's two lines of text would be bars and specks, so the small icons are a
// design of their own (outputs/window/window_icon.hpp), the one the window carries too.
//
// The PNGs written with libpng directly: plain RGB or RGBA rows, no time chunk.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "advert/advert.hpp"
#include "frame_tap.hpp"
#include "golden.hpp"
#include "headless.hpp"
#include "machine/machine.hpp"
#include "outputs/fit.hpp"
#include "outputs/window/window_icon.hpp"

namespace {

constexpr long long icon_frame = 199;  // the first message arrives at frame 200
constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int smallest_logo = 64;  // the sizes below are the small design

// The square on the glass the icon shows: the logo (every pixel in the word mark's colours, 32 and
// up) with a margin of a few pixels, as wide as the logo, and the logo's band in the middle. The
// logo stands at the top of the screen, so the rows above and below it are starry rows of the same
// frame from under the logo.
struct Square {
    int left = 0, width = 0;
    std::vector<int> rows;  // the screen row each of the square's rows shows; rows x 1.2 = width
};

Square around_the_logo(const display::StillPicture& frame) {
    int left = display::screen_width, right = -1, top = display::screen_height, bottom = -1;
    for (int y = 0; y < display::screen_height; ++y) {
        for (int x = 0; x < display::screen_width; ++x) {
            if (frame.index(x, y) < 32) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    const int margin = 4;
    Square s;
    s.left = std::max(0, left - margin);
    s.width = std::min(display::screen_width - s.left, right + margin + 1 - s.left);
    const int height = (s.width * 5 + 3) / 6;  // screen pixels are 1.2 times as tall as wide
    const int band_top = std::max(0, top - margin), band_bottom = std::min(display::screen_height - 1, bottom + margin);
    const int above = std::max(0, (height - (band_bottom - band_top + 1)) / 2);
    int starry = band_bottom + 1;
    for (int i = 0; i < above; ++i) s.rows.push_back(starry++);
    for (int y = band_top; y <= band_bottom; ++y) s.rows.push_back(y);
    while (static_cast<int>(s.rows.size()) < height && starry < display::screen_height) s.rows.push_back(starry++);
    return s;
}

// The stars (white and greys, below the word mark's colours) are kept only where an icon pixel
// covers at most two screen pixels each way: smaller, they would outnumber the strokes, so they
// are put out (index 0, black) first.
std::vector<std::uint8_t> icon_pixels(const display::StillPicture& frame, const Square& s, int size) {
    display::StillPicture shown = frame;
    if (s.width > 2 * size) {
        for (std::uint8_t& i : shown.pixels)
            if (i < 32) i = 0;
    }
    const outputs::Brightness bright = outputs::brightness_of(frame.palette);
    const int height = static_cast<int>(s.rows.size());
    const auto row = [&](int r) { return shown.view().row(s.rows[static_cast<std::size_t>(r)]) + s.left; };
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < size; ++y) {
        const outputs::Span rows = outputs::covered(y, size, height);
        for (int x = 0; x < size; ++x) {
            const auto c = frame.palette[outputs::brightest(bright, row, outputs::covered(x, size, s.width), rows)];
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    return rgb;
}

// The PNG of `pixels` (RGB or RGBA rows).
std::vector<std::uint8_t> png_of(const std::vector<std::uint8_t>& pixels, int size, bool alpha) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, size, size, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    const std::size_t channels = alpha ? 4 : 3;
    for (int y = 0; y < size; ++y) png_write_row(png, pixels.data() + static_cast<std::size_t>(y) * size * channels);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The Windows icon file of the program and its screensaver (their resources, data/windows/): the
// sizes Windows asks for, each as 32-bit rows with their alpha (a DIB, and a mask for the see-
// through pixels), 256 pixels as a PNG, as Windows keeps its largest icons. Written by hand: the
// format is a small table of entries before their images, which no Debian library writes.
constexpr int windows_sizes[] = {16, 24, 32, 48, 64, 256};

void put16(std::vector<std::uint8_t>& out, unsigned v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}

// RGBA rows from RGB or RGBA ones.
std::vector<std::uint8_t> rgba_of(const std::vector<std::uint8_t>& pixels, bool alpha) {
    if (alpha) return pixels;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) out.insert(out.end(), {pixels[i], pixels[i + 1], pixels[i + 2], 255});
    return out;
}

std::vector<std::uint8_t> dib_of(const std::vector<std::uint8_t>& rgba, int size) {
    const std::size_t mask_row = static_cast<std::size_t>((size + 31) / 32 * 4);
    std::vector<std::uint8_t> out;
    put32(out, 40), put32(out, static_cast<std::uint32_t>(size)), put32(out, static_cast<std::uint32_t>(2 * size));
    put16(out, 1), put16(out, 32), put32(out, 0);
    put32(out, static_cast<std::uint32_t>(size * size * 4 + mask_row * size));
    put32(out, 0), put32(out, 0), put32(out, 0), put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {  // bottom-up, blue first
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    for (int y = size - 1; y >= 0; --y) {  // the mask: a set bit for a see-through pixel
        std::vector<std::uint8_t> row(mask_row, 0);
        for (int x = 0; x < size; ++x)
            if (rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<std::uint8_t> ico_of(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& images) {
    std::vector<std::uint8_t> out;
    put16(out, 0), put16(out, 1), put16(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const auto& [size, image] : images) {
        out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
        out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
        out.push_back(0), out.push_back(0);
        put16(out, 1), put16(out, 32);
        put32(out, static_cast<std::uint32_t>(image.size())), put32(out, offset);
        offset += static_cast<std::uint32_t>(image.size());
    }
    for (const auto& image : images) out.insert(out.end(), image.second.begin(), image.second.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: starlit-make-icons DIRECTORY [WINDOWS_ICON.ico]\n");
        return 2;
    }
    starlit_test::FrameTap tap({icon_frame});
    starlit_test::boot_headless(static_cast<float>(golden::seed), {&tap}, icon_frame);
    advert::main_program();
    machine::boot({});
    const auto& frame = tap.frames().at(icon_frame);
    const Square square = around_the_logo(frame);
    std::vector<std::pair<int, std::vector<std::uint8_t>>> windows_images;
    for (int size : sizes) {
        const std::string path = std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) +
                                 "/starlit-advert.png";
        const bool small = size < smallest_logo;
        const std::vector<std::uint8_t> pixels = small ? outputs::small_icon_rgba(size) : icon_pixels(frame, square, size);
        if (!write_file(path, png_of(pixels, size, small))) {
            std::fprintf(stderr, "starlit-make-icons: cannot write %s\n", path.c_str());
            return 1;
        }
        if (std::find(std::begin(windows_sizes), std::end(windows_sizes), size) == std::end(windows_sizes)) continue;
        const std::vector<std::uint8_t> rgba = rgba_of(pixels, small);
        windows_images.emplace_back(size, size == 256 ? png_of(rgba, size, true) : dib_of(rgba, size));
    }
    if (argc == 3 && !write_file(argv[2], ico_of(windows_images))) {
        std::fprintf(stderr, "starlit-make-icons: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
