// The message ticker: one advertising message at a time, centred on text row 20.
#include "advert/advert.hpp"
#include "screen/services.hpp"

namespace advert {

void update_ticker() {}

void centre_text(const Number&, const std::string&) {}

}  // namespace advert
