#pragma once
// The character cells the terminal shows, and the bytes that bring it from what it shows to new
// cells: only the cells that changed are sent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "outputs/terminal/cell_layout.hpp"
#include "outputs/terminal/colours.hpp"

namespace outputs {

// One character cell: a Unicode character in a foreground colour over a background colour.
struct ScreenCell {
    char32_t character = U' ';
    std::uint32_t foreground = 0, background = 0;
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// The cells of the picture as the terminal shows them: sends only the cells that changed, in as
// few bytes as it can. A cell is sent as it looks: a space in any foreground, an upper half block
// as the lower one with its colours swapped, whichever needs no new colour; a colour is set only
// when it changes; the cursor goes to the next changed cell by the shortest move (relative moves,
// CR LF, or the unchanged cells between written again when that is shorter). In the 16 colours
// (Ansi16, Console16), each colour is the nearest of them, on the eight backgrounds, and for a
// board terminal (Ansi16) the characters go out in code page 437.
class CellScreen {
public:
    explicit CellScreen(ColourDepth depth) : depth_(depth) {}
    // `cells` row by row, `layout.columns` to a row. The first call after forget() sends every cell.
    std::string update(const CellLayout& layout, const std::vector<ScreenCell>& cells);
    void forget() { shown_.clear(); }

private:
    const std::string& colour(bool foreground, std::uint32_t rgb);
    // Writes the cells at `order` (indices into `cells`) one after the other, from where `shown`
    // says the terminal stands, and keeps `shown` up to date.
    std::string write_cells(const CellLayout& layout, const std::vector<ScreenCell>& cells, const std::vector<std::size_t>& order,
                            std::vector<ScreenCell>& shown);

    ColourDepth depth_;
    std::vector<ScreenCell> shown_, trial_;
    std::vector<ScreenCell> sixteen_;  // this update's cells in the 16 colours, for Ansi16 and Console16
    std::vector<std::size_t> changed_;  // this update's changed cells
    std::unordered_map<std::uint32_t, std::string> codes_;  // SGR parameters by colour, the foreground's with bit 24
};

}  // namespace outputs
