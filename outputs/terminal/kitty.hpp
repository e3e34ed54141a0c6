#pragma once
// The advert as kitty graphics images: each frame a PNG with the exact palette, scaled by the
// terminal into the image's cells, replacing the one before.
#include "outputs/terminal/image_drawing.hpp"

namespace outputs {

// The picture as a kitty graphics image placed at the cursor, scaled to `columns` by `rows` cells.
std::string kitty_image(const display::Picture& picture, int columns, int rows);

class Kitty final : public ImageDrawing {
private:
    std::string image(const display::Picture& picture, const ImagePlace& place,
                      const display::StillPicture* shown) const override;
    std::string removal() const override;
};

}  // namespace outputs
