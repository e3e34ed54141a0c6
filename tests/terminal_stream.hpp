#pragma once
// A terminal's bytes as they arrive over time, read the way the terminal output reads them: the
// wait for the start-up answers, then one frame after another, a key decoded whenever the advert
// has none. The clock is the stream's own, so that gaps cost no real time.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "outputs/terminal/terminal_input.hpp"
#include "outputs/terminal/key_decoder.hpp"

namespace stream {

// A piece of input: the bytes, arriving together `gap_ms` after the piece before.
struct Piece {
    long long gap_ms;
    std::string bytes;
};

struct Key {
    std::string text;
    long long at_ms;  // when it was decoded
};

struct Run {
    std::vector<Key> keys;
    outputs::TerminalAnswers answers;
    long long first_frame_ms = 0;  // when the wait for the answers ended
    long long reads = 0;           // calls of the source: the work done
    std::size_t unread = 0;        // bytes never read
};

inline constexpr long long frame_ms = 14;  // 70 frames a second

// Runs the input through the answers' wait (the query goes out at 0) and then frames until every
// byte has arrived, a second has passed and every key is decoded.
inline Run run(const std::vector<Piece>& pieces, bool query = true, int answer_wait_ms = 300) {
    std::vector<std::pair<long long, unsigned char>> bytes;
    long long t = 0;
    for (const Piece& p : pieces) {
        t += p.gap_ms;
        for (char c : p.bytes) bytes.emplace_back(t, static_cast<unsigned char>(c));
    }
    Run r;
    long long now = 0;
    std::size_t at = 0;
    auto source = [&](int timeout) {
        ++r.reads;
        if (at < bytes.size() && bytes[at].first <= now + timeout) {
            now = std::max(now, bytes[at].first);
            return static_cast<int>(bytes[at++].second);
        }
        now += timeout;
        return -1;
    };
    outputs::TerminalInput input(source, [&now] { return now; });
    if (query) {
        input.expect_answers();
        input.wait_for_answers(answer_wait_ms);
    }
    r.first_frame_ms = now;
    const long long end = t + 1000;
    while (now < end || !input.idle()) {
        // The pacer sleeps until the next frame, or until input arrives.
        const long long next = now + frame_ms;
        now = at < bytes.size() ? std::min(next, std::max(now, bytes[at].first)) : next;
        if (auto key = outputs::read_terminal_key([&input](int timeout) { return input.read_byte(timeout); }))
            r.keys.push_back({*key, now});
    }
    r.answers = input.answers();
    r.unread = bytes.size() - at;
    return r;
}

}  // namespace stream
