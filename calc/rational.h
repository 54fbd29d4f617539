#pragma once

// Exact rationals for the quantities people read. The inputs are whole tooth
// counts, tenths of a millimetre and whole engine speeds, so every quantity
// without pi in it is a ratio of whole products; a value the window forms in
// binary floating point is a ratio too (its significand over a power of two).
// A number is rounded for reading once, from this exact value, by one rule:
// to the nearest, an exact half away from zero.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

#include "numfmt.h"

namespace calc {

class Rational {
public:
    using Int = __int128;

    constexpr Rational() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a whole number is a ratio
    constexpr Rational(Int whole) : num_(whole) {}
    // num / den in lowest terms; FloatError for den == 0 (0/0 invalid,
    // otherwise a division by zero).
    Rational(Int num, Int den);

    // The exact value of a finite extended number. FloatError (invalid) for
    // NaN or an infinity, (overflow) where the value needs more than 122
    // bits above or below the binary point.
    static Rational ofBinary(ext v);

    Int numerator() const noexcept { return num_; }
    Int denominator() const noexcept { return den_; } // > 0
    int sign() const noexcept { return (num_ > 0) - (num_ < 0); }

    // The extended value nearest to it (ties to even): one rounding.
    ext value() const;

    // Exact arithmetic; FloatError (overflow) where a result's numerator or
    // denominator leaves 127 bits, (division by zero) for x / 0.
    friend Rational operator+(const Rational& a, const Rational& b);
    friend Rational operator-(const Rational& a, const Rational& b);
    friend Rational operator*(const Rational& a, const Rational& b);
    friend Rational operator/(const Rational& a, const Rational& b);
    Rational operator-() const;
    Rational abs() const { return num_ < 0 ? -*this : *this; }

    friend bool operator==(const Rational& a, const Rational& b) = default;
    friend std::strong_ordering operator<=>(const Rational& a, const Rational& b);

private:
    Int num_ = 0;
    Int den_ = 1;
};

// Which way a figure is rounded for reading. nearest: to the nearest, an
// exact half away from zero (every shown figure). up and down: towards plus
// and minus infinity, for a figure that says how far something lies beyond a
// bound, which must never read as if it were within it.
enum class Rounding { nearest, up, down };

// Fixed decimals (0 to kMaxFixedDecimals; clamped), a full stop, "-" only
// where the rounded figure is not zero, no separators.
std::string roundedText(const Rational& v, int decimals, Rounding rounding = Rounding::nearest);
// The same with "+" before a positive rounded figure ("+53.13", "-0.50", "0.00").
std::string signedRoundedText(const Rational& v, int decimals, Rounding rounding = Rounding::nearest);

// Allocation-free form for long tables; writes at most kRoundedTextMax bytes.
inline constexpr std::size_t kRoundedTextMax = 64;
std::size_t writeRoundedText(char* out, const Rational& v, int decimals, Rounding rounding = Rounding::nearest);

} // namespace calc
