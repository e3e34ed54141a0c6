// A fixture for the layer check: an output may not include the advert, in angle brackets either.
#include <cstdio>
#include <advert/advert.hpp>
#include "outputs/output.hpp"
