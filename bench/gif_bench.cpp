// The GIF recorder's cost per advert frame, and the size of what the GIF recorder writes against a
// plain GIF of whole frames and against gifsicle -O3 of that plain GIF. Sizes are counters (bytes).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "boot.hpp"
#include "frame_tap.hpp"
#include "headless.hpp"
#include "outputs/files/gif_recorder.hpp"
#include "outputs/files/lzw.hpp"

// POSIX leaves this declaration to the program; gifsicle_o3 passes it on so that the child gets
// this process's environment.
extern char** environ;

namespace {

// The benchmark's adverts, the plain GIF's spans and the time per frame all use this count, so a
// change here keeps them comparable.
constexpr long long frames = 320;  // 4.6 seconds: the first message arrives, the colours step

// The process id in the name keeps two benchmark runs at the same time from writing each other's
// files.
std::filesystem::path scratch(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("starlit-bench-" + std::to_string(getpid()) + name);
}

// Boots a machine anew for each run, with the same fixed time of day, so that the recorder and the
// frame taps watch the same advert. The watchers are plain pointers and must outlive the call.
void run_advert(std::vector<outputs::Output*> watchers, long long count = frames) {
    starlit_test::boot_headless(1234.5f, std::move(watchers), count);
    advert::main_program();
}

// Seconds per advert frame, as a counter.
benchmark::Counter per_frame(long long count) {
    // The library multiplies the count by the iterations and divides by the elapsed time; the
    // inversion turns that rate into seconds a frame. Three iterations of 320 frames give the
    // elapsed time over 960.
    return benchmark::Counter(static_cast<double>(count),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every GIF frame written whole, with no transparency: what a plain encoder gives.
std::uintmax_t write_plain_gif(const std::filesystem::path& path, outputs::RecordSize size) {
    // Frames are asked for by number from 1, so the tap holds 1 to 320.
    std::set<long long> all;
    for (long long k = 1; k <= frames; ++k) all.insert(k);
    starlit_test::FrameTap tap(all);
    run_advert({&tap});
    const outputs::PixelMap e(size.width, size.height);
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colours[256];
    // The first kept frame's palette becomes the file's one colour table; the images below carry
    // none of their own (the nullptr).
    const auto& palette = tap.frames().begin()->second.palette;
    for (std::size_t i = 0; i < 256; ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // Asks for GIF89a, which the graphics control extensions below need. It must come before the
    // screen descriptor, as that call writes the header with the version.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, size.width, size.height, 8, 0, map);
    std::vector<GifByteType> row(static_cast<std::size_t>(size.width));
    // GIF delays are whole hundredths of a second, while a frame at 70 a second lasts about 1.43
    // of them, so the spans say which frames are written and for how long.
    for (const auto& span : outputs::gif_frame_spans(frames, 70)) {
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, static_cast<int>(span.delay_cs), NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, 0, 0, size.width, size.height, false, nullptr);
        // A span counts frames from 0 and the tap from 1: a span starting at 0 takes the tap's
        // frame 1.
        const auto& picture = tap.frames().at(span.first_frame + 1);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                row[static_cast<std::size_t>(x)] = picture.index(e.column_of[static_cast<std::size_t>(x)],
                                                                 e.row_of[static_cast<std::size_t>(y)]);
            }
            EGifPutLine(gif, row.data(), size.width);
        }
    }
    // Closing writes the file's trailer, so the size is read only afterwards. giflib keeps its own
    // copy of the colour map, which leaves this one to be freed here.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return std::filesystem::file_size(path);
}

// Gives 0 when gifsicle cannot be started or fails, so the benchmark still runs without it and its
// counter shows 0.
std::uintmax_t gifsicle_o3(const std::filesystem::path& in, const std::filesystem::path& out) {
    const std::string in_s = in.string(), out_s = out.string();
    const char* argv[] = {"gifsicle", "-O3", in_s.c_str(), "-o", out_s.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "gifsicle", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return 0;
    int status = 0;
    // The output file is complete only once the child has ended, so its size waits for this.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::filesystem::file_size(out) : 0;
}

// Argument: the scale, 0 for the exact 320x200.
void BM_RecordGif(benchmark::State& state) {
    const auto scale = static_cast<int>(state.range(0));
    const outputs::RecordSize size = outputs::record_size(outputs::FileFormat::Gif, scale, scale == 0);
    const auto path = scratch("-recorded.gif");
    for (auto _ : state) {
        // Each iteration writes the same path again. The time covers the advert's own work as well
        // as the recording, up to the end of finish().
        outputs::GifRecorder recorder(path.string(), 70, size);
        run_advert({&recorder});
        recorder.finish();
        state.counters["gif_frames"] = static_cast<double>(recorder.frames_written());
    }
    state.counters["per_frame"] = per_frame(frames);
    state.counters["bytes_recorded"] = static_cast<double>(std::filesystem::file_size(path));
    // From here on nothing is timed. The plain GIF has to be written first, since gifsicle reads
    // it.
    const auto plain = scratch("-plain.gif"), optimised = scratch("-o3.gif");
    state.counters["bytes_plain_full_frames"] = static_cast<double>(write_plain_gif(plain, size));
    state.counters["bytes_gifsicle_O3"] = static_cast<double>(gifsicle_o3(plain, optimised));
    // Removing a file that does not exist is no error, so this also holds when gifsicle wrote
    // nothing.
    for (const auto& p : {path, plain, optimised}) std::filesystem::remove(p);
}
BENCHMARK(BM_RecordGif)->ArgName("scale")->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The LZW coding alone, of the same 640x480 frames: giflib's (EGifPutLine into memory) against
// the recorder's own coder, which is why the recorder codes its images itself.
std::vector<std::vector<std::uint8_t>> enlarged_frames() {
    // Every 20th frame from 20 to 320: 16 pictures.
    std::set<long long> some;
    for (long long k = 20; k <= frames; k += 20) some.insert(k);
    starlit_test::FrameTap tap(some);
    run_advert({&tap});
    const outputs::RecordSize size = outputs::record_size(outputs::FileFormat::Gif, {}, false);
    const outputs::PixelMap e(size.width, size.height);
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& [k, picture] : tap.frames()) {
        // Pixels lie row after row without gaps, 640 x 480 = 307,200 bytes a picture; BM_LzwGiflib
        // finds its lines by that layout.
        auto& pixels = out.emplace_back();
        for (const int row : e.row_of)
            for (const int column : e.column_of) pixels.push_back(picture.index(column, row));
    }
    return out;
}

void BM_LzwGiflib(benchmark::State& state) {
    const auto pictures = enlarged_frames();
    std::vector<GifByteType> bytes;
    // giflib takes any return value but the length it asked for as a failed write. UserData is the
    // vector given to EGifOpen.
    const auto to_memory = [](GifFileType* gif, const GifByteType* data, int length) {
        auto* out = static_cast<std::vector<GifByteType>*>(gif->UserData);
        out->insert(out->end(), data, data + length);
        return length;
    };
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later iterations spend little on growing it.
        bytes.clear();
        int error = 0;
        GifFileType* gif = EGifOpen(&bytes, to_memory, &error);
        // The colours stay black: LZW codes only the pixels' indexes, so the table has no effect
        // on the coding.
        GifColorType colours[256]{};
        ColorMapObject* map = GifMakeMapObject(256, colours);
        EGifPutScreenDesc(gif, 640, 480, 8, 0, map);
        for (const auto& pixels : pictures) {
            EGifPutImageDesc(gif, 0, 0, 640, 480, false, nullptr);
            for (int y = 0; y < 480; ++y) EGifPutLine(gif, const_cast<GifByteType*>(&pixels[static_cast<std::size_t>(y * 640)]), 640);
        }
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        benchmark::DoNotOptimize(bytes.data());
    }
    // The size of one iteration's whole GIF, with its header and colour table as well as the coded
    // images.
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["per_image"] = per_frame(static_cast<long long>(pictures.size()));
}
BENCHMARK(BM_LzwGiflib)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LzwOwn(benchmark::State& state) {
    const auto pictures = enlarged_frames();
    // One coder serves all pictures and iterations, so its construction is not timed.
    outputs::LzwCoder coder;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Starting from 0 each time makes the counter the size of one pass over the pictures, not
        // of all three iterations.
        bytes = 0;
        for (const auto& pixels : pictures) bytes += coder.code(pixels.data(), pixels.size(), 8).size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["per_image"] = per_frame(static_cast<long long>(pictures.size()));
}
BENCHMARK(BM_LzwOwn)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
