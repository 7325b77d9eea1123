#pragma once

#include <cmath>

namespace vp {

// "Round" throughout Vellum: to the nearest integer, halves to the even neighbour.
// llrint rounds in the current mode, which nothing in Vellum moves from round-to-nearest-even.
// It is called for every coordinate a page draws; nearbyintl saves and restores the whole
// floating-point environment on each call and was a sixth of a report run's time.
inline long long RoundHalfEven(long double x)
{
    return std::llrint(x);
}

// The same rounding for values that may lie beyond the 64-bit integers, or that a caller
// range-checks before it takes them as integers: the result stays a floating value.
inline long double RoundHalfEvenFloat(long double x)
{
    return std::rint(x);
}

// 32-bit multiply-divide with rounding (half away from zero), as the drawing surface offers it.
// Returns -1 when the divisor is 0 or the result does not fit in 32 bits.
inline int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    long long product = (long long)number * numerator;
    long long half = (denominator < 0 ? -(long long)denominator : denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    long long absProduct = product < 0 ? -product : product;
    long long absDen = denominator < 0 ? -(long long)denominator : denominator;
    long long q = (absProduct + half) / absDen;
    long long r = negative ? -q : q;
    if (r > 2147483647LL || r < -2147483648LL)
        return -1;
    return int(r);
}

}  // namespace vp
