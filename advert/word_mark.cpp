// The word mark: the line-drawn logo, and the colour cycle that drifts it through the palette.
#include "advert/advert.hpp"
#include "screen/services.hpp"

namespace advert {

void advance_colour() {}

void draw_word_mark() {}

void wrap_colour() {}

}  // namespace advert
