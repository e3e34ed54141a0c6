// How long the advert's work takes: one whole frame, and the drawing primitives it is made of.
#include <benchmark/benchmark.h>

#include "advert/advert.hpp"
#include "screen/platform.hpp"
#include "screen/services.hpp"

namespace {

void boot() {
    static screen::NullPresenter none;
    screen::PlatformSettings settings;
    settings.presenter = &none;
    settings.frames_per_second = 0;
    settings.fixed_clock = 45296.25f;
    screen::configure_platform(settings);
    advert::reset_state();
    advert::start_up();
}

void BM_Frame(benchmark::State& s) {
    boot();
    for (auto _ : s) {
        advert::run_frame();
        benchmark::DoNotOptimize(Keyboard::poll());
    }
    screen::close_presenters();
}
BENCHMARK(BM_Frame);

void BM_LongLine(benchmark::State& s) {
    boot();
    for (auto _ : s) Screen::draw(0, 0, 319, 199, 15, screen::Shape::Line);
    screen::close_presenters();
}
BENCHMARK(BM_LongLine);

}  // namespace
