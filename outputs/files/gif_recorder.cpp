#include "outputs/files/gif_recorder.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "outputs/files/atomic_file.hpp"

namespace outputs {

using display::screen_height;
using display::screen_width;
using display::StillPicture;


std::int64_t centiseconds_at(std::int64_t frame, double frames_per_second) {
    const double whole = std::floor(frames_per_second);
    if (whole == frames_per_second && whole >= 1) {
        // Exact in integers for whole rates: floor(100 k / rate + 1/2).
        const auto rate = static_cast<std::int64_t>(whole);
        return (200 * frame + rate) / (2 * rate);
    }
    return static_cast<std::int64_t>(std::floor(100.0 * static_cast<double>(frame) / frames_per_second + 0.5));
}

std::optional<GifFrameSpan> GifTimeline::shown(std::int64_t k) {
    if (!started_) {
        started_ = true;
        first_ = k;
        return std::nullopt;
    }
    const std::int64_t delay = centiseconds_at(k, rate_) - centiseconds_at(first_, rate_);
    if (delay < 2) return std::nullopt;  // this frame is merged into the GIF frame being gathered
    const GifFrameSpan done{first_, delay};
    first_ = k;
    return done;
}

std::optional<GifTimeline::Last> GifTimeline::end(std::int64_t count, bool has_previous) const {
    if (!started_) return std::nullopt;
    const std::int64_t rest = centiseconds_at(count, rate_) - centiseconds_at(first_, rate_);
    const bool joins = rest < 2 && has_previous;
    return Last{{first_, joins ? rest : std::max<std::int64_t>(rest, 1)}, joins};
}

std::vector<GifFrameSpan> gif_frame_spans(std::int64_t count, double rate) {
    std::vector<GifFrameSpan> spans;
    GifTimeline timeline(rate);
    for (std::int64_t k = 0; k < count; ++k) {
        if (const auto done = timeline.shown(k)) spans.push_back(*done);
    }
    if (const auto last = timeline.end(count, !spans.empty())) {
        if (last->joins_previous) {
            spans.back().delay_cs += last->span.delay_cs;
        } else {
            spans.push_back(last->span);
        }
    }
    return spans;
}

namespace {

// The longest delay one GIF frame can carry.
constexpr std::int64_t max_delay_cs = 65535;

int write_to_file(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), file));
}

int write_to_memory(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* buffer = static_cast<std::vector<GifByteType>*>(gif->UserData);
    buffer->insert(buffer->end(), bytes, bytes + length);
    return length;
}

ColorMapObject* colour_map(const display::Palette8& palette) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
        const display::Rgb8 c = palette[static_cast<std::size_t>(i)];
        colours[i] = {c.r, c.g, c.b};
    }
    return GifMakeMapObject(256, colours);
}

struct Rect {
    int left, top, width, height;
};

// One image of the GIF: its graphics control block, its rectangle and its indices.
bool put_image(GifFileType* gif, const Rect& r, const std::vector<GifByteType>& indices, int transparent,
               std::int64_t delay_cs, ColorMapObject* local_map) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delay_cs);
    control.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR) return false;
    if (EGifPutImageDesc(gif, r.left, r.top, r.width, r.height, false, local_map) == GIF_ERROR) return false;
    for (int y = 0; y < r.height; ++y) {
        auto* row = const_cast<GifByteType*>(&indices[static_cast<std::size_t>(y * r.width)]);
        if (EGifPutLine(gif, row, r.width) == GIF_ERROR) return false;
    }
    return true;
}

}  // namespace

struct GifRecorder::Impl {
    std::string path;
    AtomicFile file;
    GifFileType* gif = nullptr;
    display::Palette8 global_palette{};
    std::string error;
    bool finished = false;

    // A trial encoder in memory, to see which of two encodings of a frame is smaller.
    GifFileType* trial = nullptr;
    std::vector<GifByteType> trial_bytes;

    // Frames seen, where the GIF frames begin, and the one being gathered: the advert frame it shows.
    std::int64_t frames = 0;
    GifTimeline timeline;
    std::optional<StillPicture> pending;

    // The last GIF frame, kept back because its delay may still grow.
    std::optional<StillPicture> held;
    std::int64_t held_delay = 0;

    // What a viewer shows after the GIF frames written so far.
    StillPicture canvas;
    bool canvas_valid = false;
    std::int64_t written = 0;

    Impl(std::string p, double r) : path(std::move(p)), file(path), timeline(r) {}

    bool start() {
        if (!file.ok()) {
            error = file.error();
            return false;
        }
        int code = 0;
        gif = EGifOpen(file.stream(), write_to_file, &code);
        trial = EGifOpen(&trial_bytes, write_to_memory, &code);
        if (!gif || !trial) {
            error = "cannot write " + path + ": " + GifErrorString(code);
            return false;
        }
        return true;
    }

    bool write_header(const display::Palette8& palette) {
        global_palette = palette;
        for (GifFileType* g : {gif, trial}) {
            EGifSetGifVersion(g, true);
            ColorMapObject* map = colour_map(palette);
            const int ok = EGifPutScreenDesc(g, screen_width, screen_height, 8, 0, map);
            GifFreeMapObject(map);
            if (ok == GIF_ERROR) return false;
        }
        // Loop forever: the NETSCAPE2.0 application extension with a loop count of 0.
        const GifByteType loop[3] = {1, 0, 0};
        return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
               EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_ERROR &&
               EGifPutExtensionBlock(gif, 3, loop) != GIF_ERROR && EGifPutExtensionTrailer(gif) != GIF_ERROR;
    }

