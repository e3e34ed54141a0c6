// The one factory of every file output: the writer its format's row names.
#include "outputs/files/file_output.hpp"

#include "outputs/files/ans_recorder.hpp"
#include "outputs/files/gif_recorder.hpp"
#include "outputs/files/screenshot.hpp"
#include "outputs/files/video_recorder.hpp"

namespace outputs {

std::unique_ptr<FileOutput> open_file_output(const FileRequest& r) {
    switch (describe(r.format).writer) {
    case FileWriter::Screenshot:
        return std::make_unique<ScreenshotOutput>(r.path);
    case FileWriter::GifRecorder:
        return std::make_unique<GifRecorder>(r.path, recording_rate(r.frames_per_second), r.size);
    case FileWriter::AnsRecorder:
        return std::make_unique<AnsRecorder>(r.path, recording_rate(r.frames_per_second));
    case FileWriter::VideoRecorder:
        break;
    }
    return load_video_recorder(r.path, *video_coding(r.format, r.codec), recording_rate(r.frames_per_second), r.size,
                               r.shown_live && r.frames_per_second > 0);
}

}  // namespace outputs
