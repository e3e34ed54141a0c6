// The Windows build records no video: FFmpeg's libraries, which the video recorder is made of,
// have no MinGW build in Debian. Asked for one, the program says so before anything starts, with
// status 2, as for a file it cannot write; GIF, PNG and the ANSI animation are written as on
// any other platform.
#include "display/cp437.hpp"
#include "outputs/files/video_recorder.hpp"

namespace outputs {
namespace {

class NoVideo final : public FileOutput {
public:
    explicit NoVideo(const std::string& path)
        : why_("cannot write " + display::printable(path) +
               ": this build records no video (MP4, WebM); record a GIF (--record FILE.gif) instead") {}
    const std::string& error() const override { return why_; }
    std::string open() override { return {}; }
    Event present(const Picture&, KeyBuffer&) override { return Event::None; }
    void close(const Picture&) override {}
    std::string finish() override { return why_; }

private:
    std::string why_;
};

}  // namespace

std::unique_ptr<FileOutput> load_video_recorder(const std::string& path, const VideoCoding&, double, RecordSize, bool) {
    return std::make_unique<NoVideo>(path);
}

}  // namespace outputs
