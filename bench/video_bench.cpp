// The video recorder's cost per advert frame at its default size, 960x720, as the program
// records (through the module): MP4 (H.264) and WebM (VP9, the good mode of a recording on its
// own, and the real-time mode of one beside the advert shown live). Sizes are counters (bytes).
// bench/video_bench.sh compares the same with the ffmpeg command-line tool.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "headless.hpp"
#include "outputs/files/file_output.hpp"

namespace {

void BM_RecordVideo(benchmark::State& state, outputs::FileFormat format, bool live) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("starlit-bench-" + std::to_string(getpid()) + (format == outputs::FileFormat::Mp4 ? ".mp4" : ".webm"));
    const outputs::RecordSize size = outputs::record_size(format, std::nullopt, false);
    constexpr long long count = 140;  // two seconds
    for (auto _ : state) {
        const auto recorder = outputs::open_file_output({path.string(), format, size, 70, live, {}});
        starlit_test::boot_headless(1234.5f, {recorder.get()}, count);
        advert::main_program();
        machine::close_outputs();
        if (const auto why = recorder->finish(); !why.empty()) state.SkipWithError(why.c_str());
    }
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(count),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_recorded"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK_CAPTURE(BM_RecordVideo, mp4, outputs::FileFormat::Mp4, false)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_RecordVideo, webm, outputs::FileFormat::Webm, false)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_RecordVideo, webm_live, outputs::FileFormat::Webm, true)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
