#pragma once
// The cells around the picture: the terminal's screen cleared to the monitor's black before any
// drawing is laid out in it, so that beside and below the 4:3 picture no terminal shows its own
// background (white, in a light theme), whichever way the picture is drawn.
#include <string>

#include "outputs/terminal/colours.hpp"
#include "outputs/terminal/drawing.hpp"

namespace outputs {

// The SGR parameters of a black background at these colours: 48;2;0;0;0 in 24-bit, 48;5;16 (the
// 256 colours' own black, which no theme changes) in the 256, 40 in 16 or 8.
std::string black_background(ColourDepth depth);

// The most cells written one by one as black spaces, across and down: an 8K screen in a font of
// four pixels a cell; a terminal said to be larger (a caller's made-up size) is filled that far.
inline constexpr int most_blank_columns = 2048, most_blank_rows = 1024;

// The bytes that clear a screen of `size` to black: an erase with the black background set and,
// where the terminal's erase does not fill with the colour set (`erases_in_background` false: no
// `bce` in its description), every cell written as a black space; the colours reset after. The
// cursor is left anywhere.
std::string black_screen(ColourDepth depth, bool erases_in_background, const TerminalSize& size);

}  // namespace outputs
