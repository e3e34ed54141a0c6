#pragma once
// --screenshot: keeps the last picture the graphics screen held and writes it as a PNG at the end.
#include <optional>
#include <string>

#include "outputs/output.hpp"

namespace outputs {

class ScreenshotOutput final : public Output {
public:
    explicit ScreenshotOutput(std::string path) : path_(std::move(path)) {}
    std::string open() override { return {}; }
    Event present(const Picture&, KeyBuffer&) override {
        shown_ = true;
        return Event::None;
    }
    void close(const Picture& last) override { last_.emplace(last); }

    // Writes the PNG when a frame was shown. Returns the empty string, or what went wrong.
    std::string finish() const;

private:
    std::string path_;
    std::optional<display::StillPicture> last_;
    bool shown_ = false;
};

}  // namespace outputs
