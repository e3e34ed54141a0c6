// What the terminal costs: for each drawing at 80x24, 120x40, 160x50 and 320x100 cells (of 8x16
// pixels), the bytes a second it sends when it draws every frame (70 a second) and the CPU time a
// frame takes, over the same stretch of the advert every time: frames 1 to 1,400 (20 s, the first
// message on its line) of the benchmarks' fixed start, drawn one after the other as the terminal
// output draws them, the first one whole.
//
// And the same drawings as a paced run makes them (BM_TerminalPaced): frames 1 to 700 at 70 a
// second, each drawn and written once into a pseudo-terminal that a thread of its own reads, the
// CPU time of the drawing thread alone: the drawing, its one write a frame and the wake-up from
// each frame's sleep, which a loop that never sleeps does not pay (its caches stay warm).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "boot.hpp"
#include "display/picture.hpp"
#include "outputs/terminal/blocks.hpp"
#include "outputs/terminal/braille.hpp"
#include "outputs/terminal/kitty.hpp"
#include "outputs/terminal/sixel.hpp"
#include "outputs/terminal_writes.hpp"

namespace {

constexpr int stretch = 1400;
constexpr double frames_per_second = 70;

// Frames 1 to 1,400 as the machine hands them to the outputs, made once.
const std::vector<display::StillPicture>& frames() {
    static const std::vector<display::StillPicture> all = [] {
        bench::boot();
        std::vector<display::StillPicture> f;
        f.reserve(stretch);
        for (int i = 0; i < stretch; ++i) {
            advert::run_frame();
            const display::Frame& frame = display::current().frame;
            const display::Palette8 palette = display::to_8bit(frame.palette);
            f.emplace_back(display::Picture(frame.pixels, palette));
        }
        machine::close_outputs();
        return f;
    }();
    return all;
}

// Every frame of the stretch through `make`'s drawing at `columns` by `rows` cells of 8x16 pixels.
template <typename Make>
void measure(benchmark::State& state, Make make) {
    const auto& all = frames();
    const outputs::TerminalSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 8, 16};
    double bytes = 0, first = 0;
    for (auto _ : state) {
        std::unique_ptr<outputs::Drawing> drawing = make();
        drawing->place(size);
        first = static_cast<double>(drawing->picture(all.front().view()).size());
        bytes += first;
        for (std::size_t i = 1; i < all.size(); ++i) bytes += static_cast<double>(drawing->picture(all[i].view()).size());
    }
    const double drawn = static_cast<double>(state.iterations()) * stretch;
    state.counters["KB_per_s"] = bytes / drawn * frames_per_second / 1000;
    state.counters["bytes_first_frame"] = first;
    state.counters["s_per_frame"] = benchmark::Counter(drawn, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({80, 24})->Args({120, 40})->Args({160, 50})->Args({320, 100});
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);
}

template <typename Cells>
std::unique_ptr<outputs::Drawing> cells(outputs::ColourDepth depth) {
    return std::make_unique<Cells>(depth);
}

void BM_TerminalBlocks(benchmark::State& state) { measure(state, [] { return cells<outputs::HalfBlocks>(outputs::ColourDepth::TrueColour); }); }
BENCHMARK(BM_TerminalBlocks)->Apply(sizes);

void BM_TerminalBraille(benchmark::State& state) { measure(state, [] { return cells<outputs::BrailleCells>(outputs::ColourDepth::TrueColour); }); }
BENCHMARK(BM_TerminalBraille)->Apply(sizes);

// 256 colours, for terminals that do not say they take 24-bit colour.
void BM_TerminalBlocks256(benchmark::State& state) { measure(state, [] { return cells<outputs::HalfBlocks>(outputs::ColourDepth::Palette256); }); }
BENCHMARK(BM_TerminalBlocks256)->Args({160, 50})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_TerminalBraille256(benchmark::State& state) { measure(state, [] { return cells<outputs::BrailleCells>(outputs::ColourDepth::Palette256); }); }
BENCHMARK(BM_TerminalBraille256)->Args({160, 50})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_TerminalKitty(benchmark::State& state) { measure(state, [] { return std::make_unique<outputs::Kitty>(); }); }
BENCHMARK(BM_TerminalKitty)->Apply(sizes);

void BM_TerminalSixel(benchmark::State& state) { measure(state, [] { return std::make_unique<outputs::Sixel>(); }); }
BENCHMARK(BM_TerminalSixel)->Apply(sizes);

// Sixel in a terminal that stacks images (xterm): after the first, only the pixels that changed.
void BM_TerminalSixelStacked(benchmark::State& state) { measure(state, [] { return std::make_unique<outputs::Sixel>(true); }); }
BENCHMARK(BM_TerminalSixelStacked)->Apply(sizes);

// The drawing thread's CPU time in seconds.
double thread_cpu() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// 700 frames through `make`'s drawing at 160x50 cells, paced at 70 a second, each frame's bytes
// written once into a pseudo-terminal (non-blocking, as the terminal output writes).
template <typename Make>
void measure_paced(benchmark::State& state, Make make) {
    const auto& all = frames();
    constexpr int paced_frames = 700;
    int reader = -1, writer = -1;
    if (::openpty(&reader, &writer, nullptr, nullptr, nullptr) != 0) return state.SkipWithError("no pseudo-terminal");
    termios mode{};
    ::tcgetattr(writer, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(writer, TCSANOW, &mode);
    ::fcntl(writer, F_SETFL, ::fcntl(writer, F_GETFL) | O_NONBLOCK);
    std::atomic<bool> done{false};
    std::thread drain([&] {
        char buffer[65536];
        while (!done) {
            pollfd in{reader, POLLIN, 0};
            if (::poll(&in, 1, 20) > 0 && ::read(reader, buffer, sizeof buffer) <= 0) break;
        }
    });
    double cpu = 0;
    for (auto _ : state) {
        std::unique_ptr<outputs::Drawing> drawing = make();
        drawing->place({160, 50, 8, 16});
        const double start = thread_cpu();
        auto due = std::chrono::steady_clock::now();
        for (int i = 0; i < paced_frames; ++i) {
            due += std::chrono::nanoseconds(1000000000 / static_cast<long>(frames_per_second));
            std::this_thread::sleep_until(due);
            const std::string bytes = drawing->picture(all[static_cast<std::size_t>(i)].view());
            outputs::write_now(writer, bytes.data(), bytes.size());
        }
        cpu += thread_cpu() - start;
    }
    done = true;
    drain.join();
    ::close(writer);
    ::close(reader);
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1000;
    state.counters["frames"] = paced_frames;
}

void BM_TerminalPaced(benchmark::State& state) {
    if (state.range(0) == 0) measure_paced(state, [] { return cells<outputs::BrailleCells>(outputs::ColourDepth::TrueColour); });
    else measure_paced(state, [] { return std::make_unique<outputs::Sixel>(); });
}
BENCHMARK(BM_TerminalPaced)->ArgName("sixel")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
