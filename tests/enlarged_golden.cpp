// starlit-enlarged-golden FRAME WIDTH HEIGHT: the golden frame FRAME enlarged to WIDTH by HEIGHT
// by the outputs' one rule (PixelMap), as raw RGB bytes on standard output: what a window of
// that picture size shows, for the tests that compare a screenshot of it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "enlarged_rgb.hpp"
#include "golden.hpp"
#include "outputs/png/png.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: starlit-enlarged-golden FRAME WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const long long frame = std::atoll(argv[1]);
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    display::StillPicture picture;
    const std::string path = std::string(STARLIT_GOLDEN_DIR) + "/" + golden::png_name(frame);
    if (width < 1 || height < 1 || !outputs::read_indexed_png(path, picture)) {
        std::fprintf(stderr, "starlit-enlarged-golden: cannot read %s at %dx%d\n", path.c_str(), width, height);
        return 1;
    }
    const auto out = starlit_test::enlarged_rgb(picture.view(), width, height);
    return std::fwrite(out.data(), sizeof(starlit_test::Rgb), out.size(), stdout) == out.size() ? 0 : 1;
}
