#pragma once
// Presenters show the display model somewhere (a window, a terminal, a file, nowhere) and feed
// the keys they receive into the keyboard buffer. They only read the model.
#include <cstddef>
#include <deque>
#include <string>

#include "screen/display.hpp"

namespace screen {

// The BIOS keyboard buffer: key texts in the order typed. Like the BIOS ring it holds at most
// 15 keys; a key typed into a full buffer is lost. Nothing but Keyboard::poll takes keys out.
class KeyBuffer {
public:
    static constexpr std::size_t capacity = 15;
    void push(std::string key) {
        if (keys_.size() < capacity) keys_.push_back(std::move(key));
    }
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    std::string take() {
        std::string key = std::move(keys_.front());
        keys_.pop_front();
        return key;
    }
    void clear() { keys_.clear(); }

private:
    std::deque<std::string> keys_;
};

class Presenter {
public:
    virtual ~Presenter() = default;

    // Called when the display switches to the graphics mode. Returns the empty string when the
    // presenter can show it, else one line saying why not and what to do instead.
    virtual std::string open(const Display& display) = 0;

    // Called once per frame, from Keyboard::poll, when the advert has finished drawing it:
    // show the frame and add the keys received since the last call to `keys`.
    virtual void present(const Display& display, KeyBuffer& keys) = 0;

    // Called when the display leaves the graphics mode (or the program ends while in it), with
    // the last frame still in `display`.
    virtual void close(const Display& display) = 0;

    // Called by the failure report while the presenter is open: waits for a key press and
    // returns true, or returns false at once when this presenter has no keyboard.
    virtual bool wait_for_key() { return false; }
};

// Shows nothing and takes no keys: for tests, benchmarks and recording.
class NullPresenter final : public Presenter {
public:
    std::string open(const Display&) override { return {}; }
    void present(const Display&, KeyBuffer&) override {}
    void close(const Display&) override {}
};

}  // namespace screen
