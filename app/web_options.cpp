#include "app/web_options.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/option_ranges.hpp"

namespace app {
namespace {

// A whole decimal number and nothing else (no spaces, no infinity).
std::optional<double> number(const std::string& text) {
    if (text.empty() || text.front() == ' ' || text.front() == '\t') return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long long> whole_number(const std::string& text) {
    long long v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

WebOptions web_options(const QueryValue& value) {
    WebOptions o;
    if (const auto text = value("fps")) {
        const auto fps = number(*text);
        if (fps && fps_allowed(*fps)) o.fps = *fps;
        else o.ignored.push_back("fps=" + *text);
    }
    if (const auto text = value("seed")) {
        if (const auto seed = number(*text); seed && seed_allowed(*seed)) o.seed = *seed;
        else o.ignored.push_back("seed=" + *text);
    }
    if (const auto text = value("frames")) {
        const auto frames = whole_number(*text);
        if (frames && *frames >= 1 && *frames <= max_frames) o.frames = *frames;
        else o.ignored.push_back("frames=" + *text);
    }
    return o;
}

std::string ignored_message(const WebOptions& options) {
    if (options.ignored.empty()) return {};
    std::string line = "starlit-advert: ignored in the address:";
    for (const std::string& value : options.ignored) line += " " + value;
    return line + " (fps: 0, unpaced, or a rate from 1e-9 to 100000; frames: 1 or more; seed: a number)";
}

}  // namespace app
