#pragma once
// The advert as sixel images, from the indexed pixels and their palette: no colour is reduced or
// dithered. Sixel gives each colour as a percentage of full, so a colour reaches the terminal
// within 2/255 of the palette's; the pixels and their indices are exact.
//
// The images are written here, not by libsixel (why: at sixel_image). A terminal that stacks
// images (xterm, foot: see stacks_sixel_images) is sent, after the first, only the pixels whose
// colour changed, over the last image, with every other pixel transparent: a few hundred pixels a
// frame (the stars), about a third of the bytes of a whole image, and fewer still where a second
// image a cell row or two lower takes the stars the first image's bands would split.
#include <string>
#include <vector>

#include "outputs/terminal/image_drawing.hpp"

namespace outputs {

// The picture scaled to width x height pixels (nearest neighbour) as sixel; empty for an empty size.
std::string sixel_image(const display::Picture& picture, int width, int height);

// One sixel image of the changes: its first row in pixels from the picture's top (whole cells of
// the terminal) and its bytes.
struct SixelImage {
    int top = 0;
    std::string bytes;
    friend bool operator==(const SixelImage&, const SixelImage&) = default;
};

// The pixels of `picture` whose colour is not `shown`'s, scaled as sixel_image scales them, as
// sixel images whose other pixels are transparent, each as wide as the picture and reaching to its
// foot: drawn over sixel_image(shown) they show `picture`. Most often one image from the top;
// pixels that one would split across two bands can go in others that begin lower, at a row of
// cells `cell_height` pixels high (0: not known, one image), when that costs fewer bytes. None
// when no pixel's colour changed.
std::vector<SixelImage> sixel_changes(const display::Picture& shown, const display::Picture& picture, int width, int height,
                                      int cell_height = 0);

// The sixel colour definition of `c` (#n;2;r;g;b, in whole percent, rounded).
std::string sixel_colour(int n, display::Rgb8 c);

// Whole images over a link too slow for them at 70 a second are made smaller, 640x480 or 320x240
// (every screen pixel still at least one image pixel, the picture 4:3), so that 60 a second fit
// the bytes a second the link is measured to take, an image's bytes taken as in proportion to its
// scale; a link that grows faster later keeps the smaller image. Images of the changes are small
// already and keep their size.
class Sixel final : public ImageDrawing {
public:
    explicit Sixel(bool stacks = false) : stacks_(stacks) {}
    void pace(long long bytes_a_second) override;

private:
    std::string image(const display::Picture& picture, const ImagePlace& place,
                      const display::StillPicture* shown) const override;
    bool stacks_;
    mutable std::size_t last_bytes_ = 0;  // of the last whole image
};

}  // namespace outputs
