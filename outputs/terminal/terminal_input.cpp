#include "outputs/terminal/terminal_input.hpp"

#include <algorithm>

namespace outputs {

void TerminalInput::accept(unsigned char byte) {
    give_up_after_gap();  // what was held before a pause is no part of this byte's answer
    last_byte_ = now_();
    if (typed_at_ == typed_.bytes.size()) typed_.clear(), typed_at_ = 0;
    if (!awaiting_) {
        typed_.add(static_cast<char>(byte), last_byte_);
        return;
    }
    scanner_.feed(byte, last_byte_, typed_);
    if (scanner_.answers().answered) awaiting_ = false;
}

void TerminalInput::give_up_after_gap() {
    if (!scanner_.holding() || now_() - last_byte_ < sequence_timeout_ms) return;
    if (typed_at_ == typed_.bytes.size()) typed_.clear(), typed_at_ = 0;
    scanner_.give_up(typed_);
}

void TerminalInput::take(int timeout_ms) {
    const int first = source_(timeout_ms);
    if (first < 0) {
        give_up_after_gap();
        return;
    }
    accept(static_cast<unsigned char>(first));
    const long long until = now_() + hold_ms;
    while (scanner_.holding()) {
        const long long now = now_();
        const long long wait = std::min(last_byte_ + sequence_timeout_ms, until) - now;
        if (wait <= 0) {
            give_up_after_gap();
            return;
        }
        const int next = source_(static_cast<int>(wait));
        if (next >= 0) accept(static_cast<unsigned char>(next));
    }
}

void TerminalInput::wait_for_answers(int ms) {
    const long long until = now_() + ms;
    for (long long left = ms; awaiting_ && left > 0; left = until - now_()) take(static_cast<int>(std::min<long long>(left, hold_ms)));
}

int TerminalInput::read_byte(int timeout_ms) {
    if (!has_typed()) give_up_after_gap();
    if (!has_typed()) {
        if (timeout_ms <= 0) {
            take(0);
        } else {
            // The rest of a sequence may take `timeout_ms` from the byte before it, not from now:
            // a key decoded late waits no second time. Bytes held as a possible answer that came
            // in time are waited for until they are known to be an answer or not.
            while (!has_typed()) {
                long long until = last_decoded_ + timeout_ms;
                if (scanner_.holding() && scanner_.held_since() - last_decoded_ <= timeout_ms)
                    until = std::max(until, last_byte_ + sequence_timeout_ms);
                const long long left = until - now_();
                if (left <= 0) break;
                take(static_cast<int>(left));
                if (!has_typed()) give_up_after_gap();
            }
        }
    }
    if (!has_typed()) return -1;
    // A byte that came after a pause begins the next key.
    if (timeout_ms > 0 && typed_.times[typed_at_] - last_decoded_ > timeout_ms) return -1;
    last_decoded_ = typed_.times[typed_at_];
    return static_cast<unsigned char>(typed_.bytes[typed_at_++]);
}

}  // namespace outputs
