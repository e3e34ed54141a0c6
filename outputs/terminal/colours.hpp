#pragma once
// The terminal's colours: the picture's palette as 24-bit colours, and the nearest of xterm's 256
// where the terminal takes no more.
#include <array>
#include <cstdint>

#include "display/picture.hpp"

namespace outputs {

// The palette of a picture as 0xRRGGBB.
inline std::array<std::uint32_t, 256> rgb_palette(const display::Picture& picture) {
    std::array<std::uint32_t, 256> rgb{};
    for (std::size_t i = 0; i < 256; ++i) rgb[i] = display::rgb_value(picture.palette()[i]);
    return rgb;
}

enum class ColourDepth { TrueColour, Palette256 };

// The xterm 256-colour index (of the 6x6x6 cube and the grey ramp) that looks nearest to a colour:
// nearest in the Oklab space, in which equal distances look about equally different, with the
// hue weighted above lightness and chroma, so that hues next to each other on the logo stay apart
// where plain RGB distance would merge them.
int nearest_xterm_256(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace outputs
