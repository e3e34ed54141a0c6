// Fuzzes the terminal key decoder: whatever bytes a user or a terminal sends, decoding never
// crashes, never reads past what it was given, takes at least one byte a key and stops.
#include <cstddef>
#include <cstdint>

#include "outputs/terminal/key_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const std::size_t before = at;
        const auto key = outputs::read_terminal_key([&](int) { return at < size ? data[at++] : -1; });
        if (!key || at == before) __builtin_trap();  // bytes were waiting: a key must come of them
        if (key->size() > 2) __builtin_trap();
    }
    return 0;
}
