#pragma once

// Exact arithmetic for checking the calculator: natural numbers of any size,
// signed dyadic rationals (m * 2^e) with exact +, -, * and correctly rounded
// division, rounding to a given significand width, and the two decimal texts
// computed from exact values. Slow and simple on purpose; the exponent range
// of the binary formats is not modelled (the values checked stay far from it).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The calculator's extended values, read and formed here by their bits.
#include "calc/ext.h"

namespace exact {

class Nat {
public:
    Nat() = default;
    explicit Nat(std::uint64_t v);

    bool isZero() const { return limbs_.empty(); }
    bool isOdd() const { return !limbs_.empty() && (limbs_[0] & 1u) != 0; }
    int bitLength() const;
    bool bit(int i) const;

    Nat shiftedLeft(int n) const;
    Nat shiftedRight(int n) const;
    Nat lowBits(int n) const; // this mod 2^n

    friend int compare(const Nat& a, const Nat& b);
    friend bool operator==(const Nat& a, const Nat& b) { return a.limbs_ == b.limbs_; }
    friend Nat operator+(const Nat& a, const Nat& b);
    friend Nat operator-(const Nat& a, const Nat& b); // needs a >= b
    friend Nat operator*(const Nat& a, const Nat& b);
    static void divmod(const Nat& a, const Nat& b, Nat& quotient, Nat& remainder); // b != 0

    static const Nat& pow10(int n);
    std::string decimal() const;

private:
    std::vector<std::uint32_t> limbs_; // little endian, no leading zero limb
    void trim();
    void subtractInPlace(const Nat& b); // needs *this >= b
    void halveInPlace();
    std::uint32_t divideSmall(std::uint32_t d); // in place, returns remainder
};

// value = (negative ? -1 : 1) * mag * 2^exp
struct Dyadic {
    bool negative = false;
    Nat mag;
    long exp = 0;

    bool isZero() const { return mag.isZero(); }
};

Dyadic fromInt(std::int64_t v);
Dyadic fromLongDouble(calc::ext v);
// The extended value; it must fit 64 bits of significand and the normal range.
calc::ext toLongDouble(const Dyadic& d);

int compare(const Dyadic& a, const Dyadic& b);
Dyadic negate(Dyadic a);
Dyadic add(const Dyadic& a, const Dyadic& b);
Dyadic subtract(const Dyadic& a, const Dyadic& b);
Dyadic multiply(const Dyadic& a, const Dyadic& b);

// Round to nearest with a significand of `bits` bits, ties to even.
Dyadic roundTo(const Dyadic& a, int bits);
// a / b rounded the same way; b != 0.
Dyadic divideRounded(const Dyadic& a, const Dyadic& b, int bits);
// A decimal literal ("3.14159...") rounded the same way.
Dyadic decimalRounded(std::string_view literal, int bits);

inline constexpr int kExtendedBits = 64;
inline constexpr int kDoubleBits = 53;

// The general number text. With twoStepDigits false the value is rounded to
// 15 digits in one step instead of through 18 digits: the near-miss.
std::string generalText(const Dyadic& v, std::string_view sep, bool twoStepDigits = true);
// The fixed two-decimal text, exact half away from zero.
std::string fixedTwoText(const Dyadic& v);

} // namespace exact
