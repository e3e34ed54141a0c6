#pragma once
// One way of drawing the advert in a terminal. Each is laid out for the terminal's size, then
// turns each frame into the bytes that bring the terminal from what it shows to that frame.
#include <algorithm>
#include <string>

#include "display/picture.hpp"

namespace outputs {

// The terminal's size in cells and, when it says, the size of one cell in pixels (0 when not).
struct TerminalSize {
    int columns = 80, rows = 24;
    int cell_width = 0, cell_height = 0;
};

// The most a terminal can say of any of its sizes: the kernel keeps each in 16 bits.
inline constexpr int most_terminal_size = 65535;

// `size` as a terminal can say it, whatever it was handed: at least a cell either way, at most
// 65535; a cell's pixels said only when both are, each at most 65535. The layouts take it so,
// before they multiply or allocate anything: a product of two such numbers fits in 64 bits with
// room to spare, and the largest picture's sizes bound what they allocate.
inline TerminalSize bounded(const TerminalSize& size) {
    const bool told = size.cell_width > 0 && size.cell_height > 0;
    return {std::clamp(size.columns, 1, most_terminal_size), std::clamp(size.rows, 1, most_terminal_size),
            told ? std::min(size.cell_width, most_terminal_size) : 0, told ? std::min(size.cell_height, most_terminal_size) : 0};
}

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
    // How fast the terminal takes bytes (TerminalLink::bytes_a_second; 0: as fast as they are
    // sent), told before each picture: a drawing may make smaller pictures for a slow link.
    virtual void pace(long long /*bytes_a_second*/) {}
    // The bytes that clear the terminal to what shows around the picture (the black of
    // letterbox.hpp), for a drawing that clears it itself when its picture changes size.
    virtual void clear_with(const std::string& /*bytes*/) {}
};

}  // namespace outputs
