#pragma once
// The picture sampled at the dots of a cell layout: the palette index each dot shows.
#include <cstdint>
#include <vector>

#include "outputs/fit.hpp"
#include "outputs/terminal/cell_layout.hpp"

namespace outputs {

// The palette index a dot shows. Made smaller: the brightest of the screen pixels it covers, by
// the rule of outputs/fit.hpp. Enlarged: the pixel `enlarged` maps it to.
class DotSampler {
public:
    DotSampler(const display::Picture& picture, const CellLayout& layout, const PixelMap* enlarged = nullptr);
    std::uint8_t index(int dot_x, int dot_y) const {
        if (layout_.exact) {
            if (!enlarged_) return picture_.row(dot_y)[dot_x];  // one dot a pixel
            return picture_.row(enlarged_->row_of[static_cast<std::size_t>(dot_y)])[enlarged_->column_of[static_cast<std::size_t>(dot_x)]];
        }
        return smaller(dot_x, dot_y);
    }
    int brightness(std::uint8_t index) const { return brightness_[index]; }

private:
    std::uint8_t smaller(int dot_x, int dot_y) const;

    const display::Picture& picture_;
    const CellLayout& layout_;
    const PixelMap* enlarged_;
    Brightness brightness_;
    std::vector<Span> columns_, rows_;  // made smaller: the screen columns and rows each dot covers
};

}  // namespace outputs
