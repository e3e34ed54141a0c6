// Fuzzes the option parser with argument vectors made from bytes (each NUL byte ends an
// argument): whatever is typed, parsing never crashes and comes to one of three ends: the options
// to run with, each within what it may be; help or version with status 0; or status 2 with a
// message naming the program.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back() += static_cast<char>(data[i]);
    }
    if (args.back().empty()) args.pop_back();
    const app::ParseResult r = app::parse_options(args, 20 + static_cast<int>(size % 200));
    if (r.exit_status) {
        if (*r.exit_status == 2 && r.output.rfind("starlit-advert: ", 0) != 0) __builtin_trap();
        if (*r.exit_status != 0 && *r.exit_status != 2) __builtin_trap();
        if (*r.exit_status == 0 && r.output.rfind("starlit-advert", 0) != 0 && r.output.rfind("Usage: ", 0) != 0)
            __builtin_trap();
        return 0;
    }
    const app::Options& o = r.options;
    if (o.scale < 1 || o.scale > 16) __builtin_trap();
    if (!(o.fps == 0 || (o.fps >= 1e-9 && o.fps <= 100000))) __builtin_trap();
    if (o.frames && *o.frames < 1) __builtin_trap();
    if (o.seed && !std::isfinite(*o.seed)) __builtin_trap();
    if (o.record && o.record->empty()) __builtin_trap();
    if (o.screenshot && o.screenshot->empty()) __builtin_trap();
    return 0;
}
