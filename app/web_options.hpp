#pragma once
// The web page's options, from the query of its address (?seed=1234.5&frames=700&fps=70): the
// command line's --seed, --frames and --fps, with the same ranges. A value that is not valid is
// ignored, never a broken page.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct WebOptions {
    double fps = 70.0;
    std::optional<double> seed;
    std::optional<long long> frames;
    std::vector<std::string> ignored;  // "name=value" of each value not taken
};

// `value` gives the query's value of a name, if the address has it.
using QueryValue = std::function<std::optional<std::string>(const std::string& name)>;
WebOptions web_options(const QueryValue& value);

// The one line for the page's console about the ignored values; empty when there are none.
std::string ignored_message(const WebOptions& options);

}  // namespace app
