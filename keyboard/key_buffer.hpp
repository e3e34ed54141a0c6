#pragma once
// The BIOS keyboard buffer: key texts in the order typed. Outputs add the keys they receive;
// nothing but Keyboard::poll takes them out.
#include <cstddef>
#include <deque>
#include <string>

namespace keyboard {

// Like the BIOS ring it holds at most 15 keys; a key typed into a full buffer is lost.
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

}  // namespace keyboard
