#pragma once
// Whole frames as pictures for terminals that show pixels: the kitty graphics protocol and sixel.
#include <string>

#include "services/display/picture.hpp"

namespace outputs {

// The picture as a kitty graphics image (a PNG with the exact palette), placed at the cursor and
// scaled by the terminal to `columns` by `rows` cells. Each frame replaces the one before.
std::string kitty_image(const display::Picture& picture, int columns, int rows);

// Deletes the advert's kitty images.
std::string kitty_delete();

// The picture scaled to width x height pixels (nearest neighbour) as sixel, through libsixel, from
// the indexed pixels and their palette: no colour is reduced or dithered.
std::string sixel_image(const display::Picture& picture, int width, int height);

}  // namespace outputs
