// A fixture for the layer check: an output may not include the advert.
#include "advert/advert.hpp"
#include "outputs/output.hpp"
