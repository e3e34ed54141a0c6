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

class VideoRecorder final : public FileOutput {
public:
    // Opens a temporary file beside `path` (or a FIFO or device in place) and the encoder, coded as
    // `coding` says (a row of file_formats). `live`: the advert is shown at its pace beside the
    // recording, so the encoder must keep up with it.
    VideoRecorder(std::string path, const VideoCoding& coding, double frames_per_second, RecordSize size,
                  bool live = false);
    ~VideoRecorder() override;

    const std::string& error() const override;
    bool name_refused() const override;

    std::string open() override;
    Event present(const Picture& picture, KeyBuffer& keys) override;
    void close(const Picture& last) override;
    std::string finish() override;
    long long bytes_so_far() const override;

    // The frames encoded so far, for benchmarks and tests.
    std::int64_t frames() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A video recorder from the module, found beside the program; when the module cannot be loaded,
// a recorder whose error() says so.
std::unique_ptr<FileOutput> load_video_recorder(const std::string& path, const VideoCoding& coding,
                                                double frames_per_second, RecordSize size, bool live);

}  // namespace outputs
