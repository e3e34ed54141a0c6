/*
 * Expands palette indices to four bytes each; the write pointer is unchecked, so the picture must
 * have exactly canvas_bytes / 4 pixels.
 */
#include "outputs/web/canvas.hpp"

namespace outputs {

void to_canvas_rgba(const display::Picture& picture, std::span<std::uint8_t, canvas_bytes> out) {
    const display::Palette8& palette = picture.palette();
    std::uint8_t* at = out.data();
    for (const std::uint8_t index : picture.pixels()) {
        const display::Rgb8 c = palette[index];
        *at++ = c.r, *at++ = c.g, *at++ = c.b, *at++ = 255;
    }
}

}  // namespace outputs
