#pragma once
// The advert's arithmetic: every value it keeps is a single-precision number, and where one
// is passed on as an integer it is rounded the way the original runtime did it.

#include <cmath>
#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace services {

// Every count, position, colour and constant of the advert is a 32-bit IEEE 754 single.
using Number = float;

// A Number passed on as an integer (a pixel coordinate, a palette index, a text row or column,
// an array index): rounded to the nearest integer, ties to even, so 2.5 gives 2, 3.5 gives 4 and
// 10.5 gives 10. A value outside the 32-bit range is the failure "Overflow".
inline std::int32_t to_int(Number value);

// The integer part toward minus infinity, as taken of the stars' layer bounds.
std::int32_t floor_of(Number value);

// The exact floor of r x n for a random value r: the product is formed in double precision,
// which holds it without loss, so floor(r x 200) of an r below 1 never reaches 200.
std::int32_t floor_of_product(Number r, int n);

// The test for every k-th frame: the frame counter converted to a 32-bit integer leaves no
// remainder when divided by k. Inline, so that a constant k needs no division.
inline bool is_multiple_of(Number frame, int k);

[[noreturn]] void overflow_failure();

// The conversion without its failure: the integer, or -2^31 for a value outside the 32-bit range
// (and for NaN), as the processor's own conversion gives it. -2^31 itself also gives -2^31.
// To nearest, ties to even: the program never changes the rounding mode.
inline std::int32_t to_int_or_indefinite(Number value) {
#if defined(__SSE__)
    return _mm_cvtss_si32(_mm_set_ss(value));
#else
    const double v = value;  // every single is exact in double
    return v > -2147483648.5 && v < 2147483647.5 ? static_cast<std::int32_t>(std::lrint(v)) : INT32_MIN;
#endif
}

inline constexpr std::uint32_t minus_two_to_the_31 = 0xCF000000;  // -2^31 as a single's bits

// Called for every coordinate and colour of every drawing, so it stays inline.
// (__builtin_bit_cast: std::bit_cast is missing from the web build's C++ library.)
inline std::int32_t to_int(Number value) {
    const std::int32_t n = to_int_or_indefinite(value);
    if (__builtin_expect(n == INT32_MIN, 0) && __builtin_bit_cast(std::uint32_t, value) != minus_two_to_the_31) overflow_failure();
    return n;
}

inline bool is_multiple_of(Number frame, int k) { return to_int(frame) % k == 0; }

}  // namespace services
