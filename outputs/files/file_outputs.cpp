// The one factory of every file output: the writer its format's row names.
#include "outputs/files/file_output.hpp"

#include "outputs/files/ans_recorder.hpp"
#include "outputs/files/gif_recorder.hpp"
#include "outputs/files/screenshot.hpp"
#include "outputs/files/video_recorder.hpp"

namespace outputs {
namespace {

// open() returns no error and present() never ends the run, so the reason reaches the caller only
// through error() and finish().
class Unavailable final : public FileOutput {
public:
    explicit Unavailable(std::string why) : why_(std::move(why)) {}
    // The reference is into this object and lasts no longer than it.
    const std::string& error() const override { return why_; }
    std::string open() override { return {}; }
    Event present(const Picture&, KeyBuffer&) override { return Event::None; }
    void close(const Picture&) override {}
    std::string finish() override { return why_; }

private:
    std::string why_;
};

}  // namespace

std::unique_ptr<FileOutput> unavailable_file_output(std::string why) { return std::make_unique<Unavailable>(std::move(why)); }

std::unique_ptr<FileOutput> open_file_output(const FileRequest& r) {
    switch (describe(r.format).writer) {
    case FileWriter::Screenshot:
        return std::make_unique<ScreenshotOutput>(r.path);
    case FileWriter::GifRecorder:
        return std::make_unique<GifRecorder>(r.path, recording_rate(r.frames_per_second), r.size);
    case FileWriter::AnsRecorder:
        // r.size is not passed on, since this format's size is counted in characters.
        return std::make_unique<AnsRecorder>(r.path, recording_rate(r.frames_per_second));
    case FileWriter::VideoRecorder:
        break;
    }
    // The codec must be one the format takes, as video_coding is null otherwise. With none given,
    // a 5120x3840 Webm (19,660,800 pixels) exceeds vp9's 11,059,200 and gets av1. An unpaced run
    // never counts as live.
    return load_video_recorder(r.path, *video_coding(r.format, r.codec, r.size), recording_rate(r.frames_per_second), r.size,
                               r.shown_live && r.frames_per_second > 0);
}

}  // namespace outputs
