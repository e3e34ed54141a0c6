#pragma once
// The one in-memory display model: what a VGA adapter holds while the advert runs. The
// services change it; the machine turns it into a picture once a frame for the outputs.
#include <array>
#include <cstdint>

namespace display {

enum class Mode {
    Text,             // the colour text screen, 40 or 80 columns by 25 rows
    Graphics320x200,  // 320 by 200 pixels, one palette index each; text in 40 by 25 cells of 8x8
};

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int text_rows = 25;
inline constexpr int max_text_columns = 80;
// The 320x200 mode's refresh rate: the frames a second the advert runs at unless told otherwise,
// and what an unpaced recording is timed by.
inline constexpr double refresh_rate = 70.0;

// One palette entry as the VGA DAC holds it: 6 bits per channel, 0 to 63.
struct Rgb6 {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

using Pixels = std::array<std::uint8_t, screen_width * screen_height>;

// One character cell of the text screen: a code page 437 byte and its colours.
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = 7;  // 0 to 31; 16 to 31 blink
    std::uint8_t bg = 0;  // 0 to 15
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The graphics screen: the framebuffer of palette indices, row by row, and the 256-entry palette
// as the DAC holds it.
struct Frame {
    Pixels pixels{};
    std::array<Rgb6, 256> palette{};

    std::uint8_t& pixel(int x, int y) { return pixels[static_cast<std::size_t>(y * screen_width + x)]; }
    std::uint8_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y * screen_width + x)]; }
    friend bool operator==(const Frame&, const Frame&) = default;
};

// The text screen: 25 rows of up to 80 cells (only the first `columns` of a row are in use) and
// the cursor, 1-based.
struct TextScreen {
    int columns = 80;  // 40 in the graphics mode and in the text mode that follows it
    std::array<Cell, max_text_columns * text_rows> cells{};
    int cursor_row = 1;
    int cursor_column = 1;

    Cell& cell(int row, int column) { return cells[static_cast<std::size_t>((row - 1) * max_text_columns + column - 1)]; }
    const Cell& cell(int row, int column) const {
        return cells[static_cast<std::size_t>((row - 1) * max_text_columns + column - 1)];
    }
};

struct Display {
    Mode mode = Mode::Text;
    Frame frame;
    TextScreen text;

    // After a character in the last column the cursor waits there until the next character
    // moves it to the next row.
    bool wrap_pending = false;

    // Colours of the text printed next: in the graphics mode only the foreground counts.
    int foreground = 7;
    int background = 0;

    std::uint8_t& pixel(int x, int y) { return frame.pixel(x, y); }
    std::uint8_t pixel(int x, int y) const { return frame.pixel(x, y); }
};

// The display the services work on: one for the whole program. Every drawing call asks for it, so
// it is inline; its first values are constants, so it exists before anything runs.
inline Display& current() {
    static constinit Display d;
    return d;
}

// The VGA default 256-colour palette, loaded by every switch to the graphics mode.
const std::array<Rgb6, 256>& vga_default_palette();

}  // namespace display
