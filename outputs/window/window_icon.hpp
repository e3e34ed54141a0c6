#pragma once
// The program's small icon, a design of its own in the advert's colours: a white star with a
// yellow glow over a cove, a bowl shaded from the logo's green to its cyan, on a rounded tile of
// the night sky with transparent corners (and, from 32 pixels, three far stars). Drawn from shapes
// in the unit square, each pixel the average of 16x16 samples, so every size comes from the same
// drawing and the same code always gives the same bytes: the icon files below 64 pixels
// (tools/make-icons.cpp) and the window's own icon.
#include <cstdint>
#include <vector>

namespace outputs {

// The icon `size` pixels square, RGBA a row after the other.
std::vector<std::uint8_t> small_icon_rgba(int size);

}  // namespace outputs
