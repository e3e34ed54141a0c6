#pragma once
// The video recorder: the animation as H.264 in MP4 or VP9 in WebM, through FFmpeg's libraries,
// one video frame for each advert frame at exactly the advert's rate (a time base of 1/70 s at
// 70 frames a second), enlarged to 4:3 by nearest neighbour, in yuv420p (what players and sites
// take) tagged as BT.709.
#include <memory>
#include <string>

#include "outputs/files/recorder.hpp"

namespace outputs {

enum class VideoFormat { Mp4, Webm };

class VideoRecorder final : public Recorder {
public:
    // Opens a temporary file beside `path` (or a FIFO or device in place) and the encoder.
    VideoRecorder(std::string path, VideoFormat format, double frames_per_second, RecordSize size);
    ~VideoRecorder() override;

    const std::string& error() const override;
    bool name_refused() const override;

    std::string open() override;
    Event present(const Picture& picture, KeyBuffer& keys) override;
    void close(const Picture& last) override;
    std::string finish() override;

    // The frames encoded so far, for benchmarks and tests.
    std::int64_t frames() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace outputs
