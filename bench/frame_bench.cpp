// How long the advert's work takes: one whole frame, and the drawing primitives it is made of.
#include <benchmark/benchmark.h>

#include "boot.hpp"
#include "services/services.hpp"

namespace {

using bench::boot;

void BM_Frame(benchmark::State& s) {
    boot();
    for (auto _ : s) {
        advert::run_frame();
        benchmark::DoNotOptimize(Keyboard::poll());
    }
    machine::close_outputs();
}
BENCHMARK(BM_Frame);

void BM_LongLine(benchmark::State& s) {
    boot();
    for (auto _ : s) Screen::draw(0, 0, 319, 199, 15, Screen::Shape::Line);
    machine::close_outputs();
}
BENCHMARK(BM_LongLine);

}  // namespace
