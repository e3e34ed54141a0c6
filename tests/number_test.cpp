#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "services/failure.hpp"
#include "services/number.hpp"

using services::Number;

TEST(IntegerConversion, RoundsToNearestWithTiesToEven) {
    const struct {
        Number in;
        int out;
    } cases[] = {
        {0.0f, 0},   {0.5f, 0},    {1.5f, 2},    {2.5f, 2},     {3.5f, 4},   {10.5f, 10},  {0.49999997f, 0},
        {0.75f, 1},  {-0.5f, 0},   {-1.5f, -2},  {-2.5f, -2},   {-2.6f, -3}, {17.5f, 18},  {12.5f, 12},
        {16.5f, 16}, {8.5f, 8},    {6.5f, 6},    {5.5f, 6},     {0.5f, 0},   {325.0f, 325}, {16777216.0f, 16777216},
        {2147483520.0f, 2147483520},
    };
    for (const auto& c : cases) EXPECT_EQ(services::to_int(c.in), c.out) << "for " << c.in;
}

TEST(IntegerConversion, OutOfRangeIsOverflow) {
    for (Number v : {2147483648.0f, -2147483904.0f, INFINITY, NAN}) {
        try {
            services::to_int(v);
            ADD_FAILURE() << "no failure for " << v;
        } catch (const services::Failure& f) {
            EXPECT_STREQ(f.what(), "Overflow");
        }
    }
}

namespace {

// The conversion as a reader states it: in double precision, where every single is exact, a value
// that rounds into the 32-bit range is rounded to nearest, ties to even; any other is out of range
// (here -2^31, as the processor's conversion answers).
std::int32_t plain_conversion(Number value) {
    const double v = value;
    if (!(v > -2147483648.5 && v < 2147483647.5)) return INT32_MIN;
    return static_cast<std::int32_t>(std::nearbyint(v));
}

Number from_bits(std::uint32_t bits) { return std::bit_cast<Number>(bits); }

}  // namespace

// Every single in the four binades around the ends of the range (magnitudes 2^29 to 2^33, where
// the range ends and the spacing grows past 1), every whole and half number up to 70,000 (the
// ties), the smallest values, and ten million random bit patterns: the processor's conversion
// gives the plain answer.
TEST(IntegerConversion, TheFastConversionIsThePlainRuleForEverySingleTried) {
    long long differences = 0;
    const auto check = [&](Number v) {
        if (services::to_int_or_indefinite(v) != plain_conversion(v) && ++differences <= 10)
            ADD_FAILURE() << "for " << v << " (bits " << std::hex << std::bit_cast<std::uint32_t>(v) << ")";
    };
    for (std::uint32_t sign : {0u, 0x80000000u})
        for (std::uint32_t bits = 0x4E000000u; bits < 0x50000000u; ++bits) check(from_bits(sign | bits));
    for (int twice = -140000; twice <= 140000; ++twice) check(static_cast<Number>(twice) / 2);
    for (std::uint32_t bits = 0; bits < 0x10000u; ++bits) check(from_bits(bits)), check(from_bits(0x80000000u | bits));
    std::mt19937 random(5);
    for (int n = 0; n < 10000000; ++n) check(from_bits(static_cast<std::uint32_t>(random())));
    EXPECT_EQ(differences, 0);
}

// Of the values the processor answers with -2^31, only -2^31 itself converts.
TEST(IntegerConversion, OnlyMinusTwoToThe31ConvertsToItsOwnAnswerForOutOfRange) {
    EXPECT_EQ(services::to_int(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(services::to_int(-2147483520.0f), -2147483520);
    for (Number v : {std::nextafter(-2147483648.0f, -INFINITY), -INFINITY, -NAN}) {
        EXPECT_THROW(services::to_int(v), services::Failure) << v;
    }
}

TEST(FloorOfProduct, IsExactSoTheLargestRandomValueStaysBelowTheLimit) {
    const Number largest = 1.0f - 0x1p-24f;  // the largest value below 1 the generator gives
    EXPECT_EQ(services::floor_of_product(largest, 200), 199);
    EXPECT_EQ(services::floor_of_product(largest, 320), 319);
    EXPECT_EQ(services::floor_of_product(0.0f, 200), 0);
    EXPECT_EQ(services::floor_of_product(0.5f, 200), 100);
}

TEST(EveryKthFrame, TestsTheRemainderOfTheConvertedCounter) {
    EXPECT_TRUE(services::is_multiple_of(15, 15));
    EXPECT_FALSE(services::is_multiple_of(14, 15));
    EXPECT_TRUE(services::is_multiple_of(3600, 200));
    EXPECT_FALSE(services::is_multiple_of(16777216.0f, 15));  // remainder 1
    EXPECT_TRUE(services::is_multiple_of(0, 200));
}
