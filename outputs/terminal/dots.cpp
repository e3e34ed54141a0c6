/*
 * Turns a picture into one palette index per dot, in two steps. place() runs for each layout and
 * settles whether the dots are the screen's own pixels, an enlargement or a reduction. sample()
 * then runs for each picture, and has to follow every place() before a dot is read, because
 * place() may reallocate the buffer.
 */
#include "outputs/terminal/dots.hpp"

#include <cstddef>

#include "outputs/terminal/colours.hpp"

namespace outputs {

using display::screen_height;
using display::screen_width;

void Dots::place(const CellLayout& layout) {
    wide_ = layout.dots_wide;
    high_ = layout.dots_high;
    exact_ = layout.exact;
    enlarged_.reset();
    if (exact_ && (wide_ != screen_width || high_ != screen_height)) enlarged_.emplace(wide_, high_);
    taken_.assign(exact_ && !enlarged_ ? 0 : static_cast<std::size_t>(wide_) * static_cast<std::size_t>(high_), 0);
}

void Dots::sample(const display::Picture& picture) {
    brightness_ = brightness_of(picture.palette());
    rgb_ = rgb_palette(picture);
    if (exact_ && !enlarged_) {
        // Nothing is copied here, so the picture must outlive every read of a dot until the next
        // sample().
        dots_ = picture.row(0);  // one dot a pixel
        return;
    }
    dots_ = taken_.data();
    const auto screen_row = [&picture](int r) { return picture.row(r); };
    const auto dot_row = [this](int y) { return taken_.data() + static_cast<std::ptrdiff_t>(y) * wide_; };
    if (enlarged_) {
        enlarged_->enlarge({0, 0, screen_width, screen_height}, screen_row, dot_row, [](std::uint8_t i) { return i; });
        return;
    }
    for (int y = 0; y < high_; ++y) {
        const Span rows = covered(y, high_, screen_height);
        std::uint8_t* out = dot_row(y);
        for (int x = 0; x < wide_; ++x) out[x] = brightest(brightness_, screen_row, covered(x, wide_, screen_width), rows);
    }
}

}  // namespace outputs
