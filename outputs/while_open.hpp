#pragma once
// An output that holds nothing until it opens. `Shown` is what it holds while open (a window, a
// connection to a display server): `Shown::open(options)` sets it up, or says in one line why it
// cannot and lets go of what it took; it lives until close(), which the destructor runs when the
// program did not. Its `input_waiting` and `wait_for_key`, where it has them, are the output's.
#include <functional>
#include <memory>
#include <string>

#include "outputs/output.hpp"

namespace outputs {

template <class Shown, class Options>
class WhileOpen final : public Output {
public:
    explicit WhileOpen(Options options) : options_(options) {}
    ~WhileOpen() override { WhileOpen::close(display::StillPicture{}.view()); }

    std::string open() override {
        if (shown_) return {};
        auto shown = std::make_unique<Shown>();
        std::string why = shown->open(options_);
        if (why.empty()) shown_ = std::move(shown);
        return why;
    }

    Event present(const Picture& picture, KeyBuffer& keys) override {
        return shown_ ? shown_->present(picture, keys) : Event::None;
    }

    void close(const Picture& last) override {
        if (!shown_) return;
        shown_->close(last);
        shown_.reset();
    }

    bool input_waiting() override {
        if constexpr (requires(Shown& s) { s.input_waiting(); }) {
            return shown_ && shown_->input_waiting();
        } else {
            return false;
        }
    }

    bool wait_for_key(const std::function<bool()>& stop) override {
        if constexpr (requires(Shown& s) { s.wait_for_key(stop); }) {
            return shown_ && shown_->wait_for_key(stop);
        } else {
            return false;
        }
    }

private:
    Options options_;
    std::unique_ptr<Shown> shown_;
};

}  // namespace outputs
