#include "outputs/files/screenshot.hpp"

#include "outputs/files/png.hpp"

namespace outputs {

std::string write_indexed_png(const std::string& path, const display::Picture& picture) {
    AtomicFile file(path);
    if (!file.ok()) return file.error();
    const std::string png = indexed_png_bytes(picture);
    if (png.empty()) return "cannot write " + path;
    if (!file.write(png.data(), png.size())) return file.write_error();
    return file.commit();
}

std::string ScreenshotOutput::finish() {
    if (!shown_ || !last_) return {};  // nothing to show: the file is not made
    if (!file_.ok()) return file_.error();
    const std::string png = indexed_png_bytes(last_->view());
    if (png.empty()) return "cannot write " + path_;
    if (!file_.write(png.data(), png.size())) return file_.write_error();
    return file_.commit();
}

}  // namespace outputs
