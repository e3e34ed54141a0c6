#pragma once
// The picture at the dots of a cell layout, by the rules every output shows the screen with
// (outputs/fit.hpp): one dot a pixel; enlarged by the one enlargement, PixelMap, as the window
// draws it; made smaller, each dot the brightest screen pixel it covers.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "outputs/fit.hpp"
#include "outputs/terminal/cell_layout.hpp"

namespace outputs {

// The palette index each dot shows, and the colours and brightness of the palette.
class Dots {
public:
    // Where the dots go: the enlargement is worked out here, once, where the layout holds more
    // dots than the screen has pixels.
    void place(const CellLayout& layout);
    // Takes the dots of `picture`.
    void sample(const display::Picture& picture);

    int wide() const { return wide_; }
    int high() const { return high_; }
    std::uint8_t index(int dot_x, int dot_y) const { return dots_[static_cast<std::size_t>(dot_y * wide_ + dot_x)]; }
    int brightness(std::uint8_t index) const { return brightness_[index]; }
    std::uint32_t rgb(std::uint8_t index) const { return rgb_[index]; }  // as 0xRRGGBB

private:
    int wide_ = 0, high_ = 0;
    bool exact_ = true;  // every screen pixel one dot or more
    std::optional<PixelMap> enlarged_;
    const std::uint8_t* dots_ = nullptr;  // wide_ by high_: the picture's own pixels, or taken_
    std::vector<std::uint8_t> taken_;     // the dots, where they are not the screen's pixels
    Brightness brightness_{};
    std::array<std::uint32_t, 256> rgb_{};
};

}  // namespace outputs
