// Fuzzes the terminal's input as it arrives: the start-up answers and the keys together, as byte
// streams with pauses. Whatever comes, every byte is read, every key is a key (never empty, at
// most two bytes), the first frame waits 300 ms at most, and a stream split by pauses shorter
// than 50 ms reads exactly as the same stream arriving whole: answers and key sequences are taken
// whole however they are split.
//
// The input: the first byte says whether the start-up query went out; after it the stream's
// bytes, where 0xFE and a byte below 0x80 is a pause inside a piece (whose bytes all arrive within
// 50 ms), and 0xFE and a byte from 0x80 the end of a piece (a pause of 200 ms).
#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "terminal_stream.hpp"

namespace {

// The stream with its pauses, and the same stream with only the pauses that end a piece.
void pieces_of(const std::uint8_t* data, std::size_t size, std::vector<stream::Piece>& split,
               std::vector<stream::Piece>& whole) {
    split.push_back({5, ""});
    whole.push_back({5, ""});
    long long span = 0;  // how long the piece has taken so far: 50 ms at most
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFE && i + 1 < size) {
            const std::uint8_t n = data[++i];
            if (n < 0x80) {
                const long long ms = std::min<long long>(n % 51, 50 - span);
                span += ms;
                if (split.back().bytes.empty()) {
                    split.back().gap_ms += ms;
                } else {
                    split.push_back({ms, ""});
                }
            } else {
                span = 0;
                for (auto* pieces : {&split, &whole}) {
                    if (pieces->back().bytes.empty()) {
                        pieces->back().gap_ms = 200;
                    } else {
                        pieces->push_back({200, ""});
                    }
                }
            }
            continue;
        }
        split.back().bytes += static_cast<char>(data[i]);
        whole.back().bytes += static_cast<char>(data[i]);
    }
}

std::vector<std::string> texts(const stream::Run& r) {
    std::vector<std::string> out;
    for (const auto& k : r.keys) out.push_back(k.text);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool query = data[0] & 1;
    std::vector<stream::Piece> split, whole;
    pieces_of(data, size, split, whole);
    const stream::Run a = stream::run(split, query), b = stream::run(whole, query);
    for (const stream::Run* r : {&a, &b}) {
        if (r->unread != 0) __builtin_trap();                 // every byte is read
        if (r->first_frame_ms > 350) __builtin_trap();        // the first frame is never held up
        for (const auto& k : r->keys)
            if (k.text.empty() || k.text.size() > 2) __builtin_trap();  // any key is a key
    }
    if (texts(a) != texts(b)) __builtin_trap();  // pauses under 50 ms split nothing
    if (a.answers.kitty != b.answers.kitty || a.answers.sixel != b.answers.sixel ||
        a.answers.answered != b.answers.answered)
        __builtin_trap();
    return 0;
}
