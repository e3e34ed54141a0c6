#pragma once
// The text screen is the console the program was started from: what the advert prints there
// in the text mode is shown on standard output, as the DOS prompt's screen would have shown it.
#include <cstdio>
#include <string>

#include "screen/display.hpp"

namespace screen {

struct ConsoleStyle {
    bool terminal = false;  // cursor positioning and clearing (standard output is a terminal)
    bool colour = false;    // SGR colours (a terminal, and NO_COLOR not set)
};

// The whole text screen as bytes for the console.
// On a terminal: clear, then each row from its first to its last non-blank cell at its own place,
// in its colours, then the cursor at its place. Elsewhere: plain lines up to the cursor's row.
// A blank is a space on background 0; characters go out as UTF-8.
std::string render_text_screen(const Display& display, ConsoleStyle style);

// Where the text screen is shown; nowhere until set.
void set_text_console(std::FILE* out, ConsoleStyle style);

// Shows the text screen on the console: called when the text screen is cleared and at the end.
void present_text_screen(const Display& display);

}  // namespace screen
