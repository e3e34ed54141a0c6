#pragma once
// Recordings: the animation as a GIF, an MP4 (H.264) or a WebM (VP9) file alongside whatever
// output shows it. Every recording is timed by the advert's own frames, not the wall clock, and
// appears under its name only when complete. What the recorders share is here: the file, the
// enlargement to the recording's size, the one error, and the end that puts the file in place.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "display/cp437.hpp"
#include "outputs/files/atomic_file.hpp"
#include "outputs/files/file_output.hpp"
#include "outputs/fit.hpp"

namespace outputs {

// The frames a second a recording is timed by: the advert's, or the refresh rate when unpaced.
inline double recording_rate(double frames_per_second) {
    return frames_per_second > 0 ? frames_per_second : display::refresh_rate;
}

// What every recording holds, which each recorder's own state extends: the name and the file
// opened for it, the size and which screen pixel each of its pixels shows (the window's
// nearest-neighbour rule: at 640x480 each pixel is two wide and the rows are repeated 3, 2, 3,
// 2, 2 times), and the first thing that went wrong.
struct RecordingFile {
    RecordingFile(std::string name, RecordSize frame_size)
        : path(std::move(name)), file(path), size(frame_size), map(size.width, size.height) {}
    virtual ~RecordingFile() = default;

    // Whether the file is open; when not, the error says why.
    bool opened() {
        if (!file.ok()) error = file.error();
        return file.ok();
    }

    // At the end, once: the frames still on their way are written (or, after a failure, let go).
    virtual void drain() = 0;
    // The frames recorded so far (the GIF frames written, the video frames handed to the encoder).
    virtual std::int64_t frames_written() const = 0;
    // The bytes the recording has made so far, those a muxer still holds too; -1: the file's.
    virtual long long coded_bytes() const { return -1; }
    // What follows the last frame in the file, if anything; a failure is set as the error.
    virtual void end_stream() {}

    std::string path;
    AtomicFile file;
    RecordSize size;
    PixelMap map;
    std::string error;  // read and written by the advert's thread only
    bool finished = false;
};

// A recording as a file output: its state behind one pointer, and its end the same for every one.
class Recorder : public FileOutput {
public:
    const std::string& error() const final { return state_->error; }
    long long bytes_so_far() const final { return std::max(state_->file.written(), state_->coded_bytes()); }
    std::string open() final { return {}; }

    // Records the frame. A recording whose bytes can go nowhere any more (its reader went away,
    // its device or folder is full, a write failed) ends the run as a closed window does: the
    // machine asks for the end, and finish() says why.
    Event present(const Picture& picture, KeyBuffer&) final {
        record(picture);
        return state_->error.empty() ? Event::None : Event::Closed;
    }

    // Writes what is still to come and puts the file in place; a run that never showed the
    // graphics screen makes no file.
    std::string finish() final {
        RecordingFile& r = *state_;
        if (r.finished) return r.error;
        r.finished = true;
        r.drain();
        if (!r.error.empty()) return r.error;
        if (r.frames_written() == 0) {
            return r.error = "nothing to record in " + display::printable_name(r.path) + ": the graphics screen was never shown";
        }
        r.end_stream();
        if (!r.error.empty()) return r.error;
        return r.error = r.file.commit();
    }

    // The frames recorded so far, for benchmarks and tests.
    std::int64_t frames_written() const { return state_->frames_written(); }

protected:
    explicit Recorder(std::unique_ptr<RecordingFile> state) : state_(std::move(state)) {}
    // What present() does with a frame; a failure is set as the state's error.
    virtual void record(const Picture& picture) = 0;
    std::unique_ptr<RecordingFile> state_;
};

}  // namespace outputs
