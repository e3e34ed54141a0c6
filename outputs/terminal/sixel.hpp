#pragma once
// The advert as sixel images, from the indexed pixels and their palette: no colour is reduced or
// dithered. Sixel gives each colour as a percentage of full, so a colour reaches the terminal
// within 2/255 of the palette's; the pixels and their indices are exact.
//
// A whole image goes through libsixel. A terminal that stacks images (xterm, foot: see
// stacks_sixel_images) is sent, after the first, only the pixels whose colour changed, over the
// last image, with every other pixel transparent: a few hundred pixels a frame (the stars), a
// quarter of the bytes.
#include "outputs/terminal/image_drawing.hpp"

namespace outputs {

// The picture scaled to width x height pixels (nearest neighbour) as sixel; empty for an empty size.
std::string sixel_image(const display::Picture& picture, int width, int height);

// The pixels of `picture` whose colour is not `shown`'s, scaled as sixel_image scales them, as a
// sixel image of the same size whose other pixels are transparent: drawn over sixel_image(shown)
// it shows `picture`. Empty when no pixel's colour changed.
std::string sixel_changes(const display::Picture& shown, const display::Picture& picture, int width, int height);

// The sixel colour definition of `c` (#n;2;r;g;b, in whole percent), as libsixel writes it.
std::string sixel_colour(int n, display::Rgb8 c);

class Sixel final : public ImageDrawing {
public:
    explicit Sixel(bool stacks = false) : stacks_(stacks) {}

private:
    std::string image(const display::Picture& picture, const ImagePlace& place,
                      const display::StillPicture* shown) const override;
    bool stacks_;
};

}  // namespace outputs
