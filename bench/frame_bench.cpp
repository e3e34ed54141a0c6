// How long the advert's work takes: one whole frame, its two drawing passes, and a long line.
#include <benchmark/benchmark.h>

#include "boot.hpp"
#include "services/services.hpp"

namespace {

using bench::boot;

// Frames one after another from start-up on, as the advert runs them unpaced: the stars, the word
// mark, the ticker (from frame 200 on, for 3,400 frames) and the frame's end with its picture.
void BM_Frame(benchmark::State& s) {
    boot();
    for (auto _ : s) {
        advert::run_frame();
        benchmark::DoNotOptimize(Keyboard::poll());
    }
    machine::close_outputs();
}
BENCHMARK(BM_Frame);

// A frame with a message on the ticker: frames 200 to 3,599, and again from a fresh start.
void BM_FrameWithMessage(benchmark::State& s) {
    boot(199);
    for (auto _ : s) {
        advert::run_frame();
        benchmark::DoNotOptimize(Keyboard::poll());
        if (advert::state.frame == 3599) {
            s.PauseTiming();
            machine::close_outputs();
            boot(199);
            s.ResumeTiming();
        }
    }
    machine::close_outputs();
}
BENCHMARK(BM_FrameWithMessage);

// A frame's star pass: 75 stars, each erased and drawn.
void BM_StarPass(benchmark::State& s) {
    boot();
    for (auto _ : s) advert::move_stars();
    machine::close_outputs();
}
BENCHMARK(BM_StarPass);

// A frame's word mark: its 69 primitives.
void BM_WordMark(benchmark::State& s) {
    boot();
    for (auto _ : s) advert::draw_word_mark();
    machine::close_outputs();
}
BENCHMARK(BM_WordMark);

void BM_LongLine(benchmark::State& s) {
    boot();
    for (auto _ : s) Screen::draw(0, 0, 319, 199, 15, Screen::Shape::Line);
    machine::close_outputs();
}
BENCHMARK(BM_LongLine);

}  // namespace
