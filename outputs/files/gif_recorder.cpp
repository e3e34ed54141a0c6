#include "outputs/files/gif_recorder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "display/cp437.hpp"
#include "outputs/files/gif_image.hpp"
#include "process/process.hpp"

namespace outputs {

using display::StillPicture;

struct GifRecorder::Impl final : RecordingFile {
    // Frames seen, where the GIF frames begin, and the one being gathered: the advert frame it shows.
    std::int64_t frames = 0;
    GifTimeline timeline;
    std::optional<StillPicture> pending;

    // The last GIF frame, kept back because its delay may still grow.
    std::optional<StillPicture> held;
    std::int64_t held_delay = 0;

    // What a viewer shows after the GIF frames written so far.
    StillPicture canvas;
    std::int64_t written = 0;

    // The frames waiting to be coded, and the coders, one for each thread.
    struct Queued {
        StillPicture frame;
        std::int64_t delay;
        std::vector<std::uint8_t> bytes{};
    };
    static constexpr std::size_t batch_size = 16;
    std::vector<Queued> queue;
    gif::GlobalTable global;
    std::vector<gif::ImageCoder> coders;

    Impl(std::string p, double r, RecordSize frame_size) : RecordingFile(std::move(p), frame_size), timeline(r) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        coders.resize(std::min(4u, cores), gif::ImageCoder(map, global));
    }

    bool put(const std::vector<std::uint8_t>& bytes) { return file.write(bytes.data(), bytes.size()); }

    // Writes one GIF frame, or rather queues it: frames are coded in batches, each frame of a
    // batch on its own thread (it needs only itself and the frame before), and written in order.
    bool write_frame(const StillPicture& frame, std::int64_t delay) {
        if (written == 0 && queue.empty() && !put(gif::header(frame, map, global))) return false;
        queue.push_back({frame, delay});
        return queue.size() < batch_size || flush();
    }

    // Codes the queued frames and writes them.
    bool flush() {
        const std::size_t n = queue.size();
        if (n == 0) return true;
        const std::size_t threads = std::min(coders.size(), n);
        const auto work_on = [&](std::size_t first) {
            for (std::size_t i = first; i < n; i += threads) {
                const StillPicture* previous = i > 0 ? &queue[i - 1].frame : written > 0 ? &canvas : nullptr;
                coders[first].encode(queue[i].frame, previous, queue[i].delay, queue[i].bytes);
            }
        };
        {
            // Joined however this block ends: out of memory here, or a thread that cannot start,
            // must end the program with its one line, not abort it for threads left running.
            std::vector<std::jthread> helpers;
            for (std::size_t t = 1; t < threads; ++t) helpers.push_back(process::start_thread(work_on, t));
            work_on(0);
        }
        bool ok = true;
        for (const Queued& q : queue) {
            ok = ok && put(q.bytes);
            ++written;
        }
        canvas = queue.back().frame;
        queue.clear();
        return ok;
    }

    // A GIF frame is complete: keep it back, or if it shows what the one kept back shows, let
    // that one last longer instead.
    bool complete(const StillPicture& frame, std::int64_t delay) {
        if (held && held->pixels == frame.pixels && held->palette == frame.palette) {
            held_delay += delay;
            return true;
        }
        if (held && !write_frame(*held, held_delay)) return false;
        held = frame;
        held_delay = delay;
        return true;
    }

    void fail_write() {
        if (!error.empty()) return;
        error = file.write_error();
        if (error.empty()) error = "cannot write " + display::printable_name(path) + ": " + std::strerror(errno);
    }

    void drain() override {
        if (error.empty() && !flush()) fail_write();
    }
    std::int64_t frames_written() const override { return written; }
    void end_stream() override {
        if (!put({0x3b})) fail_write();  // the trailer
    }
};

GifRecorder::GifRecorder(std::string path, double frames_per_second, RecordSize size)
    : Recorder(std::make_unique<Impl>(std::move(path), recording_rate(frames_per_second), size)) {
    state_->opened();
}

GifRecorder::Impl& GifRecorder::impl() { return static_cast<Impl&>(*state_); }

void GifRecorder::record(const Picture& picture) {
    auto& im = impl();
    if (!im.error.empty() || im.finished) return;
    const auto done = im.timeline.shown(im.frames++);
    if (done && !im.complete(*im.pending, done->delay_cs)) return im.fail_write();
    if (!im.pending || done) im.pending.emplace(picture);
}

void GifRecorder::close(const Picture&) {
    auto& im = impl();
    if (!im.error.empty() || im.finished || !im.pending) return;
    const auto last = im.timeline.end(im.frames, im.held.has_value());
    if (!last) return;
    if (last->joins_previous) {
        im.held_delay += last->span.delay_cs;
    } else if (!im.complete(*im.pending, last->span.delay_cs)) {
        return im.fail_write();
    }
    im.pending.reset();
    if (im.held && !im.write_frame(*im.held, im.held_delay)) return im.fail_write();
    im.held.reset();
    if (!im.flush()) im.fail_write();
}

}  // namespace outputs
