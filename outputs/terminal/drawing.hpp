#pragma once
// One way of drawing the advert in a terminal. Each is laid out for the terminal's size, then
// turns each frame into the bytes that bring the terminal from what it shows to that frame.
#include <string>

#include "display/picture.hpp"

namespace outputs {

// The terminal's size in cells and, when it says, the size of one cell in pixels (0 when not).
struct TerminalSize {
    int columns = 80, rows = 24;
    int cell_width = 0, cell_height = 0;
};

class Drawing {
public:
    virtual ~Drawing() = default;
    // Lays the picture out in a terminal of this size; the next picture is drawn whole.
    virtual void place(const TerminalSize& size) = 0;
    // The bytes that bring the terminal from what it shows to `picture`; empty when nothing changed.
    virtual std::string picture(const display::Picture& picture) = 0;
    // The bytes that take the drawing off the terminal (the terminal is cleared after them); the
    // next picture is drawn whole.
    virtual std::string forget() = 0;
};

}  // namespace outputs
