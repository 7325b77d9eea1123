#pragma once

#include <type_traits>

// Lengths per inch and the conversions between them that recur across Vellum.
//
// The whole-number constants are ints on purpose: in a floating expression they convert exactly
// to the other operand's type, so writing a constant where a literal such as 254.0L stood keeps
// the arithmetic, and therefore every rounded result, as it was. The helpers convert every
// operand to T first and evaluate in the order written, for the same reason.
namespace vp::units {

inline constexpr int TenthsMMPerInch = 254;  // Vellum's native page unit
inline constexpr int HundredthsMMPerInch = 2540;  // EMF frames
inline constexpr int MicrometresPerInch = 25400;
inline constexpr int PointsPerInch = 72;
inline constexpr int TwipsPerInch = 1440;

// Pixels per inch of a standard screen: assumed where there is no screen, and the resolution
// pages are recorded and text is measured at, so that files and layouts do not depend on one.
inline constexpr int StandardDpi = 96;

// 25.4 exactly as the literal of type T reads (25.4 or 25.4L).
template <typename T>
inline constexpr T MMPerInch = T(TenthsMMPerInch) / T(10);
// 0.0254 exactly as the literal of type T reads.
template <typename T>
inline constexpr T MetresPerInch = MMPerInch<T> / T(1000);

template <typename T>
constexpr T PointsToTenthsMM(T points)
{
    static_assert(std::is_floating_point_v<T>);
    return points * TenthsMMPerInch / PointsPerInch;
}

template <typename T>
constexpr T PointsToPixels(T points, std::type_identity_t<T> dpi)
{
    static_assert(std::is_floating_point_v<T>);
    return points * dpi / PointsPerInch;
}

template <typename T>
constexpr T PixelsToPoints(T pixels, std::type_identity_t<T> dpi)
{
    static_assert(std::is_floating_point_v<T>);
    return pixels * PointsPerInch / dpi;
}

// Device pixels per tenth of a millimetre at `dpi`, and the reverse.
template <typename T>
constexpr T PixelsPerTenthMM(T dpi)
{
    static_assert(std::is_floating_point_v<T>);
    return dpi / TenthsMMPerInch;
}

template <typename T>
constexpr T TenthsMMPerPixel(T dpi)
{
    static_assert(std::is_floating_point_v<T>);
    return TenthsMMPerInch / dpi;
}

template <typename T>
constexpr T PixelsToTenthsMM(T pixels, std::type_identity_t<T> dpi)
{
    static_assert(std::is_floating_point_v<T>);
    return pixels * TenthsMMPerInch / dpi;
}

template <typename T>
constexpr T HundredthsMMToPixels(T hundredths, std::type_identity_t<T> dpi)
{
    static_assert(std::is_floating_point_v<T>);
    return hundredths * dpi / HundredthsMMPerInch;
}

template <typename T>
constexpr T PixelsToHundredthsMM(T pixels, std::type_identity_t<T> dpi)
{
    static_assert(std::is_floating_point_v<T>);
    return pixels * HundredthsMMPerInch / dpi;
}

template <typename T>
constexpr T PixelsToMM(T pixels, std::type_identity_t<T> dpi)
{
    static_assert(std::is_floating_point_v<T>);
    return pixels * MMPerInch<T> / dpi;
}

template <typename T>
constexpr T PixelsToMicrometres(T pixels, std::type_identity_t<T> dpi)
{
    static_assert(std::is_floating_point_v<T>);
    return pixels * MicrometresPerInch / dpi;
}

// Pixels per metre at `dpi`, rounded half up, as bitmap headers store a resolution.
constexpr int PixelsPerMetre(int dpi)
{
    return int((dpi * 10000LL + TenthsMMPerInch / 2) / TenthsMMPerInch);
}

}  // namespace vp::units
