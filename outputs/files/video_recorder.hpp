#pragma once
// The video recorder: the animation as H.264 in MP4 or VP9 in WebM, through FFmpeg's libraries,
// one video frame for each advert frame at exactly the advert's rate (a time base of 1/70 s at
// 70 frames a second), enlarged to 4:3 by nearest neighbour, in yuv420p (what players and sites
// take) tagged as BT.709.
//
// It lives in a module of its own (starlit-video.so, installed beside the program), loaded only
// when a video is asked for: most runs never load FFmpeg's libraries and their dependencies.
#include <memory>
#include <string>

#include "outputs/files/recorder.hpp"

namespace outputs {

class VideoRecorder final : public Recorder {
public:
    // Opens a temporary file beside `path` (or a FIFO or device in place) and the encoder, coded as
    // `coding` says (a row of file_formats). `live`: the advert is shown at its pace beside the
    // recording, so the encoder must keep up with it.
    VideoRecorder(std::string path, const VideoCoding& coding, double frames_per_second, RecordSize size,
                  bool live = false);

    // Only a name that cannot be written, not an encoder that cannot start, is the caller's fault.
    bool name_refused() const override;

    void close(const Picture& last) override;

private:
    // Each frame is converted at once and encoded on a thread of its own; the last at close.
    void record(const Picture& picture) override;
    struct Impl;
    Impl& impl();
};

// A video recorder from the module, found beside the program; when the module cannot be loaded,
// a recorder whose error() says so.
std::unique_ptr<FileOutput> load_video_recorder(const std::string& path, const VideoCoding& coding,
                                                double frames_per_second, RecordSize size, bool live);

}  // namespace outputs
