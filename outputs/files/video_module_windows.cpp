// The Windows build records no video: FFmpeg's libraries, which the video recorder is made of,
// have no MinGW build in Debian. Asked for one, the program says so before anything starts, with
// status 2, as for a file it cannot write; GIF, PNG and the ANSI animation are written as on
// any other platform.
#include "display/cp437.hpp"
#include "outputs/files/video_recorder.hpp"

namespace outputs {

std::unique_ptr<FileOutput> load_video_recorder(const std::string& path, const VideoCoding&, double, RecordSize, bool) {
    return unavailable_file_output("cannot write " + display::printable_name(path) +
                                   ": this build records no video (MP4, WebM); record a GIF (--record FILE.gif) instead");
}

}  // namespace outputs
