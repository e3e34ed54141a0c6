// Fuzzes the page's options with addresses' queries made from bytes: whatever the address holds,
// reading it never crashes, every option taken is within its range, and the console's line holds
// no NUL or control byte and stays within a bound for each value it names.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/web_options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view query(reinterpret_cast<const char*>(data), size);
    const app::WebOptions o = app::web_options(query);
    if (!(o.fps == 0 || (o.fps >= 1e-9 && o.fps <= 100000))) __builtin_trap();
    if (o.frames && (*o.frames < 1 || *o.frames > app::max_frames)) __builtin_trap();
    if (o.seed && !(std::fabs(*o.seed) <= 3.5e38)) __builtin_trap();
    const std::string message = app::ignored_message(o);
    if (o.ignored.empty() != message.empty()) __builtin_trap();
    for (const unsigned char c : message) {
        if (c < 0x20 || c == 0x7f) __builtin_trap();
    }
    // Each value named: its name and value shown at most longest_shown bytes each, and why.
    if (message.size() > 64 + o.ignored.size() * (2 * (app::longest_shown + 6) + 160)) __builtin_trap();
    return 0;
}
