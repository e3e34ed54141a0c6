// starlit-find-frame SHOT WIDTH HEIGHT LAST [ROWS]: which frame of the golden run (seed 1234.5, no
// keys) a screenshot shows. SHOT is raw RGB, WIDTH by HEIGHT, of the picture alone; each of frames
// 1 to LAST is enlarged by the outputs' rule and compared, a colour matching within 3 of 255 in
// each channel (sixel gives colours in whole percent), in the first ROWS rows when given (the rest
// covered by something else). Prints "frame K" for the first that matches and exits 0; else the
// closest frame and how many pixels it misses by, and exits 1.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "advert/advert.hpp"
#include "enlarged_rgb.hpp"
#include "golden.hpp"
#include "headless.hpp"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fputs("usage: starlit-find-frame SHOT WIDTH HEIGHT LAST [ROWS]\n", stderr);
        return 2;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const long long last = std::atoll(argv[4]);
    const int rows = argc == 6 ? std::atoi(argv[5]) : height;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> shot{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (width < 1 || height < 1 || rows < 1 || rows > height ||
        shot.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        std::fprintf(stderr, "starlit-find-frame: %s is not %dx%d RGB\n", argv[1], width, height);
        return 2;
    }
    starlit_test::boot_headless(static_cast<float>(golden::seed));
    advert::start_up();
    long long closest = 0;
    std::size_t fewest = static_cast<std::size_t>(-1);
    std::string misses;  // the closest frame's first pixels that differ, shown and expected
    const std::size_t compared = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
    // Whether pixel p of the screenshot shows `e`, within sixel's rounding.
    const auto shows = [&shot](std::size_t p, starlit_test::Rgb e) {
        const auto* got = reinterpret_cast<const unsigned char*>(&shot[3 * p]);
        return std::abs(got[0] - e.r) <= 3 && std::abs(got[1] - e.g) <= 3 && std::abs(got[2] - e.b) <= 3;
    };
    const auto misses_of = [&](const std::vector<starlit_test::Rgb>& expected) {
        std::string text;
        int listed = 0;
        for (std::size_t p = 0; p < compared && listed < 8; ++p) {
            if (shows(p, expected[p])) continue;
            const auto* got = reinterpret_cast<const unsigned char*>(&shot[3 * p]);
            char line[128];
            std::snprintf(line, sizeof line, "  at %zu,%zu: %d,%d,%d where %d,%d,%d\n", p % static_cast<std::size_t>(width),
                          p / static_cast<std::size_t>(width), got[0], got[1], got[2], expected[p].r, expected[p].g, expected[p].b);
            text += line;
            ++listed;
        }
        return text;
    };
    for (long long k = 1; k <= last; ++k) {
        advert::run_frame();
        const display::Frame& frame = display::current().frame;
        const display::Palette8 palette = display::to_8bit(frame.palette);
        const auto expected = starlit_test::enlarged_rgb(display::Picture(frame.pixels, palette), width, height);
        std::size_t apart = 0;
        for (std::size_t p = 0; p < compared; ++p) apart += !shows(p, expected[p]);
        if (apart == 0) {
            std::printf("frame %lld\n", k);
            return 0;
        }
        if (apart < fewest) fewest = apart, closest = k, misses = misses_of(expected);
    }
    std::printf("no frame matches: the closest, frame %lld, differs in %zu pixels\n", closest, fewest);
    std::fputs(misses.c_str(), stdout);
    return 1;
}