    // Writes one GIF frame: only the rectangle that changed since the canvas, with the unchanged
    // pixels in it transparent when that encodes smaller.
    bool write_frame(const StillPicture& frame, std::int64_t delay) {
        if (written == 0 && !write_header(frame.palette)) return false;
        while (delay > max_delay_cs) {  // longer than one frame can say: the same picture again
            if (!write_frame_part(frame, max_delay_cs)) return false;
            delay -= max_delay_cs;
        }
        return write_frame_part(frame, delay);
    }

    bool write_frame_part(const StillPicture& frame, std::int64_t delay) {
        const bool own_palette = frame.palette != global_palette;
        Rect r{0, 0, screen_width, screen_height};
        if (canvas_valid && !own_palette) {
            int left = screen_width, right = -1, top = screen_height, bottom = -1;
            for (int y = 0; y < screen_height; ++y) {
                const display::RowChange row = display::row_change(frame.view().row(y), canvas.view().row(y));
                if (!row.changed()) continue;
                left = std::min(left, row.left), right = std::max(right, row.right);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
            if (right < 0) left = right = top = bottom = 0;  // unchanged: one pixel, as it was
            r = {left, top, right - left + 1, bottom - top + 1};
        }
        std::vector<GifByteType> plain(static_cast<std::size_t>(r.width * r.height));
        std::array<bool, 256> used{};
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const auto v = frame.index(r.left + x, r.top + y);
                plain[static_cast<std::size_t>(y * r.width + x)] = v;
                used[v] = true;
            }
        int transparent = NO_TRANSPARENT_COLOR;
        std::vector<GifByteType> see_through;
        if (canvas_valid && !own_palette) {
            const auto unused = std::find(used.begin(), used.end(), false);
            if (unused != used.end()) {
                const int index = static_cast<int>(unused - used.begin());
                see_through = plain;
                for (int y = 0; y < r.height; ++y)
                    for (int x = 0; x < r.width; ++x)
                        if (frame.index(r.left + x, r.top + y) == canvas.index(r.left + x, r.top + y))
                            see_through[static_cast<std::size_t>(y * r.width + x)] = static_cast<GifByteType>(index);
                if (encoded_size(r, see_through, index) < encoded_size(r, plain, NO_TRANSPARENT_COLOR)) {
                    transparent = index;
                }
            }
        }
        ColorMapObject* map = own_palette ? colour_map(frame.palette) : nullptr;
        const bool ok = put_image(gif, r, transparent == NO_TRANSPARENT_COLOR ? plain : see_through, transparent,
                                  delay, map);
        if (map) GifFreeMapObject(map);
        canvas = frame;
        canvas_valid = true;
        ++written;
        return ok;
    }

    std::size_t encoded_size(const Rect& r, const std::vector<GifByteType>& indices, int transparent) {
        const std::size_t before = trial_bytes.size();
        put_image(trial, r, indices, transparent, 2, nullptr);
        const std::size_t size = trial_bytes.size() - before;
        trial_bytes.resize(before);
        return size;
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
        if (error.empty()) error = "cannot write " + path + ": " + GifErrorString(gif ? gif->Error : 0);
    }
};

GifRecorder::GifRecorder(std::string path, double frames_per_second)
    : impl_(std::make_unique<Impl>(std::move(path), frames_per_second > 0 ? frames_per_second : 70.0)) {
    impl_->start();
}

GifRecorder::~GifRecorder() {
    auto& im = *impl_;
    if (im.gif) EGifCloseFile(im.gif, nullptr);
    if (im.trial) EGifCloseFile(im.trial, nullptr);
}

const std::string& GifRecorder::error() const { return impl_->error; }

std::string GifRecorder::open() { return {}; }

Event GifRecorder::present(const Picture& picture, KeyBuffer&) {
    auto& im = *impl_;
    if (!im.error.empty() || im.finished) return Event::None;
    const auto done = im.timeline.shown(im.frames++);
    if (done && !im.complete(*im.pending, done->delay_cs)) {
        im.fail_write();
        return Event::None;
    }
    if (!im.pending || done) im.pending.emplace(picture);
    return Event::None;
}

void GifRecorder::close(const Picture&) {
    auto& im = *impl_;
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
}

std::string GifRecorder::finish() {
    auto& im = *impl_;
    if (im.finished) return im.error;
    im.finished = true;
    if (!im.error.empty()) return im.error;
    if (im.written == 0) return im.error = "nothing to record in " + im.path + ": the graphics screen was never shown";
    int code = 0;
    const int closed = EGifCloseFile(im.gif, &code);
    im.gif = nullptr;
    if (closed == GIF_ERROR) return im.error = "cannot write " + im.path + ": " + GifErrorString(code);
    return im.error = im.file.commit();
}

std::int64_t GifRecorder::gif_frames() const { return impl_->written; }

}  // namespace outputs
