#pragma once
// The web page's options, from the query of its address (?seed=1234.5&frames=700&fps=70): the
// command line's --seed, --frames and --fps, read by the same reader with the same ranges. A value
// that is not taken is ignored, never a broken page, and the page's console says which.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/values.hpp"
#include "display/display.hpp"

namespace app {

struct WebOptions {
    double fps = display::refresh_rate;
    std::optional<double> seed;
    std::optional<long long> frames;
    // Each value not taken, as "name=value (why)": one outside its range, one that an option
    // given again later replaces, a name the page does not know.
    std::vector<std::string> ignored;
};

// The query's names and values as the browser's URLSearchParams reads them: split at '&' and the
// first '=', '+' a space, %XX a byte; a leading '?' is skipped.
std::vector<Given> query_values(std::string_view query);

// The options of the address's query (`location.search`).
WebOptions web_options(std::string_view query);

// The one line for the page's console about the ignored values; empty when there are none.
std::string ignored_message(const WebOptions& options);

}  // namespace app
