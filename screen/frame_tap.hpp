#pragma once
// A watcher that keeps copies of the frames with chosen numbers (counted from 1).
#include <map>
#include <set>

#include "screen/presenter.hpp"

namespace screen {

class FrameTap final : public Presenter {
public:
    explicit FrameTap(std::set<long long> wanted) : wanted_(std::move(wanted)) {}
    std::string open(const Display&) override { return {}; }
    void present(const Display& display, KeyBuffer&) override {
        if (wanted_.count(++shown_)) frames_[shown_] = display.frame;
    }
    void close(const Display&) override {}
    const std::map<long long, Frame>& frames() const { return frames_; }

private:
    std::set<long long> wanted_;
    std::map<long long, Frame> frames_;
    long long shown_ = 0;
};

}  // namespace screen
