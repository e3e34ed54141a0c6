#pragma once
// The picture every output reads: one finished frame of the graphics screen, its palette indices
// and its palette in today's 8-bit colour. The machine makes one a frame; outputs only read it.
#include <array>
#include <cstdint>
#include <vector>

#include "display/display.hpp"

namespace display {

struct Rgb8 {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

using Palette8 = std::array<Rgb8, 256>;

// A colour as one number, 0xRRGGBB.
constexpr std::uint32_t rgb_value(Rgb8 c) { return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b; }

// The VGA DAC keeps 6 bits per channel; today's screens take 8. The one rule for every output:
// round(v x 255 / 63), so 0 stays 0 and 63 becomes 255.
std::uint8_t dac_to_8bit(std::uint8_t v);
// Its exact inverse for the 64 values it gives: for reading pictures back.
std::uint8_t dac_from_8bit(std::uint8_t v);

Palette8 to_8bit(const std::array<Rgb6, 256>& palette);

// One frame as the outputs see it. It refers to the machine's frame and lasts until the next
// frame begins; an output that keeps a frame keeps a StillPicture.
class Picture {
public:
    Picture(const Pixels& pixels, const Palette8& palette) : pixels_(&pixels), palette_(&palette) {}

    const Pixels& pixels() const { return *pixels_; }
    const Palette8& palette() const { return *palette_; }
    std::uint8_t index(int x, int y) const { return (*pixels_)[static_cast<std::size_t>(y * screen_width + x)]; }
    Rgb8 colour(int x, int y) const { return (*palette_)[index(x, y)]; }
    const std::uint8_t* row(int y) const { return pixels_->data() + y * screen_width; }

private:
    const Pixels* pixels_;
    const Palette8* palette_;
};

// A picture kept past its frame: by recorders, screenshots and tests.
struct StillPicture {
    Pixels pixels{};
    Palette8 palette{};

    StillPicture() = default;
    explicit StillPicture(const Picture& p) : pixels(p.pixels()), palette(p.palette()) {}
    Picture view() const { return {pixels, palette}; }
    std::uint8_t index(int x, int y) const { return pixels[static_cast<std::size_t>(y * screen_width + x)]; }
    std::uint8_t& pixel(int x, int y) { return pixels[static_cast<std::size_t>(y * screen_width + x)]; }
    friend bool operator==(const StillPicture&, const StillPicture&) = default;
};

// A frame of the display model as a still picture (for tests and tools that build frames).
StillPicture still_of(const Frame& frame);

// Which pixels of a row differ between two pictures: the first and last differing column, or
// nothing. The one scan for what changed since the last frame.
struct RowChange {
    int left, right;  // inclusive; left > right when the row is unchanged
    bool changed() const { return left <= right; }
};
RowChange row_change(const std::uint8_t* now, const std::uint8_t* was);

// A run of rows that changed from one picture to the next, across the columns that changed in any
// of them: columns [left, right), rows [top, bottom) of the screen.
struct ChangedRun {
    int left, right, top, bottom;
};
// The runs from `was` to `now`, top to bottom: what a display that keeps its last picture redraws.
std::vector<ChangedRun> changed_runs(const Picture& now, const Picture& was);

}  // namespace display
