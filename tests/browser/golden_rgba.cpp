// Writes each golden frame (the PNGs of tests/golden) as the RGBA bytes a canvas holds for it:
// 320x200 pixels row by row, red, green, blue and 255, into OUT_DIR/frame-NNNN.rgba. For the
// web page's test, which compares what the page shows with them byte for byte. Written out here
// rather than through the web output's own conversion, so that a fault there shows.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "golden.hpp"
#include "outputs/files/png_file.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: starlit-golden-rgba OUT_DIR\n");
        return 2;
    }
    for (const long long frame : golden::frames) {
        const std::string name = golden::png_name(frame);
        display::StillPicture picture;
        if (!outputs::read_indexed_png(std::string(STARLIT_GOLDEN_DIR) + "/" + name, picture)) {
            std::fprintf(stderr, "starlit-golden-rgba: cannot read %s\n", name.c_str());
            return 1;
        }
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < display::screen_height; ++y) {
            for (int x = 0; x < display::screen_width; ++x) {
                const display::Rgb8 c = picture.view().colour(x, y);
                rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
            }
        }
        const std::string out = std::string(argv[1]) + "/" + name.substr(0, name.size() - 4) + ".rgba";
        std::ofstream file(out, std::ios::binary);
        file.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
        if (!file) {
            std::fprintf(stderr, "starlit-golden-rgba: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
