#include "outputs/terminal/colours.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace outputs {

namespace {

struct Lab {
    double l, a, b;
};

// sRGB to Oklab (Björn Ottosson's published matrices).
Lab oklab(int r8, int g8, int b8) {
    auto linear = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double r = linear(r8), g = linear(g8), b = linear(b8);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// The colours 16 to 255 of xterm's table in Oklab (0 to 15 are the user's theme: not to be relied on).
const std::array<Lab, 240>& xterm_colours() {
    static const std::array<Lab, 240> table = [] {
        static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
        std::array<Lab, 240> t{};
        for (int i = 0; i < 216; ++i) t[static_cast<std::size_t>(i)] = oklab(levels[i / 36], levels[i / 6 % 6], levels[i % 6]);
        for (int k = 0; k < 24; ++k) t[static_cast<std::size_t>(216 + k)] = oklab(8 + 10 * k, 8 + 10 * k, 8 + 10 * k);
        return t;
    }();
    return table;
}

}  // namespace

int nearest_xterm_256(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const Lab c = oklab(r, g, b);
    const double chroma = std::hypot(c.a, c.b);
    const auto& table = xterm_colours();
    int best = 0;
    double best_distance = 1e9;
    for (int i = 0; i < 240; ++i) {
        const Lab& t = table[static_cast<std::size_t>(i)];
        // Lightness, chroma and hue apart, the hue counting twice: a step round the colour wheel
        // is what tells the logo's colour runs apart, and the cube has few colours to spare.
        const double dl = c.l - t.l, dc = chroma - std::hypot(t.a, t.b);
        const double dab = (c.a - t.a) * (c.a - t.a) + (c.b - t.b) * (c.b - t.b);
        const double dh = std::max(0.0, dab - dc * dc);
        const double d = dl * dl + dc * dc + 4 * dh;
        if (d < best_distance) best_distance = d, best = i;
    }
    return 16 + best;
}

int nearest_pc_colour(std::uint32_t rgb) {
    const int r = static_cast<int>(rgb >> 16 & 0xFF), g = static_cast<int>(rgb >> 8 & 0xFF), b = static_cast<int>(rgb & 0xFF);
    const int high = std::max({r, g, b}), low = std::min({r, g, b}), chroma = high - low;
    if (high == 0) return 0;
    if (chroma < high / 4 + 8) return high < 0x60 ? 8 : high < 0xC0 ? 7 : 15;
    // The hue in degrees, then its sixth of the wheel, each centred on red, yellow, green, cyan,
    // blue and magenta.
    double hue = high == r ? 60.0 * (g - b) / chroma : high == g ? 120 + 60.0 * (b - r) / chroma : 240 + 60.0 * (r - g) / chroma;
    if (hue < 0) hue += 360;
    static constexpr int of_sixth[6] = {4, 6, 2, 3, 1, 5};
    const int plain = of_sixth[static_cast<int>((hue + 30) / 60) % 6];
    return high >= 0xC0 ? plain + 8 : plain;
}

int pc_colour_number(std::uint32_t rgb) {
    for (int i = 0; i < 16; ++i)
        if (pc_colours[i] == rgb) return i;
    return -1;
}

}  // namespace outputs
