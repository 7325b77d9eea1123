#include "platform/core/Rounding.h"

#include <gtest/gtest.h>

namespace {

TEST(RoundingTest, HalvesGoToTheEvenNeighbour)
{
    struct Case {
        long double x;
        long long rounded;
    };
    const Case cases[] = {
        {0.5L, 0},         {1.5L, 2},          {2.5L, 2},         {-0.5L, 0},
        {-1.5L, -2},       {-2.5L, -2},        {2.4999L, 2},      {2.5001L, 3},
        {-2.5001L, -3},    {2970.5L, 2970},    {2971.5L, 2972},   {0.0L, 0},
        // Beyond double's 53 bits: the extended value must not be rounded through a double.
        {9007199254740993.5L, 9007199254740994}, {9007199254740992.5L, 9007199254740992},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vp::RoundHalfEven(c.x), c.rounded) << double(c.x);
}

// The floating form rounds the same way and keeps values no 64-bit integer holds.
TEST(RoundingTest, TheFloatingFormRoundsAlikeAndKeepsHugeValues)
{
    const long double cases[] = {0.5L, 1.5L, 2.5L, -0.5L, -2.5L, 2.4999L, 2970.5L, 9007199254740993.5L};
    for (long double x : cases)
        EXPECT_EQ(vp::RoundHalfEvenFloat(x), (long double)vp::RoundHalfEven(x)) << double(x);
    EXPECT_EQ(vp::RoundHalfEvenFloat(1e30L), 1e30L);
    EXPECT_EQ(vp::RoundHalfEvenFloat(-1e30L), -1e30L);
}

}  // namespace
