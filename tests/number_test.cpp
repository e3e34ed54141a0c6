#include <gtest/gtest.h>

#include <cmath>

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
