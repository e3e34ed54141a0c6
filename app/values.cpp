#include "app/values.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "display/cp437.hpp"

namespace app {

static_assert(std::chrono::duration<double>(std::chrono::steady_clock::duration::max()).count() > 4 / slowest_fps);
static_assert(double(max_frames) == 1099511627776.0);

std::optional<double> read_number(const NumberRange& range, std::string_view text) {
    if (text.empty() || text.size() > longest_number) return std::nullopt;
    const char* end = text.data() + text.size();
    double value = 0;
    if (range.whole) {
        const bool hex = range.hex_too && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        if (hex) text.remove_prefix(2);
        long long whole = 0;
        const auto [stop, error] = std::from_chars(text.data(), end, whole, hex ? 16 : 10);
        if (error != std::errc{} || stop != end) return std::nullopt;
        value = double(whole);
    } else {
        // strtod, as Emscripten's library has no from_chars for fractions, told only decimal
        // digits: no hex, no spaces, no sign but a leading '-' and the exponent's, no words.
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const bool exponent_sign = i > 0 && (text[i - 1] == 'e' || text[i - 1] == 'E') && (c == '+' || c == '-');
            const bool mark = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E';
            if (!(mark || (c == '-' && i == 0) || exponent_sign)) {
                return std::nullopt;
            }
        }
        const std::string copy(text);  // NUL-terminated; the C library reads in the "C" locale
        char* stop = nullptr;
        value = std::strtod(copy.c_str(), &stop);
        if (stop != copy.c_str() + copy.size()) return std::nullopt;
    }
    // Written so that NaN is refused.
    if ((range.zero_too && value == 0) || (value >= range.low && value <= range.high)) return value;
    return std::nullopt;
}

std::string shown(std::string_view text) { return display::printable(text, longest_shown); }

std::string shown_name(std::string_view name) { return display::printable_name(name, longest_shown); }

const Given* last_given(const std::vector<Given>& given, std::string_view name) {
    for (auto it = given.rbegin(); it != given.rend(); ++it) {
        if (it->name == name) return &*it;
    }
    return nullptr;
}

}  // namespace app
