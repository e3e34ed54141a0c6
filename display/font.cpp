/*
 * Turns two fonts drawn as text art, 256 glyphs of 8x8 and of 8x16, into bytes, one for each row
 * of a glyph. Each font's table is built whole on the first request for it and kept until the
 * program ends. Callers get references into these tables, so later requests cost only an index.
 */
#include <array>

#include "display/font8x16.hpp"
#include "display/font8x8.hpp"

namespace display {

const std::array<std::uint8_t, 8>& font8x8_glyph(std::uint8_t code) {
    // The string art, turned once into the bytes the video ROM holds.
    static const auto rom = [] {
        std::array<std::array<std::uint8_t, 8>, 256> bytes{};
        for (int c = 0; c < 256; ++c) {
            for (int r = 0; r < 8; ++r) {
                std::uint8_t bits = 0;
                for (int x = 0; x < 8; ++x) {
                    // The leftmost column is the highest bit: X in columns 0 and 7 gives 0x80 |
                    // 0x01 = 0x81.
                    if (font8x8_art[c].rows[r][x] == 'X') bits |= static_cast<std::uint8_t>(0x80 >> x);
                }
                bytes[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = bits;
            }
        }
        return bytes;
    }();
    return rom[code];
}

const std::array<std::uint8_t, 16>& font8x16_glyph(std::uint8_t code) {
    static const auto rom = [] {
        std::array<std::array<std::uint8_t, 16>, 256> bytes{};
        for (int c = 0; c < 256; ++c) {
            for (int r = 0; r < 16; ++r) {
                std::uint8_t bits = 0;
                for (int x = 0; x < 8; ++x) {
                    if (font8x16_art[c].rows[r][x] == 'X') bits |= static_cast<std::uint8_t>(0x80 >> x);
                }
                bytes[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = bits;
            }
        }
        return bytes;
    }();
    return rom[code];
}

// `row` must be 0 to 7; it is not checked.
std::uint8_t font8x8_row(std::uint8_t code, int row) { return font8x8_glyph(code)[static_cast<std::size_t>(row)]; }

}  // namespace display
