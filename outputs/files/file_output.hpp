#pragma once
// The one shape of every file the program writes (the screenshot, the recordings): an output
// that watches the frames, opened before the animation so that a name that cannot be written
// fails at once, and finished at the end, when the file is put in place whole or not at all. A
// recording that can take no more bytes (a write failed: its reader went away, its device is
// full) ends the run: its present() returns Event::Closed, and finish() says why.
// main.cpp opens, reports and finishes them all in one way.
#include <memory>
#include <optional>
#include <string>

#include "outputs/files/file_format.hpp"
#include "outputs/output.hpp"

namespace outputs {

class FileOutput : public Output {
public:
    // The empty string, or why the file cannot be written (known before the animation starts).
    virtual const std::string& error() const = 0;
    // Whether error() says that the file's name cannot be written (status 2, as for a wrong
    // option), rather than that what writes it cannot start (an encoder short of memory or
    // threads: status 1).
    virtual bool name_refused() const { return !error().empty(); }
    // Finishes the file and puts it in place. Returns the empty string, or what went wrong.
    virtual std::string finish() = 0;
    // The size of the file so far, for a progress line; -1 when it is not known.
    virtual long long bytes_so_far() const { return -1; }
};

// What a file output is asked to write: `path` ("-" for standard output) in `format`, a
// recording at `size` and `frames_per_second` (0, unpaced, records at the refresh rate).
// `shown_live`: the advert is shown beside the recording (a window, a terminal), so a paced run
// needs an encoder that keeps up with it.
struct FileRequest {
    std::string path;
    FileFormat format;
    RecordSize size{320, 200};
    double frames_per_second = 0;
    bool shown_live = false;
    std::optional<VideoCodec> codec;  // a video's, else its format's default; one it takes
};

// The output the format's description names, with its file opened: error() says whether it is.
std::unique_ptr<FileOutput> open_file_output(const FileRequest& request);

// A file output that writes nothing and whose error() and finish() say `why`: where the writer
// could not be made (the video module not loaded, a build that records no video), so that it is
// said before the animation starts, as for a name that cannot be written.
std::unique_ptr<FileOutput> unavailable_file_output(std::string why);

}  // namespace outputs
