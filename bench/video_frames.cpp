// starlit-video-frames FRAMES WIDTH HEIGHT: writes the advert's first FRAMES frames to standard
// output as raw 8-bit RGB, each enlarged to WIDTH x HEIGHT by the recordings' own nearest-neighbour
// rule. The video benchmark feeds them to the ffmpeg command-line tool, as the peer encoder's input
// and as the exact picture that the recordings' SSIM is measured against.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "headless.hpp"
#include "outputs/fit.hpp"

namespace {

class RawFrames final : public outputs::Output {
public:
    RawFrames(int width, int height) : map_(width, height), row_(static_cast<std::size_t>(width) * 3) {}
    std::string open() override { return {}; }
    outputs::Event present(const outputs::Picture& picture, outputs::KeyBuffer&) override {
        for (const int y : map_.row_of) {
            std::size_t i = 0;
            for (const int x : map_.column_of) {
                const auto c = picture.colour(x, y);
                row_[i++] = c.r, row_[i++] = c.g, row_[i++] = c.b;
            }
            if (std::fwrite(row_.data(), 1, row_.size(), stdout) != row_.size()) std::exit(1);
        }
        return outputs::Event::None;
    }
    void close(const outputs::Picture&) override {}

private:
    outputs::PixelMap map_;
    std::vector<std::uint8_t> row_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: starlit-video-frames FRAMES WIDTH HEIGHT > frames.rgb\n");
        return 2;
    }
    const long long frames = std::atoll(argv[1]);
    RawFrames raw(std::atoi(argv[2]), std::atoi(argv[3]));
    starlit_test::boot_headless(1234.5f, {&raw}, frames);
    advert::main_program();
    machine::close_outputs();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
