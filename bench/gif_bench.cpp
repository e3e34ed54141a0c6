// The recorder's cost and the size of what it writes, against a plain GIF of whole frames and
// against gifsicle -O3 of that plain GIF. Sizes are reported as counters (bytes).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "boot.hpp"
#include "frame_tap.hpp"
#include "outputs/files/gif_recorder.hpp"
#include "headless.hpp"

extern char** environ;

namespace {

constexpr long long frames = 320;  // 4.6 seconds: the first message arrives, the colour steps

std::filesystem::path scratch(const char* name) {
    return std::filesystem::temp_directory_path() / (std::string("starlit-bench-") + std::to_string(getpid()) + name);
}

void run_advert(std::vector<outputs::Output*> watchers) {
    starlit_test::boot_headless(1234.5f, std::move(watchers), frames);
    advert::main_program();
}

// Every GIF frame written whole, with no transparency: what a plain encoder gives.
std::uintmax_t write_plain_gif(const std::filesystem::path& path) {
    std::set<long long> all;
    for (long long k = 1; k <= frames; ++k) all.insert(k);
    starlit_test::FrameTap tap(all);
    run_advert({&tap});
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colours[256];
    const auto& palette = tap.frames().begin()->second.palette;
    for (int i = 0; i < 256; ++i) {
        const auto c = palette[static_cast<std::size_t>(i)];
        colours[i] = {c.r, c.g, c.b};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 320, 200, 8, 0, map);
    for (const auto& span : outputs::gif_frame_spans(frames, 70)) {
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, static_cast<int>(span.delay_cs), NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, 0, 0, 320, 200, false, nullptr);
        auto pixels = tap.frames().at(span.first_frame + 1).pixels;
        for (int y = 0; y < 200; ++y) EGifPutLine(gif, &pixels[static_cast<std::size_t>(y * 320)], 320);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return std::filesystem::file_size(path);
}

std::uintmax_t gifsicle_o3(const std::filesystem::path& in, const std::filesystem::path& out) {
    const std::string in_s = in.string(), out_s = out.string();
    const char* argv[] = {"gifsicle", "-O3", in_s.c_str(), "-o", out_s.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "gifsicle", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::filesystem::file_size(out) : 0;
}

void BM_RecordGif(benchmark::State& state) {
    const auto path = scratch("-recorded.gif");
    for (auto _ : state) {
        outputs::GifRecorder recorder(path.string(), 70);
        run_advert({&recorder});
        recorder.finish();
        state.counters["gif_frames"] = static_cast<double>(recorder.gif_frames());
    }
    state.counters["bytes_recorded"] = static_cast<double>(std::filesystem::file_size(path));
    const auto plain = scratch("-plain.gif"), optimised = scratch("-o3.gif");
    state.counters["bytes_plain_full_frames"] = static_cast<double>(write_plain_gif(plain));
    state.counters["bytes_gifsicle_O3"] = static_cast<double>(gifsicle_o3(plain, optimised));
    for (const auto& p : {path, plain, optimised}) std::filesystem::remove(p);
}
BENCHMARK(BM_RecordGif)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
