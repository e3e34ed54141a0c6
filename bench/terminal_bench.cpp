// What the terminal costs: the bytes written per frame and the time to make them, for the half
// blocks at 160x50 and 320x100 cells, and per image for kitty and sixel.
#include <benchmark/benchmark.h>

#include "boot.hpp"
#include "outputs/terminal/blocks.hpp"
#include "outputs/terminal/images.hpp"
#include "services/display/picture.hpp"

namespace {

void boot() { bench::boot(250); }  // a message on the line

// The display's picture as the machine hands it to the outputs (the palette never changes).
display::Picture picture() {
    static const display::Palette8 palette = display::to_8bit(display::vga_default_palette());
    return {display::current().frame.pixels, palette};
}

void BM_TerminalBlocks(benchmark::State& state) {
    boot();
    outputs::BlockLayout layout;
    outputs::layout_blocks(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), layout);
    outputs::BlockRenderer renderer(layout, outputs::ColourDepth::TrueColour);
    const double first = static_cast<double>(renderer.render(picture()).size());
    double bytes = 0;
    for (auto _ : state) {
        advert::run_frame();
        bytes += static_cast<double>(renderer.render(picture()).size());
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(bytes / static_cast<double>(state.iterations()));
    state.counters["bytes_first_frame"] = first;
    machine::close_outputs();
}
BENCHMARK(BM_TerminalBlocks)->Args({160, 50})->Args({320, 100});

// One picture per frame of the running advert, and its average size.
template <typename MakeImage>
void measure_images(benchmark::State& state, MakeImage make_image) {
    boot();
    double bytes = 0;
    for (auto _ : state) {
        advert::run_frame();
        bytes += static_cast<double>(make_image(picture()).size());
    }
    state.counters["bytes_per_image"] = bytes / static_cast<double>(state.iterations());
    machine::close_outputs();
}

void BM_TerminalKitty(benchmark::State& state) {
    measure_images(state, [](const display::Picture& f) { return outputs::kitty_image(f, 100, 37); });
}
BENCHMARK(BM_TerminalKitty);

void BM_TerminalSixel(benchmark::State& state) {
    measure_images(state, [](const display::Picture& f) { return outputs::sixel_image(f, 640, 480); });
}
BENCHMARK(BM_TerminalSixel);

}  // namespace
