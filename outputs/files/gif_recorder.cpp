#include "outputs/files/gif_recorder.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>
#include <unordered_map>

#include "display/cp437.hpp"
#include "outputs/files/atomic_file.hpp"
#include "outputs/files/lzw.hpp"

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

// No transparent colour; and the disposal "leave the image in place" of a graphics control block.
constexpr int no_transparent_colour = -1;
constexpr std::uint8_t dispose_do_not = 1;

struct Rect {
    int left, top, width, height;
};

// The screen pixels whose colour differs from what the canvas shows, as one rectangle; one pixel
// when nothing changed (a GIF image has at least one).
Rect changed_area(const StillPicture& frame, const StillPicture& canvas) {
    int left = screen_width, right = -1, top = screen_height, bottom = -1;
    const bool same_palette = frame.palette == canvas.palette;
    for (int y = 0; y < screen_height; ++y) {
        display::RowChange row = display::row_change(frame.view().row(y), canvas.view().row(y));
        if (!same_palette) {  // the same colour may stand at another index: compare the colours
            row = {screen_width, -1};
            for (int x = 0; x < screen_width; ++x) {
                if (frame.palette[frame.index(x, y)] != canvas.palette[canvas.index(x, y)]) {
                    row.left = std::min(row.left, x), row.right = x;
                }
            }
        }
        if (!row.changed()) continue;
        left = std::min(left, row.left), right = std::max(right, row.right);
        top = std::min(top, y), bottom = y;
    }
    if (right < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

// The smallest colour table that holds `count` colours: 2 to 256 entries, a power of two.
int table_bits(std::size_t count) {
    int bits = 1;
    while ((std::size_t{1} << bits) < count) ++bits;
    return bits;
}

// One GIF image at the screen's resolution: each pixel a number into `colours`, the image's own
// colour table, which holds each colour of the rectangle once (so small tables give small codes),
// or, when `global`, into the global colour table.
struct GifImage {
    Rect area;
    std::vector<std::uint8_t> pixels;    // area.width x area.height
    std::vector<display::Rgb8> colours;  // at most 256
    int transparent = no_transparent_colour;
    bool global = false;  // numbered into the global colour table, with no table of its own
    int bits = 1;         // the code size: every number is below 2^bits
    std::vector<std::uint8_t> codes;  // the LZW data sub-blocks, once coded
};

// The global colour table: the first frame's colours, those it shows first, so that the images
// showing only those colours number them small without a table of their own.
struct GlobalTable {
    std::array<display::Rgb8, 256> colours{};
    std::unordered_map<std::uint32_t, std::uint8_t> index_of;  // by colour, packed in 24 bits
};

// The rectangle's pixels read once: which show what the canvas shows already, which keys they
// use (the palette index, or 256 + index for an unchanged pixel), and how many times the pixels
// change from one to the next with the unchanged ones made transparent and without: the cheap
// measure of how well LZW will code them, since long runs code short.
struct Survey {
    std::vector<std::uint16_t> keys;  // area.width x area.height
    std::array<bool, 512> used{};
    std::size_t plain_changes = 0, see_through_changes = 0;
};
void survey(const StillPicture& frame, const StillPicture* canvas, const Rect& r, Survey& out) {
    out.keys.resize(static_cast<std::size_t>(r.width * r.height));
    // Counted in locals: stores through the byte pointers would otherwise make the compiler
    // reload every one of them for each pixel.
    std::array<bool, 512> used{};
    std::size_t plain_changes = 0, see_through_changes = 0;
    // Pixels are compared by colour, since another index may show the same colour (the default
    // palette repeats black): each index as its colour in 24 bits, and the canvas's, where there is
    // none, as a colour no index has.
    std::array<std::uint32_t, 256> colour_now{}, colour_was{};
    for (std::size_t i = 0; i < 256; ++i) {
        colour_now[i] = display::rgb_value(frame.palette[i]);
        colour_was[i] = canvas ? display::rgb_value(canvas->palette[i]) : 1u << 24;
    }
    int last_plain = -1, last_through = -1;
    std::uint16_t* key = out.keys.data();
    for (int y = r.top; y < r.top + r.height; ++y) {
        const std::uint8_t* now = frame.view().row(y) + r.left;
        const std::uint8_t* was = (canvas ? *canvas : frame).view().row(y) + r.left;
        for (int x = 0; x < r.width; ++x, ++key) {
            const bool unchanged = colour_now[now[x]] == colour_was[was[x]];
            const auto k = static_cast<std::uint16_t>(now[x] | (unchanged << 8));
            *key = k;
            used[k] = true;
            const int through = unchanged ? -2 : now[x];
            plain_changes += now[x] != last_plain;
            see_through_changes += through != last_through;
            last_plain = now[x], last_through = through;
        }
    }
    out.used = used;
    out.plain_changes = plain_changes;
    out.see_through_changes = see_through_changes;
}

// The image's colour table and the number of each key in it: one number for each distinct
// colour, and one more for the transparent pixels (`see_through`). Returns false when those do
// not fit in 256 numbers.
bool number_colours(const StillPicture& frame, const Survey& survey, bool see_through, GifImage& image,
                    std::array<std::uint8_t, 512>& number) {
    image.colours.clear();
    image.transparent = no_transparent_colour;
    const auto number_of = [&](display::Rgb8 colour) -> int {
        const auto same = std::find(image.colours.begin(), image.colours.end(), colour);
        if (same != image.colours.end()) return static_cast<int>(same - image.colours.begin());
        if (image.colours.size() == 256) return -1;
        image.colours.push_back(colour);
        return static_cast<int>(image.colours.size()) - 1;
    };
    bool any_unchanged = false;
    for (std::size_t key = 0; key < 512; ++key) {
        if (!survey.used[key]) continue;
        if (key >= 256 && see_through) {
            any_unchanged = true;
            continue;
        }
        const int n = number_of(frame.palette[key & 255]);
        if (n < 0) return false;
        number[key] = static_cast<std::uint8_t>(n);
    }
    if (any_unchanged) {
        if (image.colours.size() == 256) return false;
        image.transparent = static_cast<int>(image.colours.size());
        image.colours.push_back({0, 0, 0});
        for (std::size_t key = 256; key < 512; ++key) number[key] = static_cast<std::uint8_t>(image.transparent);
    }
    return true;
}

// Numbers the image's colours into the global table instead of its own, where the global table
// holds them all and they fit in the same code size or one bit more (a table of its own costs 3
// bytes a colour, a bit more costs little since LZW codes soon outgrow it anyway).
void prefer_global(const GlobalTable& global, GifImage& image, std::array<std::uint8_t, 512>& number) {
    std::array<int, 256> global_of{};
    std::array<bool, 256> taken{};
    int highest = 0;
    for (std::size_t i = 0; i < image.colours.size(); ++i) {
        if (static_cast<int>(i) == image.transparent) continue;
        const auto found = global.index_of.find(display::rgb_value(image.colours[i]));
        if (found == global.index_of.end()) return;
        global_of[i] = found->second;
        taken[found->second] = true;
        highest = std::max(highest, static_cast<int>(found->second));
    }
    if (image.transparent != no_transparent_colour) {
        const int free = static_cast<int>(std::find(taken.begin(), taken.end(), false) - taken.begin());
        if (free == 256) return;
        global_of[static_cast<std::size_t>(image.transparent)] = free;
        highest = std::max(highest, free);
    }
    const int bits = table_bits(static_cast<std::size_t>(highest) + 1);
    if (bits > image.bits + 1) return;
    for (auto& n : number) n = static_cast<std::uint8_t>(global_of[n]);
    if (image.transparent != no_transparent_colour) image.transparent = global_of[static_cast<std::size_t>(image.transparent)];
    image.global = true;
    image.bits = bits;
}

// The image of the surveyed rectangle `area`, with the unchanged pixels transparent or not.
// Returns false when its colours do not fit in 256 numbers (never without transparency).
bool image_of(const StillPicture& frame, const Rect& area, const Survey& work, bool see_through,
              const GlobalTable& global, GifImage& image) {
    image.area = area;
    std::array<std::uint8_t, 512> number{};
    if (!number_colours(frame, work, see_through, image, number)) return false;
    image.global = false;
    image.bits = table_bits(image.colours.size());
    prefer_global(global, image, number);
    image.pixels.resize(work.keys.size());
    std::uint8_t* pixel = image.pixels.data();
    for (const std::uint16_t key : work.keys) *pixel++ = number[key];
    return true;
}

// Codes GIF frames: each coder keeps its own working space, so that several code at once.
struct ImageCoder {
    const Enlargement* enlargement;
    const GlobalTable* global;
    Survey work;
    GifImage image;
    LzwCoder lzw;
    std::vector<std::uint8_t> enlarged;

    // The bytes of `frame` shown over `previous` (none for the first frame) for `delay`.
    void encode(const StillPicture& frame, const StillPicture* previous, std::int64_t delay,
                std::vector<std::uint8_t>& bytes) {
        best_image(frame, previous);
        bytes.clear();
        while (delay > max_delay_cs) {  // longer than one frame can say: the same picture again
            put_image(image, max_delay_cs, bytes);
            delay -= max_delay_cs;
        }
        put_image(image, delay, bytes);
    }

    // Makes `image` the image of `frame` over `previous`, what a viewer shows before it (none for
    // the first frame), coded: the rectangle that changed, with the unchanged pixels in it
    // transparent when that gives fewer runs.
    void best_image(const StillPicture& frame, const StillPicture* previous) {
        const Rect area = previous ? changed_area(frame, *previous) : Rect{0, 0, screen_width, screen_height};
        survey(frame, previous, area, work);
        const bool see_through = previous && work.see_through_changes < work.plain_changes;
        if (!see_through || !image_of(frame, area, work, true, *global, image)) {
            image_of(frame, area, work, false, *global, image);  // at most 256 colours: always fits
        }
        code(image);
    }

    // LZW codes of the image enlarged to the recording's size.
    void code(GifImage& picture) {
        const std::vector<std::uint8_t>& pixels = enlarge(picture, enlarged_area(picture.area));
        const auto& blocks = lzw.code(pixels.data(), pixels.size(), std::max(2, picture.bits));
        picture.codes.assign(blocks.begin(), blocks.end());
    }

    // Where the screen rectangle `r` stands in the recording.
    Rect enlarged_area(const Rect& r) const {
        const Area a = enlargement->enlarged({r.left, r.top, r.width, r.height});
        return {a.left, a.top, a.width, a.height};
    }

    // The image's pixels enlarged by nearest neighbour to `out_area` (the image itself at the
    // screen's exact size).
    const std::vector<std::uint8_t>& enlarge(const GifImage& picture, const Rect& out_area) {
        const Rect& r = picture.area;
        if (out_area.width == r.width && out_area.height == r.height) return picture.pixels;
        const int width = out_area.width;
        enlarged.resize(static_cast<std::size_t>(width * out_area.height));
        enlargement->enlarge(
            {r.left, r.top, r.width, r.height},
            [&](int row) { return &picture.pixels[static_cast<std::size_t>((row - r.top) * r.width)]; },
            [&](int y) { return &enlarged[static_cast<std::size_t>(y * width)]; }, [](std::uint8_t i) { return i; });
        return enlarged;
    }

    // One image of the GIF: its graphics control extension, its descriptor, its own colour table
    // when it has one, its code size and its LZW codes (see lzw.hpp for why not through giflib).
    void put_image(const GifImage& picture, std::int64_t delay_cs, std::vector<std::uint8_t>& bytes) const {
        const auto put16 = [&](int v) {
            bytes.push_back(static_cast<std::uint8_t>(v & 0xff));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        // The graphics control extension: drawn over what is there, the delay, the transparent number.
        const bool see_through = picture.transparent != no_transparent_colour;
        bytes.insert(bytes.end(), {0x21, 0xf9, 4, static_cast<std::uint8_t>(dispose_do_not << 2 | see_through)});
        put16(static_cast<int>(delay_cs));
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(see_through ? picture.transparent : 0), 0});

        const Rect r = enlarged_area(picture.area);
        bytes.push_back(0x2c);  // an image descriptor
        put16(r.left), put16(r.top), put16(r.width), put16(r.height);
        bytes.push_back(picture.global ? 0 : static_cast<std::uint8_t>(0x80 | (picture.bits - 1)));
        if (!picture.global) {
            for (int i = 0; i < 1 << picture.bits; ++i) {
                const display::Rgb8 c = static_cast<std::size_t>(i) < picture.colours.size()
                                            ? picture.colours[static_cast<std::size_t>(i)]
                                            : display::Rgb8{0, 0, 0};
                bytes.insert(bytes.end(), {c.r, c.g, c.b});
            }
        }
        bytes.push_back(static_cast<std::uint8_t>(std::max(2, picture.bits)));
        bytes.insert(bytes.end(), picture.codes.begin(), picture.codes.end());
        bytes.push_back(0);  // the empty block that ends them
    }

};

}  // namespace

