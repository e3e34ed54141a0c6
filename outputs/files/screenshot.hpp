#pragma once
// --screenshot: keeps the last picture the graphics screen held and writes it as a PNG at the end,
// into a file opened before the animation (so a name that cannot be written fails at once).
#include <optional>
#include <string>

#include "outputs/files/atomic_file.hpp"
#include "outputs/files/file_output.hpp"

namespace outputs {

class ScreenshotOutput final : public FileOutput {
public:
    explicit ScreenshotOutput(const std::string& path) : file_(path), path_(path) {}

    const std::string& error() const override { return file_.error(); }

    std::string open() override { return {}; }
    Event present(const Picture&, KeyBuffer&) override {
        shown_ = true;
        return Event::None;
    }
    void close(const Picture& last) override { last_.emplace(last); }

    // Writes the PNG when a frame was shown.
    std::string finish() override;

private:
    AtomicFile file_;
    std::string path_;
    std::optional<display::StillPicture> last_;
    bool shown_ = false;
};

}  // namespace outputs
