#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "display/display.hpp"
#include "display/picture.hpp"

namespace display {
namespace {

// The sixteen EGA colours the VGA BIOS loads first.
constexpr Rgb6 ega_colours[16] = {
    {0, 0, 0},   {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   {42, 0, 0},   {42, 0, 42},   {42, 21, 0},   {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// Indices 16 to 31: a ramp of greys from black to white.
constexpr std::uint8_t grey_ramp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Indices 32 to 247: nine blocks of 24 hues. Each block runs between a low and a high DAC value
// in five steps: brightness 63, 28 and 16, each at high, medium and low saturation.
constexpr std::uint8_t hue_steps[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

std::array<Rgb6, 256> make_default_palette() {
    std::array<Rgb6, 256> p{};  // 248 to 255 stay black
    for (int i = 0; i < 16; ++i) p[i] = ega_colours[i];
    for (int i = 0; i < 16; ++i) p[16 + i] = {grey_ramp[i], grey_ramp[i], grey_ramp[i]};
    int index = 32;
    for (const auto& s : hue_steps) {
        const std::uint8_t lo = s[0], hi = s[4];
        // Round the colour wheel from blue: up toward magenta, red, yellow, green, cyan and back.
        for (int k = 0; k < 4; ++k) p[index++] = {s[k], lo, hi};      // blue to magenta: red rises
        for (int k = 0; k < 4; ++k) p[index++] = {hi, lo, s[4 - k]};  // magenta to red: blue falls
        for (int k = 0; k < 4; ++k) p[index++] = {hi, s[k], lo};      // red to yellow: green rises
        for (int k = 0; k < 4; ++k) p[index++] = {s[4 - k], hi, lo};  // yellow to green: red falls
        for (int k = 0; k < 4; ++k) p[index++] = {lo, hi, s[k]};      // green to cyan: blue rises
        for (int k = 0; k < 4; ++k) p[index++] = {lo, s[4 - k], hi};  // cyan to blue: green falls
    }
    return p;
}

}  // namespace

const std::array<Rgb6, 256>& vga_default_palette() {
    static const std::array<Rgb6, 256> palette = make_default_palette();
    return palette;
}

std::uint8_t dac_to_8bit(std::uint8_t v) {
    return static_cast<std::uint8_t>(std::lround(v * 255.0 / 63.0));
}

std::uint8_t dac_from_8bit(std::uint8_t v) { return static_cast<std::uint8_t>((v * 63 + 127) / 255); }

Palette8 to_8bit(const std::array<Rgb6, 256>& palette) {
    Palette8 out{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        out[i] = {dac_to_8bit(palette[i].r), dac_to_8bit(palette[i].g), dac_to_8bit(palette[i].b)};
    }
    return out;
}

StillPicture still_of(const Frame& frame) {
    StillPicture still;
    still.pixels = frame.pixels;
    still.palette = to_8bit(frame.palette);
    return still;
}

RowChange row_change(const std::uint8_t* now, const std::uint8_t* was) {
    // Eight pixels at a time from each end; in a word read from memory the first byte is its
    // lowest on a little-endian machine, its highest on a big-endian one.
    static_assert(screen_width % 8 == 0);
    const auto differ = [now, was](int at) {
        std::uint64_t a, b;
        std::memcpy(&a, now + at, sizeof a);
        std::memcpy(&b, was + at, sizeof b);
        return a ^ b;
    };
    constexpr bool little = std::endian::native == std::endian::little;
    int left = 0;
    std::uint64_t d = 0;
    while (left < screen_width && (d = differ(left)) == 0) left += 8;
    if (left == screen_width) return {screen_width, -1};
    left += (little ? std::countr_zero(d) : std::countl_zero(d)) / 8;
    int right = screen_width - 8;
    while ((d = differ(right)) == 0) right -= 8;
    right += 7 - (little ? std::countl_zero(d) : std::countr_zero(d)) / 8;
    return {left, right};
}

std::vector<ChangedRun> changed_runs(const Picture& now, const Picture& was) {
    std::vector<ChangedRun> runs;
    int top = -1, left = screen_width, right = -1;
    for (int y = 0; y <= screen_height; ++y) {
        const RowChange row = y < screen_height ? row_change(now.row(y), was.row(y)) : RowChange{0, -1};
        if (row.changed()) {
            if (top < 0) top = y;
            left = std::min(left, row.left);
            right = std::max(right, row.right);
        } else if (top >= 0) {
            runs.push_back({left, right + 1, top, y});
            top = -1, left = screen_width, right = -1;
        }
    }
    return runs;
}

}  // namespace display
