#pragma once
// Recordings: the animation as a GIF, an MP4 (H.264) or a WebM (VP9) file, chosen by the name's
// extension, alongside whatever output shows it. Every recording is timed by the advert's own
// frames, not the wall clock, and appears under its name only when complete.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outputs/fit.hpp"
#include "outputs/output.hpp"

namespace outputs {

enum class RecordFormat { Gif, Mp4, Webm };

// The format a file name asks for by its extension (.gif, .mp4, .webm, in any case), or nothing.
// A name without one of those that names a FIFO or a character device (`--record /dev/stdout`)
// takes GIF.
std::optional<RecordFormat> record_format(const std::string& path);

// A recording's size: 4:3 like the window, 320 N by 240 N (N is 2 for GIF, 3 for video unless
// given), or the screen's exact 320x200 pixels.
struct RecordSize {
    int width, height;
    friend bool operator==(const RecordSize&, const RecordSize&) = default;
};
RecordSize record_size(RecordFormat format, std::optional<int> scale, bool exact);

// Which screen pixel each pixel of a recording of `size` shows: the window's nearest-neighbour
// rule, so at 640x480 each pixel is two wide and the rows are repeated 3, 2, 3, 2, 2 times.
struct Enlargement : PixelMap {
    explicit Enlargement(RecordSize s) : PixelMap(s.width, s.height), size(s) {}
    RecordSize size;
};

class Recorder : public Output {
public:
    // The empty string, or why the file cannot be written (known before the animation starts).
    virtual const std::string& error() const = 0;
    // Whether error() says that the file's name cannot be written (status 2, as for a wrong
    // option), rather than that what writes it cannot start (an encoder short of memory or
    // threads: status 1).
    virtual bool name_refused() const { return !error().empty(); }
    // Finishes the file and puts it in place. Returns the empty string, or what went wrong.
    virtual std::string finish() = 0;
};

// A recorder for `path` in `format`, at `frames_per_second` (0, unpaced, records at 70).
std::unique_ptr<Recorder> make_recorder(const std::string& path, RecordFormat format, RecordSize size,
                                        double frames_per_second);

}  // namespace outputs
