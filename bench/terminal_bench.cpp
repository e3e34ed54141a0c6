// What the terminal costs: the bytes written per frame and the time to make them, for the half
// blocks and braille at a few terminal sizes, and per image for kitty and sixel.
#include <benchmark/benchmark.h>

#include "boot.hpp"
#include "outputs/terminal/blocks.hpp"
#include "outputs/terminal/braille.hpp"
#include "outputs/terminal/kitty.hpp"
#include "outputs/terminal/sixel.hpp"
#include "display/picture.hpp"

namespace {

void boot() { bench::boot(250); }  // a message on the line

// The display's picture as the machine hands it to the outputs (the palette never changes).
display::Picture picture() {
    static const display::Palette8 palette = display::to_8bit(display::vga_default_palette());
    return {display::current().frame.pixels, palette};
}

// The bytes of each frame in a character drawing at a terminal size.
template <typename Drawing>
void measure_cells(benchmark::State& state) {
    boot();
    Drawing drawing(outputs::ColourDepth::TrueColour);
    drawing.place({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    const double first = static_cast<double>(drawing.picture(picture()).size());
    double bytes = 0;
    for (auto _ : state) {
        advert::run_frame();
        bytes += static_cast<double>(drawing.picture(picture()).size());
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(bytes / static_cast<double>(state.iterations()));
    state.counters["bytes_first_frame"] = first;
    machine::close_outputs();
}

void BM_TerminalBlocks(benchmark::State& state) { measure_cells<outputs::HalfBlocks>(state); }
BENCHMARK(BM_TerminalBlocks)->Args({80, 24})->Args({160, 50})->Args({320, 100});

void BM_TerminalBraille(benchmark::State& state) { measure_cells<outputs::Braille>(state); }
BENCHMARK(BM_TerminalBraille)->Args({80, 24})->Args({160, 50});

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

// Sixel at 640x480 and at the largest size images are given (960x720, from 1280x880 pixels of cells up).
void BM_TerminalSixel(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
    measure_images(state, [&](const display::Picture& f) { return outputs::sixel_image(f, width, height); });
}
BENCHMARK(BM_TerminalSixel)->Arg(640)->Arg(960);

}  // namespace
