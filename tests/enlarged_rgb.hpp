#pragma once
// A picture enlarged by the outputs' one rule (PixelMap) as RGB triples, row by row: what a
// window or a terminal image of that size shows, for the tests that compare screenshots.
#include <cstdint>
#include <vector>

#include "display/picture.hpp"
#include "outputs/fit.hpp"

namespace starlit_test {

struct Rgb {
    std::uint8_t r, g, b;
};
static_assert(sizeof(Rgb) == 3);

inline std::vector<Rgb> enlarged_rgb(const display::Picture& picture, int width, int height) {
    std::vector<Rgb> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const outputs::PixelMap map(width, height);
    map.enlarge(
        {0, 0, display::screen_width, display::screen_height}, [&](int row) { return picture.row(row); },
        [&](int y) { return &out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)]; },
        [&](std::uint8_t index) {
            const display::Rgb8 c = picture.palette()[index];
            return Rgb{c.r, c.g, c.b};
        });
    return out;
}

}  // namespace starlit_test
