#pragma once
// The services the advert calls: the display, the keyboard, the time of day and its random
// numbers, each with the effect the DOS program relied on. They all work on the one display
// model (display/display.hpp); a failure ends the program with the runtime's report.
#include <string>

#include "services/number.hpp"

namespace Screen {
using services::Number;

enum class ScreenMode {
    Text,             // the colour text screen
    Graphics320x200,  // 320 by 200 pixels in 256 colours; text in 40 by 25 cells of 8 by 8
};

enum class Shape { Line, Box, FilledBox };

// Clears the whole current screen with the current colours; the cursor goes to row 1, column 1.
void clear();

// Switches the display and clears it. The graphics mode also loads the VGA default palette, and
// its text colour is 15. Text coming from the graphics mode keeps that mode's 40 columns.
void set_mode(ScreenMode mode);

// In the text mode: 80 by 25 switches to the 80-column colour text screen and clears it; asking
// for the size already set does nothing. Anything else is "Illegal function call".
void set_text_size(int columns, int rows);

// Draws a line, a box outline or a filled box, clipped to the screen. Only the graphics mode.
// End points are integers or Numbers (converted to integers); of either only the low 16 bits count.
void draw(Number x1, Number y1, Number x2, Number y2, Number colour, Shape shape);
void draw(int x1, int y1, int x2, int y2, Number colour, Shape shape);

// Graphics mode: the palette index (0 to 255) of text printed afterwards.
void set_colour(Number foreground);
// Text mode: foreground 0 to 31 (16 to 31 blink) and background 0 to 15.
void set_colour(Number foreground, Number background);

// Rows 1 to 25; columns 1 to 40 in the graphics mode, 1 to the screen's width in the text mode.
void move_cursor(Number row, Number column);

// Writes a code page 437 text from the cursor on, one cell a character; with `line_end` the
// cursor then goes to column 1 of the next row.
void print(const std::string& text, bool line_end);

}  // namespace Screen

namespace Keyboard {
// Never waits. The empty text when no key waits; otherwise takes one key from the keyboard
// buffer: one character, or code 0 and the scan code for a function, cursor or editing key.
// This is the end of a frame: the machine shows the finished frame and keeps the frame rate.
std::string poll();
}  // namespace Keyboard

namespace Clock {
// The time of day: ((hours x 60 + minutes) x 60 + seconds) + hundredths / 100.
services::Number seconds_since_midnight();
}  // namespace Clock

namespace Random {
// Starts the sequence from a value; equal values give equal sequences on every platform.
void seed(double value);
// The next value r, 0 <= r < 1, a multiple of 2^-24.
services::Number next();
}  // namespace Random
