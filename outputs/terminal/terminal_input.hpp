#pragma once
// The terminal's input as the output reads it: what standard input brings, a byte at a time.
#include <cstddef>
#include <functional>
#include <utility>

#include "outputs/terminal/answer_scanner.hpp"
#include "outputs/terminal/key_decoder.hpp"

namespace outputs {

// The terminal's input: the answers told apart from the typed bytes, which the key decoder then
// takes one at a time, so that keys after the one that ends the advert stay for the shell.
class TerminalInput {
public:
    // Reads one byte, waiting at most `timeout_ms`: the byte, or -1 when none came.
    using Source = std::function<int(int timeout_ms)>;
    // Milliseconds on a monotonic clock.
    using Now = std::function<long long()>;
    TerminalInput(Source source, Now now) : source_(std::move(source)), now_(std::move(now)) {}

    // The start-up query went out: answers are looked for from now on until its last one is in.
    void expect_answers() { awaiting_ = true; }
    bool awaiting() const { return awaiting_; }
    const TerminalAnswers& answers() const { return scanner_.answers(); }

    // Reads until the last answer is in, or `ms` have passed: the wait before the first frame.
    void wait_for_answers(int ms);

    // Reads what comes within `timeout_ms`. An answer that has begun is read on as long as its
    // bytes keep coming (each within sequence_timeout_ms of the last), for `hold_ms` at most in one call (the rest in the next): a terminal
    // that trickles bytes never holds the frames up.
    void take(int timeout_ms);
    static constexpr int hold_ms = 50;

    // The next typed byte, reading when none is kept; -1 when none. With a `timeout_ms` (the rest
    // of a key's sequence) it waits until that long after the byte before at most.
    int read_byte(int timeout_ms);
    bool has_typed() const { return typed_at_ < typed_.bytes.size(); }
    // Nothing typed waits and nothing is held as a possible answer.
    bool idle() const { return !has_typed() && !scanner_.holding(); }

private:
    void accept(unsigned char byte);
    void give_up_after_gap();

    Source source_;
    Now now_;
    AnswerScanner scanner_;
    bool awaiting_ = false;
    long long last_byte_ = 0;  // when the last byte was read
    Typed typed_;  // typed bytes not yet decoded, from typed_at_
    std::size_t typed_at_ = 0;
    long long last_decoded_ = 0;  // when the byte the decoder took last was read
};

}  // namespace outputs
