/*
 * Turns the query of the page's address into options plus a list of what was refused. The query is
 * split into pairs first and each half decoded after, so an escaped '&' or '=' stays inside its
 * value. Each pair then either sets one option or adds one line to the ignored list, which is
 * finally joined into a single message.
 */
#include "app/web_options.hpp"

#include <algorithm>

namespace app {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
                   hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The page's options: each is the command line's option of the same name.
constexpr const NumberRange* page_numbers[] = {&fps_range, &seed_range, &frames_range};

}  // namespace

std::vector<Given> query_values(std::string_view query) {
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    std::vector<Given> values;
    while (!query.empty()) {
        // Without a further '&', find gives npos and min makes it the query's end; the same clamp
        // lets a pair without '=' give an empty text.
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        query.remove_prefix(std::min(end + 1, query.size()));
        if (pair.empty()) continue;
        const std::size_t equals = std::min(pair.find('='), pair.size());
        values.push_back({decoded(pair.substr(0, equals)), decoded(pair.substr(std::min(equals + 1, pair.size())))});
    }
    return values;
}

WebOptions web_options(std::string_view query) {
    WebOptions o;
    const std::vector<Given> given = query_values(query);
    for (const Given& g : given) {
        const NumberRange* range = nullptr;
        for (const NumberRange* r : page_numbers) {
            if (g.name == r->name) range = r;
        }
        const std::string value = shown(g.name) + "=" + shown(g.text);
        if (!range) {
            o.ignored.push_back(value + " (not an option of the page: fps, seed or frames)");
            continue;
        }
        // Compares addresses, so `g` must be a reference into `given`. With seed=1&seed=x the
        // first is replaced and the second refused, leaving the seed unset.
        if (last_given(given, g.name) != &g) {
            o.ignored.push_back(value + " (given again later)");
            continue;
        }
        const auto number = read_number(*range, g.text);
        if (!number) {
            o.ignored.push_back(value + " (expected " + std::string(range->expected) + ")");
        } else if (range == &fps_range) {
            o.fps = *number;
        } else if (range == &seed_range) {
            o.seed = *number;
        } else {
            // Only frames is left here; another entry in `page_numbers` needs its own branch
            // above.
            o.frames = static_cast<long long>(*number);
        }
    }
    return o;
}

std::string ignored_message(const WebOptions& options) {
    if (options.ignored.empty()) return {};
    std::string line = "starlit-advert: ignored in the address:";
    for (std::size_t i = 0; i < options.ignored.size(); ++i) line += (i ? "; " : " ") + options.ignored[i];
    return line;
}

}  // namespace app
