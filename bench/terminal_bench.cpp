// What the terminal costs: the bytes written per frame and the time to make them, for the half
// blocks at 160x50 and 320x100 cells, and per image for kitty and sixel.
#include <benchmark/benchmark.h>

#include "boot.hpp"
#include "screen/terminal_blocks.hpp"
#include "screen/terminal_images.hpp"

namespace {

void boot() { bench::boot(250); }  // a message on the line

void BM_TerminalBlocks(benchmark::State& state) {
    boot();
    screen::BlockLayout layout;
    screen::layout_blocks(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), layout);
    screen::BlockRenderer renderer(layout, screen::ColourDepth::TrueColour);
    const double first = static_cast<double>(renderer.render(screen::display().frame).size());
    double bytes = 0;
    for (auto _ : state) {
        advert::run_frame();
        bytes += static_cast<double>(renderer.render(screen::display().frame).size());
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(bytes / static_cast<double>(state.iterations()));
    state.counters["bytes_first_frame"] = first;
    screen::close_presenters();
}
BENCHMARK(BM_TerminalBlocks)->Args({160, 50})->Args({320, 100});

// One picture per frame of the running advert, and its average size.
template <typename MakeImage>
void measure_images(benchmark::State& state, MakeImage make_image) {
    boot();
    double bytes = 0;
    for (auto _ : state) {
        advert::run_frame();
        bytes += static_cast<double>(make_image(screen::display().frame).size());
    }
    state.counters["bytes_per_image"] = bytes / static_cast<double>(state.iterations());
    screen::close_presenters();
}

void BM_TerminalKitty(benchmark::State& state) {
    measure_images(state, [](const screen::Frame& f) { return screen::kitty_image(f, 100, 37); });
}
BENCHMARK(BM_TerminalKitty);

void BM_TerminalSixel(benchmark::State& state) {
    measure_images(state, [](const screen::Frame& f) { return screen::sixel_image(f, 640, 480); });
}
BENCHMARK(BM_TerminalSixel);

}  // namespace
