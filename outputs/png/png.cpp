/*
 * Converts between 8-bit palette pictures and PNG data through libpng. Both writers share one
 * template encoder, which asks a callable for each row and appends the encoded bytes to a string,
 * so no file is involved. The reader goes from a file straight into a still picture and takes only
 * the display's exact format. libpng reports errors by jumping back to the setjmp point, where
 * each direction frees its structures and returns false.
 */
#include "outputs/png/png.hpp"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>


namespace outputs {
using display::Picture;
using display::screen_height;
using display::screen_width;

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The PNG through libpng into a string, `width` by `height` pixels whose row y `row(y)` gives,
// with the first `entries` palette entries. Returns false on a libpng error.
template <typename Row>
bool encode_png(const display::Palette8& palette, int width, int height, Row row, std::string* memory, int entries) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Has to come before the libpng calls below: an error in any of them lands here, as if setjmp
    // had returned non-zero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // The flush function is empty rather than null, because libpng would otherwise use its default
    // one, which treats the string pointer as a FILE.
    png_set_write_fn(
        png, memory,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        const display::Rgb8 c = palette[static_cast<std::size_t>(i)];
        colours[i] = {c.r, c.g, c.b};
    }
    // A PNG palette holds 1 to 256 colours, so 0 entries becomes 1 and 300 becomes 256. Pixel
    // values need to stay below the number written.
    png_set_PLTE(png, info, colours, std::clamp(entries, 1, 256));
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string indexed_png_bytes(const Picture& picture, int entries) {
    std::string out;
    if (!encode_png(picture.palette(), screen_width, screen_height, [&](int y) { return picture.row(y); }, &out, entries)) {
        // An error midway leaves the bytes written so far; they are dropped, so that an empty
        // string means failure.
        out.clear();
    }
    return out;
}

std::string indexed_png_bytes(const std::uint8_t* pixels, int width, int height, const display::Palette8& palette,
                              int entries) {
    std::string out;
    // Rows are packed with no padding: at width 320, row 2 starts at byte 640. Widening y first
    // keeps the product from overflowing an int.
    const auto row = [&](int y) { return pixels + static_cast<std::ptrdiff_t>(y) * width; };
    if (!encode_png(palette, width, height, row, &out, entries)) out.clear();
    return out;
}

// `picture` is good only after true: a file cut short within its rows fails once the palette and
// some pixels have been overwritten.
bool read_indexed_png(const std::string& path, display::StillPicture& picture) {
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, in.get());
    png_read_info(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    // Nothing is converted or scaled. Even a palette of 255 colours is refused, as the loop below
    // reads all 256.
    const bool fits = png_get_image_width(png, info) == screen_width &&
                      png_get_image_height(png, info) == screen_height &&
                      png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
                      png_get_PLTE(png, info, &colours, &count) && count == 256;
    if (!fits) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // `colours` points into libpng's own storage, so the palette is copied before the structures
    // are destroyed.
    for (int i = 0; i < 256; ++i) {
        picture.palette[static_cast<std::size_t>(i)] = {colours[i].red, colours[i].green, colours[i].blue};
    }
    for (int y = 0; y < screen_height; ++y) {
        png_read_row(png, &picture.pixels[static_cast<std::size_t>(y * screen_width)], nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace outputs
