#pragma once
// The message line as text. The advert prints its messages with the 8x8 font into the 40x25 cells
// of the graphics screen, so a cell whose 64 pixels are exactly one glyph in one colour over
// colour 0 is known for that character without guessing. When the picture is drawn smaller than
// 8x8 glyphs stay readable, such characters are shown as characters. Only runs of two or more on
// one row with a letter or digit among them count, so that a piece of the logo that happens to
// look like a glyph stays picture: the logo's one-pixel lines match only glyphs made of lines, such
// as the bottom strokes of two digits side by side, which read "__". A star inside a cell makes it
// no glyph, and it is drawn as picture.
#include <cstdint>
#include <string>
#include <vector>

#include "outputs/terminal/cell_screen.hpp"

namespace outputs {

struct TextRun {
    int row = 0, column = 0;            // the first character's cell of the graphics screen (0-based)
    std::string text;                   // printable ASCII; spaces only between characters
    std::vector<std::uint8_t> colours;  // each character's palette index (0 for a space)
};

std::vector<TextRun> find_text_runs(const display::Picture& picture);

// The picture with the runs' cells cleared to colour 0: what the drawing shows around the text.
display::StillPicture without_text(const display::Picture& picture, const std::vector<TextRun>& runs);

// Puts each run's characters into `cells` (laid out by `layout`), in their colours over colour 0,
// centred where the run stands in the picture.
void put_text(const std::vector<TextRun>& runs, const display::Picture& picture, const CellLayout& layout,
              std::vector<ScreenCell>& cells);

}  // namespace outputs
