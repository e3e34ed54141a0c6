#include "outputs/window/window_icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace outputs {
namespace {

// The small design. A colour with its cover (0 to 1) at one point of the unit square, y downwards.
struct Paint {
    double r = 0, g = 0, b = 0, a = 0;
};

Paint mix(Paint p, Paint q, double t) {
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, 1};
}

// The advert's own colours: the logo's green and cyan, the star's white and the yellow around it.
constexpr Paint night{0, 0, 20, 1}, night_rim{24, 24, 80, 1}, logo_green{60, 240, 60, 1}, logo_cyan{40, 220, 255, 1},
                star_white{255, 255, 255, 1}, star_yellow{255, 255, 85, 1}, far_star{200, 200, 200, 1};

bool in_rounded_square(double x, double y, double inset, double radius) {
    const double lo = inset + radius, hi = 1 - inset - radius;
    const double dx = std::max({lo - x, 0.0, x - hi}), dy = std::max({lo - y, 0.0, y - hi});
    return x >= inset && x <= 1 - inset && y >= inset && y <= 1 - inset && dx * dx + dy * dy <= radius * radius;
}

// What the small icon shows at one point: the topmost shape there, or nothing (a = 0).
Paint small_icon_at(double x, double y, int size) {
    // The star: four points, |dx|^p + |dy|^p = R^p with p below 1 draws the curved sides.
    const double sx = std::fabs(x - 0.5), sy = std::fabs(y - 0.36), radius = 0.25, p = 0.6;
    const double star = std::pow(sx, p) + std::pow(sy, p), edge = std::pow(radius, p);
    if (star <= edge) return mix(star_white, star_yellow, std::clamp((star / edge - 0.35) / 0.65, 0.0, 1.0));
    if (size >= 32) {
        for (const auto& [fx, fy, fr] : std::array<std::array<double, 3>, 3>{{{0.2, 0.22, 0.04}, {0.8, 0.2, 0.035}, {0.84, 0.5, 0.03}}})
            if ((x - fx) * (x - fx) + (y - fy) * (y - fy) <= fr * fr) return far_star;
    }
    // The cove: the lower part of a ring, shaded along it from green to cyan as the logo is.
    const double cx = x - 0.5, cy = y - 0.5, d = std::sqrt(cx * cx + cy * cy);
    if (y >= 0.58 && d >= 0.22 && d <= 0.36) return mix(logo_green, logo_cyan, std::clamp((x - 0.14) / 0.72, 0.0, 1.0));
    if (in_rounded_square(x, y, 0.07, 0.16)) return night;
    if (in_rounded_square(x, y, 0.03, 0.2)) return night_rim;
    return {};
}

}  // namespace

std::vector<std::uint8_t> small_icon_rgba(int size) {
    constexpr int samples = 16;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Paint sum;
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    const Paint p = small_icon_at((x + (i + 0.5) / samples) / size, (y + (j + 0.5) / samples) / size, size);
                    sum.r += p.r * p.a, sum.g += p.g * p.a, sum.b += p.b * p.a, sum.a += p.a;
                }
            }
            const auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
            const double cover = sum.a / (samples * samples);
            if (sum.a == 0) {
                rgba.insert(rgba.end(), {0, 0, 0, 0});
            } else {
                rgba.insert(rgba.end(), {byte(sum.r / sum.a), byte(sum.g / sum.a), byte(sum.b / sum.a), byte(cover * 255)});
            }
        }
    }
    return rgba;
}

}  // namespace outputs
