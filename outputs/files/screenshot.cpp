#include "outputs/files/screenshot.hpp"

#include "display/cp437.hpp"
#include "outputs/files/png_file.hpp"

namespace outputs {
namespace {

// The picture as a PNG into `file`, opened for `path`, and the file put in place.
std::string write_png_into(AtomicFile& file, const std::string& path, const display::Picture& picture) {
    if (!file.ok()) return file.error();
    const std::string png = indexed_png_bytes(picture);
    if (png.empty()) return "cannot write " + display::printable_name(path);
    if (!file.write(png.data(), png.size())) return file.write_error();
    return file.commit();
}

}  // namespace

std::string write_indexed_png(const std::string& path, const display::Picture& picture) {
    AtomicFile file(path);
    return write_png_into(file, path, picture);
}

std::string ScreenshotOutput::finish() {
    if (!shown_ || !last_) return {};  // nothing to show: the file is not made
    return write_png_into(file_, path_, last_->view());
}

}  // namespace outputs
