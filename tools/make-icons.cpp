// Writes the program's icons, data/icons/NxN/starlit-advert.png for the desktop's hicolor sizes
// (make icons). From 64 pixels up they are the logo as the advert draws it, taken from one of its
// frames: the last before the first message arrives, so the square around the logo holds only the
// name, the number and the stars. Made smaller, each icon pixel shows the brightest screen pixel it
// covers (outputs/fit.hpp's rule), so that every stroke of the logo stays.
//
// Below 64 pixels the logo's two lines of text would be bars and specks, so the small icons are a
// design of their own in the advert's colours: a white star with a yellow glow over a cove, a bowl
// shaded from the logo's green to its cyan, on a rounded tile of the night sky with transparent
// corners (and, from 32 pixels, three far stars). It is drawn from shapes in the unit square, each
// pixel the average of 16x16 samples, so every size comes from the same drawing and the same code
// always gives the same bytes.
//
// Written with libpng directly: plain RGB or RGBA rows, no time chunk.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "advert/advert.hpp"
#include "frame_tap.hpp"
#include "golden.hpp"
#include "headless.hpp"
#include "machine/machine.hpp"
#include "outputs/fit.hpp"

namespace {

constexpr long long icon_frame = 199;  // the first message arrives at frame 200
constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int smallest_logo = 64;  // the sizes below are the small design

// The square on the glass the icon shows: the logo (every pixel in the word mark's colours, 32 and
// up) with a margin of a few pixels, as wide as the logo, and the logo's band in the middle. The
// logo stands at the top of the screen, so the rows above and below it are starry rows of the same
// frame from under the logo.
struct Square {
    int left = 0, width = 0;
    std::vector<int> rows;  // the screen row each of the square's rows shows; rows x 1.2 = width
};

Square around_the_logo(const display::StillPicture& frame) {
    int left = display::screen_width, right = -1, top = display::screen_height, bottom = -1;
    for (int y = 0; y < display::screen_height; ++y) {
        for (int x = 0; x < display::screen_width; ++x) {
            if (frame.index(x, y) < 32) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    const int margin = 4;
    Square s;
    s.left = std::max(0, left - margin);
    s.width = std::min(display::screen_width - s.left, right + margin + 1 - s.left);
    const int height = (s.width * 5 + 3) / 6;  // screen pixels are 1.2 times as tall as wide
    const int band_top = std::max(0, top - margin), band_bottom = std::min(display::screen_height - 1, bottom + margin);
    const int above = std::max(0, (height - (band_bottom - band_top + 1)) / 2);
    int starry = band_bottom + 1;
    for (int i = 0; i < above; ++i) s.rows.push_back(starry++);
    for (int y = band_top; y <= band_bottom; ++y) s.rows.push_back(y);
    while (static_cast<int>(s.rows.size()) < height && starry < display::screen_height) s.rows.push_back(starry++);
    return s;
}

// The stars (white and greys, below the word mark's colours) are kept only where an icon pixel
// covers at most two screen pixels each way: smaller, they would outnumber the strokes, so they
// are put out (index 0, black) first.
std::vector<std::uint8_t> icon_pixels(const display::StillPicture& frame, const Square& s, int size) {
    display::StillPicture shown = frame;
    if (s.width > 2 * size) {
        for (std::uint8_t& i : shown.pixels)
            if (i < 32) i = 0;
    }
    const outputs::Brightness bright = outputs::brightness_of(frame.palette);
    const int height = static_cast<int>(s.rows.size());
    const auto row = [&](int r) { return shown.view().row(s.rows[static_cast<std::size_t>(r)]) + s.left; };
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < size; ++y) {
        const outputs::Span rows = outputs::covered(y, size, height);
        for (int x = 0; x < size; ++x) {
            const auto c = frame.palette[outputs::brightest(bright, row, outputs::covered(x, size, s.width), rows)];
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    return rgb;
}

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

std::vector<std::uint8_t> small_icon_pixels(int size) {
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

bool write_png(const std::string& path, const std::vector<std::uint8_t>& pixels, int size, bool alpha) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, size, size, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    const std::size_t channels = alpha ? 4 : 3;
    for (int y = 0; y < size; ++y) png_write_row(png, pixels.data() + static_cast<std::size_t>(y) * size * channels);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: starlit-make-icons DIRECTORY\n");
        return 2;
    }
    starlit_test::FrameTap tap({icon_frame});
    starlit_test::boot_headless(static_cast<float>(golden::seed), {&tap}, icon_frame);
    advert::main_program();
    machine::boot({});
    const auto& frame = tap.frames().at(icon_frame);
    const Square square = around_the_logo(frame);
    for (int size : sizes) {
        const std::string path = std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) +
                                 "/starlit-advert.png";
        const bool small = size < smallest_logo;
        if (!write_png(path, small ? small_icon_pixels(size) : icon_pixels(frame, square, size), size, small)) {
            std::fprintf(stderr, "starlit-make-icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
