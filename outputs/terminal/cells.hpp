#pragma once
// What the character drawings (half blocks and braille) share: where the picture goes in the
// cells, the colour of a dot, the terminal's colours, and the cells sent as they change.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "outputs/fit.hpp"
#include "outputs/terminal/drawing.hpp"

namespace outputs {

// The picture in a grid of dots, `dots_x` by `dots_y` to a cell.
struct CellLayout {
    int dots_x = 1, dots_y = 2;            // dots in a cell, across and down
    int dots_wide = 320, dots_high = 200;  // the picture's size in dots
    int columns = 320, rows = 100;         // cells it takes
    int left = 1, top = 1;                 // its first cell, 1-based, centred in the terminal
    bool exact = true;                     // every screen pixel one dot or more
    friend bool operator==(const CellLayout&, const CellLayout&) = default;
};

// Where the terminal holds 320x200 dots, every screen pixel is one dot or more: the largest area
// that shows the picture at 4:3 on the terminal's cells (twice as tall as wide when it does not
// say), as near to 4:3 as it can be without fewer dots than pixels either way, the screen enlarged
// to it by the window's rule. Smaller terminals get the largest 4:3 area, the picture made smaller.
CellLayout lay_out_cells(const TerminalSize& size, int dots_x, int dots_y);

// The palette index a dot shows. Made smaller: the brightest of the screen pixels it covers, by
// the rule of outputs/fit.hpp. Enlarged: the pixel `enlarged` maps it to.
class DotSampler {
public:
    DotSampler(const display::Picture& picture, const CellLayout& layout, const PixelMap* enlarged = nullptr);
    std::uint8_t index(int dot_x, int dot_y) const {
        if (layout_.exact) {
            if (!enlarged_) return picture_.row(dot_y)[dot_x];  // one dot a pixel
            return picture_.row(enlarged_->row_of[static_cast<std::size_t>(dot_y)])[enlarged_->column_of[static_cast<std::size_t>(dot_x)]];
        }
        return smaller(dot_x, dot_y);
    }
    int brightness(std::uint8_t index) const { return brightness_[index]; }

private:
    std::uint8_t smaller(int dot_x, int dot_y) const;

    const display::Picture& picture_;
    const CellLayout& layout_;
    const PixelMap* enlarged_;
    Brightness brightness_;
    std::vector<Span> columns_, rows_;  // made smaller: the screen columns and rows each dot covers
};

// The palette of a picture as 0xRRGGBB.
inline std::array<std::uint32_t, 256> rgb_palette(const display::Picture& picture) {
    std::array<std::uint32_t, 256> rgb{};
    for (std::size_t i = 0; i < 256; ++i) rgb[i] = display::rgb_value(picture.palette()[i]);
    return rgb;
}

enum class ColourDepth { TrueColour, Palette256 };

// The xterm 256-colour index (of the 6x6x6 cube and the grey ramp) that looks nearest to a colour:
// nearest in the Oklab space, in which equal distances look about equally different, with the
// hue weighted above lightness and chroma, so that hues next to each other on the logo stay apart
// where plain RGB distance would merge them.
int nearest_xterm_256(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// One character cell: a Unicode character in a foreground colour over a background colour.
struct Cell {
    char32_t character = U' ';
    std::uint32_t foreground = 0, background = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The cells of the picture as the terminal shows them: sends only the cells that changed, in as
// few bytes as it can. A cell is sent as it looks: a space in any foreground, an upper half block
// as the lower one with its colours swapped, whichever needs no new colour; a colour is set only
// when it changes; the cursor goes to the next changed cell by the shortest move (relative moves,
// CR LF, or the unchanged cells between written again when that is shorter).
class CellScreen {
public:
    explicit CellScreen(ColourDepth depth) : depth_(depth) {}
    // `cells` row by row, `layout.columns` to a row. The first call after forget() sends every cell.
    std::string update(const CellLayout& layout, const std::vector<Cell>& cells);
    void forget() { shown_.clear(); }

private:
    const std::string& colour(bool foreground, std::uint32_t rgb);
    // Writes the cells at `order` (indices into `cells`) one after the other, from where `shown`
    // says the terminal stands, and keeps `shown` up to date.
    std::string write_cells(const CellLayout& layout, const std::vector<Cell>& cells, const std::vector<std::size_t>& order,
                            std::vector<Cell>& shown);

    ColourDepth depth_;
    std::vector<Cell> shown_, trial_;
    std::vector<std::size_t> changed_;  // this update's changed cells
    std::unordered_map<std::uint32_t, std::string> codes_;  // SGR parameters by colour, the foreground's with bit 24
};

}  // namespace outputs
