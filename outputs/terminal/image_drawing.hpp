#pragma once
// What the pixel drawings (kitty graphics and sixel) share: where the image goes and how large it
// is, and a new image only when the frame changed.
#include <optional>

#include "outputs/terminal/drawing.hpp"

namespace outputs {

// The image in the terminal: its first cell (1-based), the cells it covers, its size in pixels,
// and the height of a cell in pixels as the terminal gives it.
struct ImagePlace {
    int left = 1, top = 1, columns = 0, rows = 0;
    int width = 0, height = 0;  // 0 by 0: the terminal has no row to spare for it
    int cell_height = 0;        // 0: the terminal does not say
    friend bool operator==(const ImagePlace&, const ImagePlace&) = default;
};

// Sized from whole cells (8x16 pixels when the terminal does not say) and never in the last row,
// where an image makes the terminal scroll. The largest whole multiple of 320x240 up to 960x720
// that fits: larger images cost the program and the terminal more than the eye gains, and hold
// the frame rate back; or up to `most_times` times 320x240, for a slow link. Smaller terminals
// get the largest 4:3 area that fits. Centred, to a cell.
ImagePlace place_image(const TerminalSize& size, int most_times = 3);

// The picture with its colours numbered in the order they first appear, 0 up, and the palette
// to match: a few dozen colours instead of 256, for images that carry their palette each time.
struct UsedColours {
    display::StillPicture picture;
    int count = 0;
};
UsedColours used_colours(const display::Picture& picture);

class ImageDrawing : public Drawing {
public:
    void place(const TerminalSize& size) override;
    std::string picture(const display::Picture& picture) override;
    std::string forget() override;
    void clear_with(const std::string& bytes) override { clear_bytes_ = bytes; }
    const ImagePlace& where() const { return place_; }

protected:
    // The image made at most `most_times` times 320x240 (at least 320x240 where it fits): the
    // next picture is drawn whole, on a cleared screen, when that changes its size.
    void limit_size(int most_times);
    int most_times() const { return most_times_; }
    // The image of `picture` at `place`, with the cursor at its first cell; `shown` is the picture
    // the terminal shows there now, if any. Empty: nothing to send.
    virtual std::string image(const display::Picture& picture, const ImagePlace& place,
                              const display::StillPicture* shown) const = 0;
    // The bytes that remove the image (the terminal's clear does, for most).
    virtual std::string removal() const { return {}; }

private:
    ImagePlace place_;
    TerminalSize size_;
    int most_times_ = 3;
    bool clear_ = false;  // the last image was of another size
    std::string clear_bytes_ = "\x1b[0m\x1b[2J";
    std::optional<display::StillPicture> sent_;
};

}  // namespace outputs
