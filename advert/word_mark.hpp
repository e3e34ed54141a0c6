#pragma once
// The word mark's drawing: a constant list of lines and box outlines.
#include <cstdint>
#include <span>

#include "services/services.hpp"

namespace advert {

// The colour of a primitive: a fixed palette index, or an offset added to `base_colour`.
struct ColourRule {
    bool cycles;
    std::int16_t value;  // the palette index, or the offset (0 to 5)
};

struct Primitive {
    char glyph;  // the character this stroke belongs to, for readers and tests
    std::int16_t x1, y1, x2, y2;
    ColourRule colour;
    Screen::Shape shape;
};

// All 69 primitives in drawing order: the prefix "THE" (9), the board's name (27), the
// telephone number (31 for the digits, 2 for the hyphens).
std::span<const Primitive> word_mark();

}  // namespace advert
