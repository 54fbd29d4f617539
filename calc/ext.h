#pragma once

// calc's one extended type, and the few operations the core needs on it
// beyond + - * / and comparisons (the truncating conversions to integers
// only for values known to fit). Where long double is the x87's 80-bit
// format it is long double itself and each helper the library function it
// stands for, so the desktop's code is what it always was; elsewhere, or
// with VELTRANE_SOFT_EXT defined, it is the software form of that format,
// giving the same bits.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>

#include "softext.h"

#if !defined(VELTRANE_SOFT_EXT) && !(defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64)
#define VELTRANE_SOFT_EXT 1
#endif

namespace calc {

#ifdef VELTRANE_SOFT_EXT

using ext = SoftExt;
inline constexpr bool kHardwareExt = false;

inline bool isNan(ext v) { return v.isNan(); }
inline bool isInf(ext v) { return v.isInf(); }
inline bool isFinite(ext v) { return v.isFinite(); }
inline bool signBit(ext v) { return v.signBit(); }
inline ext absolute(ext v) { return v.abs(); }
inline ext nearbyInt(ext v) { return v.nearbyInt(); }
inline ext scaled(ext v, int n) { return v.scaled(n); }
inline double roundedToDouble(ext v) { return v.toDouble(); }
inline std::int64_t toInt64(ext v) { return v.toInt64(); }
inline std::int32_t toInt32(ext v) { return static_cast<std::int32_t>(v.toInt64()); }
inline std::uint64_t toUint64(ext v) { return v.toUint64(); }
inline ext fromInt128(__int128 v) { return SoftExt::fromInt128(v); }
inline constexpr ext extFromBits(std::uint64_t significand, std::uint16_t signExponent)
{
    return SoftExt::fromBits(significand, signExponent);
}
inline std::uint64_t significandOf(ext v) { return v.significand(); }
inline std::uint16_t signExponentOf(ext v) { return v.signExponent(); }
// "%.*Le" and "%.*Lf" of printf into `out` of `size` bytes (at least
// kSoftTextMax for any fixed text, digits + 12 for scientific); the point is
// always a full stop.
inline std::size_t writeScientificDigits(char* out, std::size_t, ext v, int digits)
{
    return writeScientific(out, v, digits);
}
inline std::size_t writeFixedDigits(char* out, std::size_t, ext v, int decimals) { return writeFixed(out, v, decimals); }

// pi rounded to the format.
inline constexpr ext kExtPi = extFromBits(0xc90fdaa22168c235, 0x4000);

#else

using ext = long double;
inline constexpr bool kHardwareExt = true;
static_assert(std::numeric_limits<long double>::digits == 64, "the hardware form is the x87's 80-bit format");

inline bool isNan(ext v) { return std::isnan(v); }
inline bool isInf(ext v) { return std::isinf(v); }
inline bool isFinite(ext v) { return std::isfinite(v); }
inline bool signBit(ext v) { return std::signbit(v); }
inline ext absolute(ext v) { return std::fabs(v); }
inline ext nearbyInt(ext v) { return std::nearbyint(v); }
inline ext scaled(ext v, int n) { return std::ldexp(v, n); }
inline double roundedToDouble(ext v) { return static_cast<double>(v); }
inline std::int64_t toInt64(ext v) { return static_cast<std::int64_t>(v); }
inline std::int32_t toInt32(ext v) { return static_cast<std::int32_t>(v); }
inline std::uint64_t toUint64(ext v) { return static_cast<std::uint64_t>(v); }
inline ext fromInt128(__int128 v) { return static_cast<ext>(v); }
inline ext extFromBits(std::uint64_t significand, std::uint16_t signExponent)
{
    unsigned char raw[sizeof(ext)] = {};
    std::memcpy(raw, &significand, sizeof significand);
    std::memcpy(raw + 8, &signExponent, sizeof signExponent);
    ext v;
    std::memcpy(&v, raw, sizeof v);
    return v;
}
inline std::uint64_t significandOf(ext v)
{
    std::uint64_t m;
    std::memcpy(&m, &v, sizeof m);
    return m;
}
inline std::uint16_t signExponentOf(ext v)
{
    unsigned char raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    std::uint16_t se;
    std::memcpy(&se, raw + 8, sizeof se);
    return se;
}
// "%.*Le" and "%.*Lf" of printf; the point is the current locale's radix
// character, which callers skip.
inline std::size_t writeScientificDigits(char* out, std::size_t size, ext v, int digits)
{
    return static_cast<std::size_t>(std::snprintf(out, size, "%.*Le", digits, v));
}
inline std::size_t writeFixedDigits(char* out, std::size_t size, ext v, int decimals)
{
    return static_cast<std::size_t>(std::snprintf(out, size, "%.*Lf", decimals, v));
}

inline constexpr ext kExtPi = std::numbers::pi_v<long double>;
static_assert(kExtPi == 0xc.90fdaa22168c235p-2L, "pi must be the extended value nearest to it");

#endif

} // namespace calc
