#pragma once
// The GIF recorder: the animation as a looping GIF with the exact VGA colours, enlarged to 4:3 by
// nearest neighbour (no colour is added) or at the screen's exact pixels. Its clock is the
// advert's own frame count, not the wall clock. It writes the whole GIF stream itself (see
// lzw.hpp); giflib only reads it back, in the tests.
#include <string>

#include "outputs/files/gif_timeline.hpp"
#include "outputs/files/recorder.hpp"

namespace outputs {

class GifRecorder final : public Recorder {
public:
    // Opens a temporary file beside `path`; the GIF is renamed into place only when complete.
    GifRecorder(std::string path, double frames_per_second, RecordSize size);

    void close(const Picture& last) override;

private:
    // Each GIF frame is written once the next begins, coded in batches; the last at close.
    void record(const Picture& picture) override;
    struct Impl;
    Impl& impl();
};

}  // namespace outputs
