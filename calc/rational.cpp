/*
 * Does exact fraction arithmetic on 128-bit integers and rounds only when a result is turned into
 * an extended value or into text. The operations keep the denominator positive and the fraction in
 * lowest terms, which the defaulted equality relies on, since it compares the parts directly. Sums
 * and products go through checked helpers that throw on overflow instead of wrapping, and common
 * factors are divided out early to keep the numbers small.
 */
#include "rational.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "fperror.h"

namespace calc {
namespace {

using Int = Rational::Int;
using UInt = unsigned __int128;

// The one Int whose negation does not fit. Results equal to it count as overflow, so that signs
// can be flipped later without a check.
constexpr Int kMin = static_cast<Int>(static_cast<UInt>(1) << 127);

[[noreturn]] void overflow()
{
    throw FloatError(FloatError::Kind::Overflow);
}

UInt magnitude(Int v)
{
    // Subtracting as unsigned also works for kMin, where negating the signed value would overflow.
    return v < 0 ? static_cast<UInt>(0) - static_cast<UInt>(v) : static_cast<UInt>(v);
}

// Euclid's algorithm. gcd(0, b) is b, which is how a zero numerator ends up as 0/1.
UInt gcd(UInt a, UInt b)
{
    while (b != 0) {
        const UInt t = a % b;
        a = b;
        b = t;
    }
    return a;
}

Int times(Int a, Int b)
{
    Int r;
    if (__builtin_mul_overflow(a, b, &r) || r == kMin)
        overflow();
    return r;
}

Int plus(Int a, Int b)
{
    Int r;
    if (__builtin_add_overflow(a, b, &r) || r == kMin)
        overflow();
    return r;
}

int bitWidth(UInt v)
{
    const auto high = static_cast<std::uint64_t>(v >> 64);
    return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(v));
}

// a / b (b > 0) rounded to a 64-bit significand, ties to even: quotient
// bits from the top by long division, two beyond the significand and a
// sticky remainder.
ext nearestQuotient(UInt a, UInt b)
{
    // Requires a > 0: the loop below needs a one bit to reach 66 bits. value() sends zero down its
    // other path.
    UInt whole = a / b, rest = a % b;
    UInt bits;
    int scale = 0; // a / b ~ bits * 2^scale
    bool sticky = false;
    const int width = bitWidth(whole);
    // 66 bits are the 64 of the significand, the half bit and one more that joins sticky. A longer
    // quotient drops its low bits into sticky; a shorter one is extended from the remainder.
    if (width >= 66) {
        scale = width - 66;
        bits = whole >> scale;
        sticky = (whole & ((static_cast<UInt>(1) << scale) - 1)) != 0;
    } else {
        bits = whole;
        while (bitWidth(bits) < 66) {
            // rest < b < 2^127, so twice it fits
            const UInt twice = rest + rest;
            const bool one = twice >= b;
            bits = bits << 1 | (one ? 1 : 0);
            rest = one ? twice - b : twice;
            --scale;
        }
    }
    sticky = sticky || rest != 0 || (bits & 1) != 0;
    const bool half = (bits & 2) != 0;
    auto significand = static_cast<std::uint64_t>(bits >> 2);
    scale += 2;
    // An exact tie goes to the even significand: 2^64 + 1 becomes 2^64, while 2^64 + 3 becomes
    // 2^64 + 4.
    if (half && (sticky || (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) { // carried out of 64 bits
            significand = std::uint64_t{1} << 63;
            ++scale;
        }
    }
    return scaled(ext(significand), scale);
}

// a * b as 256 bits, high and low halves.
struct Wide {
    // high is declared first because the defaulted comparison follows declaration order.
    UInt high, low;
    friend auto operator<=>(const Wide&, const Wide&) = default;
};

Wide product(UInt a, UInt b)
{
    const UInt mask = (static_cast<UInt>(1) << 64) - 1;
    const UInt a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
    const UInt low = a0 * b0, middle1 = a0 * b1, middle2 = a1 * b0, high = a1 * b1;
    // Three terms below 2^64 cannot overflow 128 bits; what exceeds 64 bits is carried into the
    // high half.
    const UInt middle = (low >> 64) + (middle1 & mask) + (middle2 & mask);
    return {high + (middle1 >> 64) + (middle2 >> 64) + (middle >> 64), (middle << 64) | (low & mask)};
}

} // namespace

Rational::Rational(Int num, Int den)
{
    if (den == 0)
        throw FloatError(num == 0 ? FloatError::Kind::Invalid : FloatError::Kind::DivisionByZero);
    // Must precede the sign flip, which could not represent the result.
    if (num == kMin || den == kMin)
        overflow();
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const UInt g = gcd(magnitude(num), static_cast<UInt>(den));
    num_ = num / static_cast<Int>(g);
    den_ = den / static_cast<Int>(g);
}

Rational Rational::ofBinary(ext v)
{
    if (!isFinite(v))
        throw FloatError(FloatError::Kind::Invalid);
    if (v == 0)
        return {};
    std::uint64_t m = significandOf(v);
    const int biased = signExponentOf(v) & 0x7fff;
    int exponent = (biased == 0 ? 1 : biased) - 16383 - 63; // v = m * 2^exponent
    // Removing the trailing zeros leaves m odd, so the ratio over a power of two needs no gcd. For
    // 0.75, m becomes 3 and exponent -2, giving 3/4. Zero has returned already, as the shift would
    // be 64.
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    exponent += zeros;
    constexpr int kMostBits = 122;
    Rational r;
    if (exponent >= 0) {
        if (std::bit_width(m) + exponent > kMostBits)
            overflow();
        r.num_ = static_cast<Int>(static_cast<UInt>(m) << exponent);
    } else {
        if (-exponent > kMostBits)
            overflow();
        r.num_ = static_cast<Int>(m);
        r.den_ = static_cast<Int>(static_cast<UInt>(1) << -exponent);
    }
    if (signBit(v))
        r.num_ = -r.num_;
    return r;
}

ext Rational::value() const
{
    constexpr Int kExact = static_cast<Int>(1) << 64; // extended holds these exactly
    // Both operands convert without loss here, so the division is the only rounding.
    if (num_ < kExact && -num_ < kExact && den_ < kExact)
        return fromInt128(num_) / fromInt128(den_);
    const ext v = nearestQuotient(magnitude(num_), static_cast<UInt>(den_));
    return num_ < 0 ? -v : v;
}

Rational operator+(const Rational& a, const Rational& b)
{
    const Int g = static_cast<Int>(gcd(static_cast<UInt>(a.den_), static_cast<UInt>(b.den_)));
    // Scaling by the denominators over their gcd keeps the terms small. 1/6 + 1/3 has g = 3 and
    // gives 3/6; the constructor then reduces it to 1/2.
    const Int num = plus(times(a.num_, b.den_ / g), times(b.num_, a.den_ / g));
    return {num, times(a.den_ / g, b.den_)};
}

Rational Rational::operator-() const
{
    Rational r = *this;
    r.num_ = -r.num_; // never the most negative value
    return r;
}

Rational operator-(const Rational& a, const Rational& b)
{
    return a + -b;
}

Rational operator*(const Rational& a, const Rational& b)
{
    // Cross-reduced first, so that products stay as small as the result.
    const Int g1 = static_cast<Int>(gcd(magnitude(a.num_), static_cast<UInt>(b.den_)));
    const Int g2 = static_cast<Int>(gcd(magnitude(b.num_), static_cast<UInt>(a.den_)));
    if (g1 == 0 || g2 == 0)
        return {};
    return {times(a.num_ / g1, b.num_ / g2), times(a.den_ / g2, b.den_ / g1)};
}

Rational operator/(const Rational& a, const Rational& b)
{
    if (b.num_ == 0)
        throw FloatError(a.num_ == 0 ? FloatError::Kind::Invalid : FloatError::Kind::DivisionByZero);
    Rational inverse;
    // The sign moves to the numerator to keep the denominator positive: the inverse of -2/3 is
    // -3/2.
    inverse.num_ = b.num_ < 0 ? -b.den_ : b.den_;
    inverse.den_ = b.num_ < 0 ? -b.num_ : b.num_;
    return a * inverse;
}

std::strong_ordering operator<=>(const Rational& a, const Rational& b)
{
    if (a.sign() != b.sign())
        return a.sign() <=> b.sign();
    // Cross products are formed in 256 bits, so comparing cannot overflow. For negatives the
    // larger magnitude is the smaller value: -1/2 and -1/3 give 3 and 2, compared in reverse.
    const Wide left = product(magnitude(a.num_), static_cast<UInt>(b.den_));
    const Wide right = product(magnitude(b.num_), static_cast<UInt>(a.den_));
    return a.sign() < 0 ? right <=> left : left <=> right;
}

std::size_t writeRoundedText(char* out, const Rational& v, int decimals, Rounding rounding)
{
    if (decimals < 0 || decimals > kMaxFixedDecimals)
        decimals = decimals < 0 ? 0 : kMaxFixedDecimals;
    const bool negative = v.sign() < 0;
    const UInt den = static_cast<UInt>(v.denominator());
    const UInt num = magnitude(v.numerator());
    UInt whole = num / den;
    UInt rest = num % den;
    char fraction[kMaxFixedDecimals];
    for (int i = 0; i < decimals; ++i) {
        // rest * 10 / den by additions: each sum stays below 2 den <= 2^128.
        int digit = 0;
        UInt sum = 0;
        for (int k = 0; k < 10; ++k) {
            sum += rest;
            if (sum >= den) {
                sum -= den;
                ++digit;
            }
        }
        fraction[i] = static_cast<char>('0' + digit);
        rest = sum;
    }
    bool away = false; // the magnitude goes up by one unit of the last place
    switch (rounding) {
    // Comparing with den - rest avoids doubling rest. For -1/4 with one decimal the digit is 2 and
    // rest is 2 of 4: nearest and down give -0.3, up gives -0.2.
    case Rounding::nearest: away = rest >= den - rest; break;
    case Rounding::up: away = rest != 0 && !negative; break;
    case Rounding::down: away = rest != 0 && negative; break;
    }
    if (away) {
        // The carry runs left through nines and into the whole part: 9.996 with two decimals
        // becomes 10.00. With no decimals it goes straight to whole.
        int i = decimals - 1;
        while (i >= 0 && fraction[i] == '9')
            fraction[i--] = '0';
        if (i >= 0)
            ++fraction[i];
        else
            ++whole;
    }
    // Judged on the rounded digits, so that -0.004 with two decimals reads 0.00 without a minus.
    bool zero = whole == 0;
    for (int i = 0; i < decimals && zero; ++i)
        zero = fraction[i] == '0';

    char* p = out;
    if (negative && !zero)
        *p++ = '-';
    // Digits come out lowest first and are copied in reverse; a 128-bit value has at most 39.
    char digits[40];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(whole % 10));
        whole /= 10;
    } while (whole != 0);
    while (n > 0)
        *p++ = digits[--n];
    if (decimals > 0) {
        *p++ = '.';
        std::memcpy(p, fraction, static_cast<std::size_t>(decimals));
        p += decimals;
    }
    return static_cast<std::size_t>(p - out);
}

std::string roundedText(const Rational& v, int decimals, Rounding rounding)
{
    char buf[kRoundedTextMax];
    return {buf, writeRoundedText(buf, v, decimals, rounding)};
}

std::string signedRoundedText(const Rational& v, int decimals, Rounding rounding)
{
    std::string s = roundedText(v, decimals, rounding);
    // A nonzero digit must remain after rounding for the plus to appear, so 0.004 with two
    // decimals stays 0.00.
    if (s.front() != '-' && s.find_first_not_of("0.") != std::string::npos)
        s.insert(0, 1, '+');
    return s;
}

} // namespace calc
