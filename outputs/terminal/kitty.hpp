#pragma once
// The advert as kitty graphics images: each frame a PNG with the exact palette at the size it is
// shown, placed at its own pixel size, replacing the one before.
#include "outputs/terminal/image_drawing.hpp"

namespace outputs {

// The picture as a kitty graphics image placed at the cursor, enlarged to `width` by `height` pixels.
std::string kitty_image(const display::Picture& picture, int width, int height);

class Kitty final : public ImageDrawing {
private:
    std::string image(const display::Picture& picture, const ImagePlace& place,
                      const display::StillPicture* shown) const override;
    std::string removal() const override;
};

}  // namespace outputs
