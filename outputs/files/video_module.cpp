// Finds and loads the video recorder's module (see video_recorder.hpp): beside the installed
// program, in its library folder, or at the top of the build folder beside the program built
// there. It is looked for only relative to the program's own file, never along a search path.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

#include "display/cp437.hpp"
#include "outputs/files/video_recorder.hpp"

namespace outputs {
namespace {

using Factory = FileOutput* (*)(const char* path, const VideoCoding* coding, double frames_per_second, int width,
                                int height, int live);

// Stands in for a recorder that could not be made: says why before the animation starts.
class Unavailable final : public FileOutput {
public:
    explicit Unavailable(std::string why) : why_(std::move(why)) {}
    const std::string& error() const override { return why_; }
    std::string open() override { return {}; }
    Event present(const Picture&, KeyBuffer&) override { return Event::None; }
    void close(const Picture&) override {}
    std::string finish() override { return why_; }

private:
    std::string why_;
};

std::string program_directory() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

// The module's entry point, loaded once; `why` says what failed when it cannot be.
Factory load_factory(std::string& why) {
    static std::once_flag once;
    static Factory factory = nullptr;
    static std::string reason;
    std::call_once(once, [] {
        const std::string dir = program_directory();
        std::string tried;
        for (const char* place : {STARLIT_VIDEO_MODULE_INSTALLED, STARLIT_VIDEO_MODULE_BUILT}) {
            const std::string candidate = dir + "/" + place;
            if (::access(candidate.c_str(), F_OK) != 0) {
                tried += (tried.empty() ? "" : " or ") + candidate;
                continue;
            }
            // Kept loaded for the rest of the run: the recorder's code lives in it.
            void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                reason = "cannot load the video recorder: " + display::printable(::dlerror());
                return;
            }
            factory = reinterpret_cast<Factory>(::dlsym(module, "starlit_video_recorder_2"));
            if (!factory) reason = "cannot load the video recorder: " + display::printable(candidate) + " is not this program's video module";
            return;
        }
        reason = "cannot record video: the video recorder's module is not installed (no " + display::printable(tried) + ")";
    });
    why = reason;
    return factory;
}

}  // namespace

std::unique_ptr<FileOutput> load_video_recorder(const std::string& path, const VideoCoding& coding,
                                                double frames_per_second, RecordSize size, bool live) {
    std::string why;
    const Factory factory = load_factory(why);
    if (!factory) return std::make_unique<Unavailable>(why);
    FileOutput* recorder = factory(path.c_str(), &coding, frames_per_second, size.width, size.height, live);
    if (!recorder) return std::make_unique<Unavailable>("cannot write " + display::printable(path) + ": out of memory");
    return std::unique_ptr<FileOutput>(recorder);
}

}  // namespace outputs
