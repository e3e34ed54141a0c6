#pragma once
// The picture as the page's canvas holds it: 320x200 pixels row by row, each red, green, blue
// and 255 (opaque), from the palette already in 8-bit colour.
#include <cstdint>
#include <span>

#include "display/picture.hpp"

namespace outputs {

inline constexpr std::size_t canvas_bytes = display::screen_width * display::screen_height * 4;

void to_canvas_rgba(const display::Picture& picture, std::span<std::uint8_t, canvas_bytes> out);

}  // namespace outputs
