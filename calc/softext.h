#pragma once

// The x87's 80-bit double-extended format in portable C++: a sign, a 15-bit
// biased exponent and a 64-bit significand with an explicit integer bit.
// Every operation rounds once, to nearest with ties to even, subnormal
// results included, and gives the x87's special values (the default NaN
// for an invalid operation, quieted NaN operands passed on), so that a
// result matches the hardware's bit for bit. Pseudo-denormals, unnormals
// and the other non-canonical encodings are never produced and not expected.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace calc {

class SoftExt {
public:
    constexpr SoftExt() = default;
    // Exact conversions; the integer and double forms are implicit as they
    // are for the hardware type. A long double is deliberately not one.
    constexpr SoftExt(int v) : SoftExt(static_cast<long long>(v)) {}
    constexpr SoftExt(unsigned v) : SoftExt(static_cast<unsigned long long>(v)) {}
    constexpr SoftExt(long v) : SoftExt(static_cast<long long>(v)) {}
    constexpr SoftExt(unsigned long v) : SoftExt(static_cast<unsigned long long>(v)) {}
    constexpr SoftExt(long long v) : SoftExt(magnitudeOf(v), v < 0) {}
    constexpr SoftExt(unsigned long long v) : SoftExt(v, false) {}
    SoftExt(double v);
#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64 && !defined(VELTRANE_SOFT_EXT_STRICT)
    // Where the host's long double is this very format (the tests write
    // their values as literals), its bits carried over; anywhere else a
    // long double never becomes one silently.
    SoftExt(long double v);
    explicit operator long double() const;
#else
    SoftExt(long double) = delete;
#endif

    // Rounded, as the hardware's conversion from a 128-bit integer.
    static SoftExt fromInt128(__int128 v);

    static constexpr SoftExt fromBits(std::uint64_t significand, std::uint16_t signExponent)
    {
        SoftExt r;
        r.sig_ = significand;
        r.se_ = signExponent;
        return r;
    }
    constexpr std::uint64_t significand() const { return sig_; }
    constexpr std::uint16_t signExponent() const { return se_; }

    // The same value as double, rounded once (a NaN keeps its sign and top
    // payload bits, as a store to double does).
    double toDouble() const;
    // Truncated towards zero; only for values that fit.
    std::int64_t toInt64() const;
    std::uint64_t toUint64() const;

    friend SoftExt operator+(SoftExt a, SoftExt b);
    friend SoftExt operator-(SoftExt a, SoftExt b);
    friend SoftExt operator*(SoftExt a, SoftExt b);
    friend SoftExt operator/(SoftExt a, SoftExt b);
    constexpr SoftExt operator-() const { return fromBits(sig_, static_cast<std::uint16_t>(se_ ^ 0x8000)); }
    SoftExt& operator+=(SoftExt b) { return *this = *this + b; }
    SoftExt& operator-=(SoftExt b) { return *this = *this - b; }
    SoftExt& operator*=(SoftExt b) { return *this = *this * b; }
    SoftExt& operator/=(SoftExt b) { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered, -0 == +0.
    friend bool operator==(SoftExt a, SoftExt b);
    friend std::partial_ordering operator<=>(SoftExt a, SoftExt b);

    constexpr bool isNan() const { return (se_ & 0x7fff) == 0x7fff && (sig_ << 1) != 0; }
    constexpr bool isInf() const { return (se_ & 0x7fff) == 0x7fff && (sig_ << 1) == 0; }
    constexpr bool isFinite() const { return (se_ & 0x7fff) != 0x7fff; }
    constexpr bool signBit() const { return (se_ & 0x8000) != 0; }
    constexpr bool isZero() const { return (se_ & 0x7fff) == 0 && sig_ == 0; }
    constexpr SoftExt abs() const { return fromBits(sig_, static_cast<std::uint16_t>(se_ & 0x7fff)); }

    // The nearest whole number, ties to even.
    SoftExt nearbyInt() const;
    // v * 2^n, rounded once.
    SoftExt scaled(int n) const;

private:
    static constexpr unsigned long long magnitudeOf(long long v)
    {
        return v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    }
    constexpr SoftExt(unsigned long long m, bool negative)
    {
        if (m == 0) {
            se_ = negative ? 0x8000 : 0;
            return;
        }
        int shift = 0;
        while ((m >> 63) == 0) {
            m <<= 1;
            ++shift;
        }
        sig_ = m;
        se_ = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (16383 + 63 - shift));
    }

    std::uint64_t sig_ = 0;
    std::uint16_t se_ = 0;
};

// Decimal text as the C library's printf writes it in the C locale, digits
// exactly rounded (ties to even): "%.*Le" with `digits` (0 to 18; clamped)
// after the point and "%.*Lf" with `decimals` (0 to 60; clamped). Return
// the length written, at most kSoftTextMax.
inline constexpr std::size_t kSoftTextMax = 5000;
std::size_t writeScientific(char* out, SoftExt v, int digits);
std::size_t writeFixed(char* out, SoftExt v, int decimals);

// Every digit that tells it apart ("%.18Le"), for messages and test output.
std::ostream& operator<<(std::ostream& os, SoftExt v);

} // namespace calc
