#pragma once
// The GIF's bytes: the header with its global colour table, and each frame as one image coded
// over the frame before it: the rectangle that changed, its colours numbered into a table of its
// own or the global one, the unchanged pixels in it transparent when that codes shorter, LZW
// coded (see lzw.hpp) at the recording's size.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "display/picture.hpp"
#include "outputs/files/lzw.hpp"
#include "outputs/fit.hpp"

namespace outputs::gif {

using display::StillPicture;

// An image with no transparent colour.
constexpr int no_transparent_colour = -1;

struct Rect {
    int left, top, width, height;
};

// One GIF image at the screen's resolution: each pixel a number into `colours`, the image's own
// colour table, which holds each colour of the rectangle once (so small tables give small codes),
// or, when `global`, into the global colour table.
struct GifImage {
    Rect area;
    std::vector<std::uint8_t> pixels;    // area.width x area.height
    std::vector<display::Rgb8> colours;  // at most 256
    int transparent = no_transparent_colour;
    bool global = false;  // numbered into the global colour table, with no table of its own
    int bits = 1;         // the code size: every number is below 2^bits
    std::vector<std::uint8_t> codes;  // the LZW data sub-blocks, once coded
};

// The global colour table: the first frame's colours, those it shows first, so that the images
// showing only those colours number them small without a table of their own.
struct GlobalTable {
    std::array<display::Rgb8, 256> colours{};
    std::unordered_map<std::uint32_t, std::uint8_t> index_of;  // by colour, packed in 24 bits
};

// The screen: the recording's size (`map`'s), the global colour table, made here from the first
// frame, and a loop forever.
std::vector<std::uint8_t> header(const StillPicture& first, const PixelMap& map, GlobalTable& global);

// The rectangle's pixels read once: which show what the canvas shows already, which keys they
// use (the palette index, or 256 + index for an unchanged pixel), and how many times the pixels
// change from one to the next with the unchanged ones made transparent and without: the cheap
// measure of how well LZW will code them, since long runs code short.
struct Survey {
    std::vector<std::uint16_t> keys;  // area.width x area.height
    std::array<bool, 512> used{};
    std::size_t plain_changes = 0, see_through_changes = 0;
};

// Codes GIF frames: each coder keeps its own working space, so that several code at once.
class ImageCoder {
public:
    ImageCoder(const PixelMap& map, const GlobalTable& global) : map_(&map), global_(&global) {}

    // The bytes of `frame` shown over `previous` (none for the first frame) for `delay`.
    void encode(const StillPicture& frame, const StillPicture* previous, std::int64_t delay,
                std::vector<std::uint8_t>& bytes);

private:
    // Makes `image_` the image of `frame` over `previous`, what a viewer shows before it (none for
    // the first frame), coded: the rectangle that changed, with the unchanged pixels in it
    // transparent when that gives fewer runs.
    void best_image(const StillPicture& frame, const StillPicture* previous);

    // LZW codes of the image enlarged to the recording's size.
    void code(GifImage& picture);

    // Where the screen rectangle `r` stands in the recording.
    Rect enlarged_area(const Rect& r) const;

    // The image's pixels enlarged by nearest neighbour to `out_area` (the image itself at the
    // screen's exact size).
    const std::vector<std::uint8_t>& enlarge(const GifImage& picture, const Rect& out_area);

    // One image of the GIF: its graphics control extension, its descriptor, its own colour table
    // when it has one, its code size and its LZW codes (see lzw.hpp for why not through giflib).
    void put_image(const GifImage& picture, std::int64_t delay_cs, std::vector<std::uint8_t>& bytes) const;

    const PixelMap* map_;
    const GlobalTable* global_;
    Survey work_;
    GifImage image_;
    LzwCoder lzw_;
    std::vector<std::uint8_t> enlarged_;
};

}  // namespace outputs::gif
