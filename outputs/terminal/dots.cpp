#include "outputs/terminal/dots.hpp"

namespace outputs {

using display::screen_height;
using display::screen_width;

DotSampler::DotSampler(const display::Picture& picture, const CellLayout& layout, const PixelMap* enlarged)
    : picture_(picture), layout_(layout), enlarged_(enlarged), brightness_(brightness_of(picture.palette())) {
    if (layout.exact) return;
    for (int x = 0; x < layout.dots_wide; ++x) columns_.push_back(covered(x, layout.dots_wide, screen_width));
    for (int y = 0; y < layout.dots_high; ++y) rows_.push_back(covered(y, layout.dots_high, screen_height));
}

std::uint8_t DotSampler::smaller(int dot_x, int dot_y) const {
    return brightest(brightness_, [this](int r) { return picture_.row(r); }, columns_[static_cast<std::size_t>(dot_x)],
                     rows_[static_cast<std::size_t>(dot_y)]);
}

}  // namespace outputs
