// The starfield: 75 one-pixel stars in three layers moving left to right.
#include "advert/advert.hpp"
#include "screen/services.hpp"

namespace advert {

void place_stars() {}

void move_stars() {}

}  // namespace advert
