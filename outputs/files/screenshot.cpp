#include "outputs/files/screenshot.hpp"

#include "outputs/files/png.hpp"

namespace outputs {

std::string write_indexed_png(const std::string& path, const display::Picture& picture) {
    AtomicFile file(path);
    if (!file.ok()) return file.error();
    if (!write_png(picture, file.stream())) return "cannot write " + path;
    return file.commit();
}

std::string ScreenshotOutput::finish() {
    if (!shown_ || !last_) return {};  // nothing to show: the file is not made
    if (!file_.ok()) return file_.error();
    if (!write_png(last_->view(), file_.stream())) return "cannot write " + path_;
    return file_.commit();
}

}  // namespace outputs
