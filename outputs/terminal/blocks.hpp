#pragma once
// The advert drawn with text: each character cell an upper half block, its foreground the upper
// pixel and its background the lower one. Only the cells that changed are sent again.
#include <cstdint>
#include <string>
#include <vector>

#include "services/display/picture.hpp"

namespace outputs {

struct BlockLayout {
    int factor = 1;       // screen columns per cell column
    int columns = 320;    // cells across
    int half_rows = 200;  // half cells down (two per cell row)
    int rows = 100;       // cells down
    int left = 1, top = 1;  // the picture's first cell, 1-based, centred in the terminal
    friend bool operator==(const BlockLayout&, const BlockLayout&) = default;
};

// One cell column per screen column and two screen rows per cell row when the terminal has
// 320x100 cells; otherwise the smallest integer factor that fits, 4:3 as well as cells allow.
// Returns nothing when the terminal is too small even for that (fewer than 16 by 6 cells).
bool layout_blocks(int terminal_columns, int terminal_rows, BlockLayout& layout);

enum class ColourDepth { TrueColour, Palette256 };

// The xterm 256-colour index nearest to an RGB colour (the 6x6x6 cube and the grey ramp).
int nearest_xterm_256(std::uint8_t r, std::uint8_t g, std::uint8_t b);

class BlockRenderer {
public:
    BlockRenderer(BlockLayout layout, ColourDepth depth) : layout_(layout), depth_(depth) {}

    // The bytes that bring the terminal from what it shows to `frame`: the changed cells only,
    // nothing at all for an unchanged frame. The first call draws every cell.
    std::string render(const display::Picture& picture);

private:
    BlockLayout layout_;
    ColourDepth depth_;
    std::vector<std::uint64_t> shown_;  // per cell: upper and lower colour; empty = nothing shown yet
};

}  // namespace outputs
