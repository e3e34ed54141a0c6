#pragma once
// The terminal's colours: the picture's palette as 24-bit colours, and the nearest of xterm's 256
// where the terminal takes no more.
#include <array>
#include <cstdint>

#include "display/picture.hpp"

namespace outputs {

// The palette of a picture as 0xRRGGBB.
inline std::array<std::uint32_t, 256> rgb_palette(const display::Picture& picture) {
    std::array<std::uint32_t, 256> rgb{};
    for (std::size_t i = 0; i < 256; ++i) rgb[i] = display::rgb_value(picture.palette()[i]);
    return rgb;
}

// Palette256: xterm's 256. Ansi16: the 16 colours of the PC's text mode, as board terminals take
// them (SGR 30 to 37 with bold for the bright eight, 40 to 47 for the eight backgrounds).
// Colours16 and Colours8: a terminal whose description says it has 16 or 8 colours, in UTF-8: the
// nearest PC colour (as Ansi16 takes it), bright ones as SGR 90 to 97 and 100 to 107, or, in the
// 8, as their plain ones (dark grey as light grey, so that nothing dim turns black).
// Console16: the Linux console, as Ansi16 but in UTF-8: the kernel (6.1, Debian 12's) shows SGR 1
// and 90 to 97 as the bright foregrounds, but 100 to 107 as the plain backgrounds; a bright
// background only by blink (SGR 5), which the VGA text mode shows blinking.
enum class ColourDepth { TrueColour, Palette256, Ansi16, Colours16, Colours8, Console16 };

// The 16 colours of the PC's text mode by their numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, then the bright eight), as 0xRRGGBB.
inline constexpr std::uint32_t pc_colours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The SGR colour (30 + it, 40 + it) of the PC colours 0 to 7: ANSI runs red, green, yellow, blue.
inline constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC colour a colour is shown as in the 16: by its hue, so that each step of the logo's
// colour runs keeps its hue, and never black unless it is black, so that a dim phase of the logo
// or a faint star stays in sight: greys by lightness (dark grey for any dim one), other colours
// the hue's bright colour from 0xC0 up, else its plain one (an orange is brown).
int nearest_pc_colour(std::uint32_t rgb);
// The number of one of the 16 colours, or -1 for another.
int pc_colour_number(std::uint32_t rgb);

// The xterm 256-colour index (of the 6x6x6 cube and the grey ramp) that looks nearest to a colour:
// nearest in the Oklab space, in which equal distances look about equally different, with the
// hue weighted above lightness and chroma, so that hues next to each other on the logo stay apart
// where plain RGB distance would merge them.
int nearest_xterm_256(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace outputs
