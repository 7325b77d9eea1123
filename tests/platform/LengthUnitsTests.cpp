/*
 * Checks the unit constants at compile time and compares each conversion helper with the literal
 * expression it stands for, using exact equality over a range of fractional lengths and several
 * resolutions.
 */
#include "platform/core/LengthUnits.h"

#include <gtest/gtest.h>

namespace {

namespace u = vp::units;

static_assert(u::MMPerInch<double> == 25.4);
static_assert(u::MMPerInch<long double> == 25.4L);
static_assert(u::MetresPerInch<double> == 0.0254);
// 96 / 0.0254 is about 3779.53, so this shows the result is rounded to nearest, not truncated.
static_assert(u::PixelsPerMetre(u::StandardDpi) == 3780);
static_assert(u::PixelsPerMetre(300) == 11811);

// The helpers stand where literal expressions stood: they must give the very same bits, not
// merely close values, or a rounded coordinate could move.
TEST(LengthUnitsTest, HelpersGiveTheBitsOfTheLiteralExpressions)
{
    const int dpis[] = {72, 96, 120, 300, 600, 1200};
    // i / 8 gives values in eighths from -375 to 3750, so most are not whole and exercise the
    // fractional bits.
    for (int i = -3000; i <= 30000; i += 7) {
        const long double l = i / 8.0L;
        const double d = i / 8.0;
        EXPECT_EQ(u::PointsToTenthsMM(l), l * 254.0L / 72.0L) << i;
        for (int dpi : dpis) {
            EXPECT_EQ(u::PointsToPixels(d, dpi), d * dpi / 72.0) << i;
            EXPECT_EQ(u::PixelsToPoints<double>(i, dpi), i * 72.0 / dpi) << i;
            EXPECT_EQ(u::PixelsToTenthsMM(l, dpi), l * 254.0L / dpi) << i;
            EXPECT_EQ(u::HundredthsMMToPixels(d, dpi), d * dpi / 2540.0) << i;
            // The integer product i * dpi is formed before the long double division, matching the
            // cast in the helper's template argument.
            EXPECT_EQ(u::HundredthsMMToPixels<long double>(i, dpi), (long double)i * dpi / 2540) << i;
            EXPECT_EQ(u::PixelsToHundredthsMM<double>(i, dpi), i * 2540.0 / dpi) << i;
            EXPECT_EQ(u::PixelsToMM<double>(i, dpi), i * 25.4 / dpi) << i;
            EXPECT_EQ(u::PixelsToMicrometres<double>(i, dpi), i * 25400.0 / dpi) << i;
        }
    }
    for (int dpi : dpis) {
        EXPECT_EQ(u::PixelsPerTenthMM<long double>(dpi), (long double)dpi / 254) << dpi;
        EXPECT_EQ(u::TenthsMMPerPixel<long double>(dpi), 254.0L / dpi) << dpi;
    }
}

}  // namespace