struct GifRecorder::Impl {
    std::string path;
    AtomicFile file;
    Enlargement enlargement;
    std::string error;
    bool finished = false;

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
    GlobalTable global;
    std::vector<ImageCoder> coders;

    Impl(std::string p, double r, RecordSize size) : path(std::move(p)), file(path), enlargement(size), timeline(r) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        coders.resize(std::min(4u, cores), ImageCoder{&enlargement, &global, {}, {}, {}, {}});
    }

    bool start() {
        if (!file.ok()) {
            error = file.error();
            return false;
        }
        return true;
    }

    // The screen: the recording's size, the global colour table, and a loop forever (the
    // NETSCAPE2.0 application extension with a loop count of 0).
    bool write_header(const StillPicture& first) {
        // The first frame's colours, those it shows first and then the rest of its palette, each
        // once; the table is filled up with black.
        std::array<bool, 256> shown{};
        for (const std::uint8_t index : first.pixels) shown[index] = true;
        int count = 0;
        for (const bool want_shown : {true, false}) {
            for (std::size_t i = 0; i < 256; ++i) {
                if (shown[i] != want_shown) continue;
                if (global.index_of.emplace(display::rgb_value(first.palette[i]), static_cast<std::uint8_t>(count)).second) {
                    global.colours[static_cast<std::size_t>(count++)] = first.palette[i];
                }
            }
        }
        // The header, the logical screen descriptor (a global table of 256 colours: the flag,
        // 8 bits of colour resolution, 2^(7+1) entries; background 0, square pixels), the table,
        // and the loop block.
        std::vector<std::uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a'};
        const auto put16 = [&bytes](int v) {
            bytes.push_back(static_cast<std::uint8_t>(v & 0xff));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        put16(enlargement.size.width);
        put16(enlargement.size.height);
        bytes.insert(bytes.end(), {0xf7, 0, 0});
        for (const display::Rgb8 c : global.colours) bytes.insert(bytes.end(), {c.r, c.g, c.b});
        bytes.insert(bytes.end(), {0x21, 0xff, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
        return put(bytes);
    }

    bool put(const std::vector<std::uint8_t>& bytes) { return file.write(bytes.data(), bytes.size()); }

    // Writes one GIF frame, or rather queues it: frames are coded in batches, each frame of a
    // batch on its own thread (it needs only itself and the frame before), and written in order.
    bool write_frame(const StillPicture& frame, std::int64_t delay) {
        if (written == 0 && queue.empty() && !write_header(frame)) return false;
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
            for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work_on, t);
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
        if (error.empty()) error = "cannot write " + display::printable(path) + ": " + std::strerror(errno);
    }
};

GifRecorder::GifRecorder(std::string path, double frames_per_second, RecordSize size)
    : impl_(std::make_unique<Impl>(std::move(path), recording_rate(frames_per_second), size)) {
    impl_->start();
}

GifRecorder::~GifRecorder() = default;
const std::string& GifRecorder::error() const { return impl_->error; }

long long GifRecorder::bytes_so_far() const { return impl_->file.written(); }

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
    if (!im.flush()) im.fail_write();
}

std::string GifRecorder::finish() {
    auto& im = *impl_;
    if (im.finished) return im.error;
    im.finished = true;
    if (!im.error.empty()) return im.error;
    if (!im.flush()) im.fail_write();
    if (!im.error.empty()) return im.error;
    if (im.written == 0) return im.error = "nothing to record in " + im.path + ": the graphics screen was never shown";
    if (!im.put({0x3b})) {  // the trailer
        im.fail_write();
        return im.error;
    }
    return im.error = im.file.commit();
}

std::int64_t GifRecorder::gif_frames() const { return impl_->written; }

}  // namespace outputs
