#include "outputs/terminal/sixel.hpp"

#include <sixel.h>

#include <array>
#include <memory>
#include <vector>

#include "outputs/fit.hpp"

namespace outputs {
namespace {

using display::screen_height;
using display::screen_width;

struct OutputUnref {
    void operator()(sixel_output_t* o) const { sixel_output_unref(o); }
};
struct DitherUnref {
    void operator()(sixel_dither_t* d) const { sixel_dither_unref(d); }
};

}  // namespace

std::string sixel_image(const display::Picture& frame, int width, int height) {
    if (width < 1 || height < 1) return {};
    // Only the colours the frame uses go into the sixel palette, each exactly as the frame has
    // it: a few dozen instead of 256, which the encoder goes through band by band.
    const UsedColours used = used_colours(frame);
    unsigned char palette[256 * 3];
    for (int i = 0; i < used.count; ++i) {
        const display::Rgb8 c = used.picture.palette[static_cast<std::size_t>(i)];
        palette[3 * i] = c.r, palette[3 * i + 1] = c.g, palette[3 * i + 2] = c.b;
    }
    const int colours = used.count;
    std::vector<unsigned char> scaled(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const PixelMap map(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = used.picture.view().row(map.row_of[static_cast<std::size_t>(y)]);
        unsigned char* out = &scaled[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
        for (int x = 0; x < width; ++x) out[x] = row[map.column_of[static_cast<std::size_t>(x)]];
    }
    std::string bytes;
    auto write = [](char* data, int size, void* priv) {
        static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
        return size;
    };
    sixel_output_t* made_output = nullptr;
    if (SIXEL_FAILED(sixel_output_new(&made_output, write, &bytes, nullptr))) return {};
    const std::unique_ptr<sixel_output_t, OutputUnref> output(made_output);
    sixel_dither_t* made_dither = nullptr;
    if (SIXEL_FAILED(sixel_dither_new(&made_dither, colours, nullptr))) return {};
    const std::unique_ptr<sixel_dither_t, DitherUnref> dither(made_dither);
    sixel_dither_set_palette(dither.get(), palette);
    sixel_dither_set_pixelformat(dither.get(), SIXEL_PIXELFORMAT_PAL8);
    sixel_dither_set_optimize_palette(dither.get(), 1);  // keep the indices as they are
    if (SIXEL_FAILED(sixel_encode(scaled.data(), width, height, 8, dither.get(), output.get()))) return {};
    return bytes;
}

std::string Sixel::image(const display::Picture& picture, const ImagePlace& place) const {
    return sixel_image(picture, place.width, place.height);
}

}  // namespace outputs
