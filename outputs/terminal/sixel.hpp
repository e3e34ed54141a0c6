#pragma once
// The advert as sixel images, through libsixel, from the indexed pixels and their palette: no
// colour is reduced or dithered. Sixel gives each colour as a percentage of full, so a colour
// reaches the terminal within 2/255 of the palette's; the pixels and their indices are exact.
#include "outputs/terminal/image_drawing.hpp"

namespace outputs {

// The picture scaled to width x height pixels (nearest neighbour) as sixel; empty for an empty size.
std::string sixel_image(const display::Picture& picture, int width, int height);

class Sixel final : public ImageDrawing {
private:
    std::string image(const display::Picture& picture, const ImagePlace& place) const override;
};

}  // namespace outputs
