/*
 * Two outputs that record what a run shows in memory, so a test can examine the pictures
 * afterwards. Each present call turns the picture it is given into a StillPicture, leaves the keys
 * alone and reports no event. Closing discards nothing, so the pictures last as long as the output
 * object.
 */
#pragma once
// An output that keeps copies of the pictures of chosen frames (counted from 1).
#include <map>
#include <set>

#include "outputs/output.hpp"

namespace starlit_test {

class FrameTap final : public outputs::Output {
public:
    explicit FrameTap(std::set<long long> wanted) : wanted_(std::move(wanted)) {}
    std::string open() override { return {}; }
    outputs::Event present(const display::Picture& picture, keyboard::KeyBuffer&) override {
        // Counting comes before the lookup, so the first picture is frame 1; unwanted frames still
        // advance the count.
        if (wanted_.count(++shown_)) frames_.insert_or_assign(shown_, display::StillPicture(picture));
        return outputs::Event::None;
    }
    void close(const display::Picture&) override {}
    const std::map<long long, display::StillPicture>& frames() const { return frames_; }

private:
    std::set<long long> wanted_;
    std::map<long long, display::StillPicture> frames_;
    long long shown_ = 0;
};

// Keeps every picture it is shown.
class FrameKeeper final : public outputs::Output {
public:
    std::string open() override { return {}; }
    outputs::Event present(const display::Picture& picture, keyboard::KeyBuffer&) override {
        frames.emplace_back(picture);
        return outputs::Event::None;
    }
    void close(const display::Picture&) override {}
    std::vector<display::StillPicture> frames;
};

}  // namespace starlit_test
