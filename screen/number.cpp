/*
 * Turns singles into 32-bit integers, rounding or flooring in double.
 */
#include "screen/number.hpp"

#include <cmath>

#include "screen/failure.hpp"

namespace screen {

std::int32_t to_int(Number value) {
    const double v = value;  // every single is exact in double
    // Negated so that NaN fails too; 2147483647.5 would round up out of range.
    if (!(v > -2147483648.5 && v < 2147483647.5)) fail(Site::IntegerOverflow, "Overflow");
    double whole = std::floor(v);
    const double fraction = v - whole;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -1.5 gives -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<std::int32_t>(whole);
}

std::int32_t floor_of(Number value) { return static_cast<std::int32_t>(std::floor(static_cast<double>(value))); }

std::int32_t floor_of_product(Number r, int n) {
    return static_cast<std::int32_t>(std::floor(static_cast<double>(r) * n));
}

bool is_multiple_of(Number frame, int k) { return to_int(frame) % k == 0; }

}  // namespace screen
