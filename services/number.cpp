/*
 * Raises the overflow failure and takes floors in double precision, rounding toward minus
 * infinity, so -0.5 gives -1 and not 0.
 */
#include "services/number.hpp"

#include <cmath>

#include "services/failure.hpp"

namespace services {

void overflow_failure() { fail(Site::IntegerOverflow, "Overflow"); }

std::int32_t floor_of(Number value) { return static_cast<std::int32_t>(std::floor(static_cast<double>(value))); }

std::int32_t floor_of_product(Number r, int n) {
    return static_cast<std::int32_t>(std::floor(static_cast<double>(r) * n));
}

}  // namespace services
