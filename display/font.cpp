#include <array>
#include <cstddef>

#include "display/font8x16.hpp"
#include "display/font8x8.hpp"

namespace display {
namespace {

// A font's string art, turned once into the bytes the video ROM holds: a byte a row, bit 7 the
// leftmost pixel.
template <std::size_t Rows, typename Art>
std::array<std::array<std::uint8_t, Rows>, 256> rom_of(const Art (&art)[256]) {
    std::array<std::array<std::uint8_t, Rows>, 256> bytes{};
    for (std::size_t c = 0; c < 256; ++c) {
        for (std::size_t r = 0; r < Rows; ++r) {
            std::uint8_t bits = 0;
            for (int x = 0; x < 8; ++x) {
                if (art[c].rows[r][x] == 'X') bits |= static_cast<std::uint8_t>(0x80 >> x);
            }
            bytes[c][r] = bits;
        }
    }
    return bytes;
}

}  // namespace

const std::array<std::uint8_t, 8>& font8x8_glyph(std::uint8_t code) {
    static const auto rom = rom_of<8>(font8x8_art);
    return rom[code];
}

const std::array<std::uint8_t, 16>& font8x16_glyph(std::uint8_t code) {
    static const auto rom = rom_of<16>(font8x16_art);
    return rom[code];
}

// `row` must be 0 to 7; it is not checked.
std::uint8_t font8x8_row(std::uint8_t code, int row) { return font8x8_glyph(code)[static_cast<std::size_t>(row)]; }

}  // namespace display
