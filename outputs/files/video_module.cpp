// Loads the video recorder's module (see video_recorder.hpp) through the program's one loader of
// its modules (outputs/module_loader.hpp): from the program's own place, checked, of this build.
#include "display/cp437.hpp"
#include "outputs/files/video_recorder.hpp"
#include "outputs/module_loader.hpp"

namespace outputs {
namespace {

using Factory = FileOutput* (*)(const char* path, const VideoCoding* coding, double frames_per_second, int width,
                                int height, int live);

#define STARLIT_NAME_OF(x) #x
#define STARLIT_NAME(x) STARLIT_NAME_OF(x)
constexpr const char* entry_point = STARLIT_NAME(STARLIT_VIDEO_ENTRY);

// The module's entry point, loaded once; `why` says what failed when it cannot be.
Factory load_factory(std::string& why) {
    static const LoadedModule loaded = load_module({"starlit-video.so", "starlit_video_module_build", STARLIT_BUILD_IDENTITY,
                                                    entry_point, "cannot record video", "the video recorder", "video"});
    why = loaded.why;
    return reinterpret_cast<Factory>(loaded.entry);
}

}  // namespace

std::unique_ptr<FileOutput> load_video_recorder(const std::string& path, const VideoCoding& coding,
                                                double frames_per_second, RecordSize size, bool live) {
    std::string why;
    const Factory factory = load_factory(why);
    if (!factory) return unavailable_file_output(why);
    FileOutput* recorder = factory(path.c_str(), &coding, frames_per_second, size.width, size.height, live);
    if (!recorder) return unavailable_file_output("cannot write " + display::printable_name(path) + ": out of memory");
    return std::unique_ptr<FileOutput>(recorder);
}

}  // namespace outputs
