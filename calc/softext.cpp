#include "softext.h"

#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <cstring>
#include <ostream>
#include <vector>

namespace calc {
namespace {

using U128 = unsigned __int128;

constexpr int kBias = 16383;
constexpr std::uint16_t kMaxExponent = 0x7fff;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

// The x87's answer to an invalid operation: a negative quiet NaN.
constexpr SoftExt kDefaultNan = SoftExt::fromBits(kIntegerBit | kQuietBit, 0xffff);

// A finite value as significand * 2^exponent.
struct Parts {
    bool negative;
    int exponent;
    std::uint64_t significand;
};

// Reads the significand as a whole number, so the exponent is 63 lower than that of the leading
// bit: 1.0 becomes 2^63 * 2^-63. An exponent field of 0 counts as 1, because subnormals share the
// scale of the least normal numbers.
Parts partsOf(SoftExt v)
{
    const int biased = v.signExponent() & kMaxExponent;
    return {v.signBit(), (biased == 0 ? 1 : biased) - kBias - 63, v.significand()};
}

int widthOf(U128 m)
{
    const auto high = static_cast<std::uint64_t>(m >> 64);
    return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(m));
}

SoftExt signedZero(bool negative)
{
    return SoftExt::fromBits(0, negative ? 0x8000 : 0);
}

SoftExt infinity(bool negative)
{
    return SoftExt::fromBits(kIntegerBit, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | kMaxExponent));
}

// Whether the bits below the kept ones call for rounding up, ties to even:
// `half` is the first dropped bit, `lower` whether any bit below it is set.
bool roundsUp(std::uint64_t kept, bool half, bool lower)
{
    return half && (lower || (kept & 1) != 0);
}

// (m + a sticky trace) * 2^exponent, rounded once to the format; m != 0.
SoftExt roundPack(bool negative, long exponent, U128 m, bool sticky)
{
    // Width 0 would make this a shift by 128, which is undefined, hence the rule that m is not
    // zero. When sticky is set, m must already bring at least 65 significant bits, since the shift
    // fills up with zeros and the first dropped bit must be a real one.
    const int lead = 128 - widthOf(m);
    m <<= lead;
    exponent -= lead; // m in [2^127, 2^128)
    // The top 64 bits of m become the significand, and the leading bit is worth 2^(exponent +
    // 127). For the integer 1, lead is 127 and exponent -127, which gives 16383.
    long biased = exponent + 64 + kBias + 63;
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (biased >= 1) {
        auto kept = static_cast<std::uint64_t>(m >> 64);
        const auto rest = static_cast<std::uint64_t>(m);
        if (roundsUp(kept, (rest >> 63) != 0, (rest << 1) != 0 || sticky)) {
            if (++kept == 0) {
                kept = kIntegerBit;
                ++biased;
            }
        }
        if (biased >= kMaxExponent)
            return infinity(negative);
        return SoftExt::fromBits(kept, static_cast<std::uint16_t>(sign | biased));
    }
    // Subnormal: the significand is cut further, at the fixed least exponent.
    const long drop = 64 + (1 - biased);
    std::uint64_t kept = 0;
    bool half = false, lower = true;
    if (drop <= 128) {
        kept = drop >= 128 ? 0 : static_cast<std::uint64_t>(m >> drop);
        half = ((m >> (drop - 1)) & 1) != 0;
        lower = drop > 1 && (m << (129 - drop)) != 0;
        lower = lower || sticky;
    }
    if (roundsUp(kept, half, lower))
        ++kept; // reaching 2^63 makes it the least normal number
    return SoftExt::fromBits(kept, static_cast<std::uint16_t>(sign | (kept >> 63)));
}

SoftExt quieted(SoftExt v)
{
    return SoftExt::fromBits(v.significand() | kQuietBit, v.signExponent());
}

bool isSignaling(SoftExt v)
{
    return v.isNan() && (v.significand() & kQuietBit) == 0;
}

// The x87's choice between NaN operands: a quiet one over a signalling one,
// then the larger significand, then the positive sign; quieted.
SoftExt propagateNan(SoftExt a, SoftExt b)
{
    if (!a.isNan())
        return quieted(b);
    if (!b.isNan())
        return quieted(a);
    if (isSignaling(a) != isSignaling(b))
        return isSignaling(a) ? b : a;
    if (a.significand() != b.significand())
        return quieted(a.significand() > b.significand() ? a : b);
    return quieted(a.signBit() ? b : a);
}

// Adds b to a, or subtracts it, by giving b its effective sign; callers have dealt with NaNs
// before. Infinities of opposite effective sign have no sum and give the default NaN.
SoftExt addMagnitudes(SoftExt a, SoftExt b, bool subtract)
{
    const bool bNegative = b.signBit() != subtract;
    if (a.isInf() || b.isInf()) {
        if (a.isInf() && b.isInf() && a.signBit() != bNegative)
            return kDefaultNan;
        return a.isInf() ? a : infinity(bNegative);
    }
    // Two zeros give -0 only when both count as negative, as in -0 - +0.
    if (a.isZero() && b.isZero())
        return signedZero(a.signBit() && bNegative);
    if (b.isZero())
        return a;
    if (a.isZero())
        return subtract ? -b : b;
    Parts x = partsOf(a), y = partsOf(b);
    y.negative = bNegative;
    // The larger magnitude goes into x, so that mx - my does not wrap and the result takes the
    // sign of x.
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand))
        std::swap(x, y);
    // 62 guard bits; whatever falls below them is kept as a sticky last bit.
    const U128 mx = static_cast<U128>(x.significand) << 62;
    U128 my = static_cast<U128>(y.significand) << 62;
    const int d = x.exponent - y.exponent;
    // my has at most 126 bits, so at this distance nothing but the trace is left, and the shift in
    // the other branch stays below 128.
    if (d >= 127) {
        my = 1;
    } else if (d > 0) {
        const bool lost = (my & ((static_cast<U128>(1) << d) - 1)) != 0;
        my = (my >> d) | (lost ? 1 : 0);
    }
    if (x.negative == y.negative)
        return roundPack(x.negative, x.exponent - 62L, mx + my, false);
    const U128 m = mx - my;
    if (m == 0)
        return signedZero(false);
    return roundPack(x.negative, x.exponent - 62L, m, false);
}

// A finite nonzero value with its significand's top bit set.
Parts normalized(SoftExt v)
{
    Parts p = partsOf(v);
    // Zero would count 64 leading bits, and shifting by 64 is undefined, so callers sort zeros out
    // first.
    const int lead = std::countl_zero(p.significand);
    p.significand <<= lead;
    p.exponent -= lead;
    return p;
}

// Arbitrary-precision naturals, only for the exact decimal conversions.
class Natural {
public:
    // Limbs run from the least significant up and the top one must not be zero; zero itself has no
    // limbs. isZero, bitWidth and compare rely on that, so operations that can shrink the value
    // end in trim.
    explicit Natural(std::uint64_t v)
    {
        limbs_.push_back(static_cast<std::uint32_t>(v));
        limbs_.push_back(static_cast<std::uint32_t>(v >> 32));
        trim();
    }
    bool isZero() const { return limbs_.empty(); }

    void multiply(std::uint32_t f)
    {
        std::uint64_t carry = 0;
        for (auto& l : limbs_) {
            // The largest case, (2^32 - 1)^2 + 2^32 - 1, still fits into 64 bits. f must not be 0,
            // as nothing trims here.
            const std::uint64_t t = std::uint64_t{l} * f + carry;
            l = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    // 5^13 is the largest power of five below 2^32, so k = 30 takes two such steps and one by 5^4
    // = 625.
    void multiplyPow5(int k)
    {
        for (; k >= 13; k -= 13)
            multiply(1220703125); // 5^13
        std::uint32_t f = 1;
        for (; k > 0; --k)
            f *= 5;
        multiply(f);
    }
    void shiftLeft(int n)
    {
        if (isZero() || n == 0)
            return;
        const int words = n / 32, bits = n % 32;
        // Without a bit part this is skipped, because l >> 32 is undefined for a 32-bit limb.
        if (bits != 0) {
            std::uint32_t carry = 0;
            for (auto& l : limbs_) {
                const std::uint32_t next = l >> (32 - bits);
                l = (l << bits) | carry;
                carry = next;
            }
            if (carry != 0)
                limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), static_cast<std::size_t>(words), 0);
    }
    // Drops the low n bits; says whether any of them was set.
    bool shiftRight(int n)
    {
        const auto words = static_cast<std::size_t>(n / 32);
        const int bits = n % 32;
        bool lost = false;
        for (std::size_t i = 0; i < words && i < limbs_.size(); ++i)
            lost = lost || limbs_[i] != 0;
        limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(std::min(words, limbs_.size())));
        if (bits != 0 && !limbs_.empty()) {
            lost = lost || (limbs_[0] & ((1u << bits) - 1)) != 0;
            for (std::size_t i = 0; i < limbs_.size(); ++i) {
                const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << (32 - bits) : 0;
                limbs_[i] = (limbs_[i] >> bits) | high;
            }
        }
        trim();
        return lost;
    }
    bool testBit(int n) const
    {
        const auto w = static_cast<std::size_t>(n / 32);
        return w < limbs_.size() && ((limbs_[w] >> (n % 32)) & 1) != 0;
    }
    // Carries through limbs that wrap to 0; an empty number has none and becomes 1, as when
    // writeFixed rounds 0.6 to no decimals.
    void increment()
    {
        for (auto& l : limbs_) {
            if (++l != 0)
                return;
        }
        limbs_.push_back(1);
    }
    friend int compare(const Natural& a, const Natural& b)
    {
        if (a.limbs_.size() != b.limbs_.size())
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i])
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }
    void subtract(const Natural& b) // *this >= b
    {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t t = std::int64_t{limbs_[i]} - borrow - (i < b.limbs_.size() ? b.limbs_[i] : 0);
            borrow = t < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
        }
        trim();
    }
    std::uint32_t divideSmall(std::uint32_t d)
    {
        std::uint64_t rest = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            const std::uint64_t cur = (rest << 32) | limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(cur / d);
            rest = cur % d;
        }
        trim();
        return static_cast<std::uint32_t>(rest);
    }
    int bitWidth() const
    {
        return limbs_.empty() ? 0 : static_cast<int>(32 * (limbs_.size() - 1)) + std::bit_width(limbs_.back());
    }
    // Decimal digits, most significant first ("0" for zero).
    std::string digits() const
    {
        Natural n = *this;
        std::string s;
        while (!n.isZero()) {
            std::uint32_t chunk = n.divideSmall(1000000000);
            for (int i = 0; i < 9; ++i) {
                s.push_back(static_cast<char>('0' + chunk % 10));
                chunk /= 10;
            }
        }
        while (s.size() > 1 && s.back() == '0')
            s.pop_back();
        if (s.empty())
            s.push_back('0');
        return {s.rbegin(), s.rend()};
    }

private:
    void trim()
    {
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
    }
    std::vector<std::uint32_t> limbs_;
};

char* putText(char* p, const char* s)
{
    const std::size_t n = std::strlen(s);
    std::memcpy(p, s, n);
    return p + n;
}

char* putNonFinite(char* p, SoftExt v)
{
    if (v.signBit())
        *p++ = '-';
    return putText(p, v.isNan() ? "nan" : "inf");
}

// |v| / 10^q rounded to a whole number, ties to even (q may be negative).
std::uint64_t scaledDecimal(const Parts& v, int q, bool& tooLarge)
{
    // Sets up the quotient num / den in whole numbers: 10^q is split into 5^q * 2^q, and each
    // factor goes to the side where its exponent is positive. For 1.0 and q = -2, num is 2^63 *
    // 100 and den 2^63, which gives 100.
    Natural num(v.significand), den(1);
    if (v.exponent >= 0)
        num.shiftLeft(v.exponent);
    else
        den.shiftLeft(-v.exponent);
    if (q >= 0) {
        den.multiplyPow5(q);
        den.shiftLeft(q);
    } else {
        num.multiplyPow5(-q);
        num.shiftLeft(-q);
    }
    // Long division bit by bit; a quotient of 2^64 or more is not wanted
    // (the widths differing by 64 leave it either side of 2^64).
    const int shift = num.bitWidth() - den.bitWidth();
    tooLarge = shift > 64;
    if (tooLarge)
        return 0;
    std::uint64_t quotient = 0;
    if (shift >= 0) {
        Natural d = den;
        d.shiftLeft(shift);
        int i = shift;
        // The quotient has no bit 64, so comparing with den * 2^64 tells whether it would be
        // needed; if not, the division starts at bit 63.
        if (i == 64) {
            tooLarge = compare(num, d) >= 0;
            if (tooLarge)
                return 0;
            d.shiftRight(1);
            --i;
        }
        for (; i >= 0; --i) {
            if (compare(num, d) >= 0) {
                num.subtract(d);
                quotient |= std::uint64_t{1} << i;
            }
            d.shiftRight(1);
        }
    }
    // Rounding up a quotient of all ones would wrap to 0, so it is reported as too large even
    // where it would not round up.
    tooLarge = quotient == ~std::uint64_t{0};
    num.shiftLeft(1); // twice the remainder against the divisor
    const int c = compare(num, den);
    if (c > 0 || (c == 0 && (quotient & 1) != 0))
        ++quotient;
    return quotient;
}

} // namespace

SoftExt::SoftExt(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7ff) {
        *this = fraction == 0 ? infinity(negative)
                              : fromBits(kIntegerBit | kQuietBit | (fraction << 11),
                                         static_cast<std::uint16_t>((negative ? 0x8000 : 0) | kMaxExponent));
        return;
    }
    if (biased == 0 && fraction == 0) {
        *this = signedZero(negative);
        return;
    }
    // The double's 53 bits fit into 64, so nothing is rounded here. Its significand counts as a
    // whole number, hence 1075 = 1023 + 52: 1.0 becomes 2^52 * 2^-52.
    const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    *this = roundPack(negative, (biased == 0 ? 1 : biased) - 1075, m, false);
}

#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64 && !defined(VELTRANE_SOFT_EXT_STRICT)
SoftExt::SoftExt(long double v)
{
    unsigned char raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    std::memcpy(&sig_, raw, sizeof sig_);
    std::memcpy(&se_, raw + 8, sizeof se_);
}

SoftExt::operator long double() const
{
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &sig_, sizeof sig_);
    std::memcpy(raw + 8, &se_, sizeof se_);
    long double v;
    std::memcpy(&v, raw, sizeof v);
    return v;
}
#endif

SoftExt SoftExt::fromInt128(__int128 v)
{
    if (v == 0)
        return {};
    // Negating as unsigned also works for the least value, -2^127, whose magnitude a signed
    // 128-bit number cannot hold.
    const U128 m = v < 0 ? static_cast<U128>(0) - static_cast<U128>(v) : static_cast<U128>(v);
    return roundPack(v < 0, 0, m, false);
}

double SoftExt::toDouble() const
{
    const std::uint64_t sign = signBit() ? std::uint64_t{1} << 63 : 0;
    std::uint64_t bits;
    if (isNan()) {
        // The payload keeps its top bits, and the quiet bit is forced, which also rules out a zero
        // fraction that would read as infinity.
        bits = sign | (std::uint64_t{0x7ff} << 52) | (std::uint64_t{1} << 51) | ((sig_ >> 11) & ((std::uint64_t{1} << 52) - 1));
    } else if (isInf()) {
        bits = sign | (std::uint64_t{0x7ff} << 52);
    } else if (isZero()) {
        bits = sign;
    } else {
        const Parts p = normalized(*this);
        // The leading bit is worth 2^(exponent + 63), to which the double's bias of 1023 is added:
        // 1.0 has exponent -63 and gets 1023. Rounding goes straight from 64 bits to the final
        // width, also for subnormals, since cutting to 53 bits first would round twice.
        long biased = p.exponent + 1086L; // of the double whose significand is the top 53 bits
        const long drop = biased >= 1 ? 11 : 11 + (1 - biased);
        std::uint64_t kept = 0;
        bool half = false, lower = true;
        if (drop <= 64) {
            kept = drop == 64 ? 0 : p.significand >> drop;
            half = ((p.significand >> (drop - 1)) & 1) != 0;
            lower = drop > 1 && (p.significand << (65 - drop)) != 0;
        }
        if (roundsUp(kept, half, lower))
            ++kept;
        if (biased >= 1) {
            if (kept == std::uint64_t{1} << 53) {
                kept >>= 1;
                ++biased;
            }
            bits = biased >= 0x7ff ? sign | (std::uint64_t{0x7ff} << 52)
                                   : sign | (static_cast<std::uint64_t>(biased) << 52) | (kept & ((std::uint64_t{1} << 52) - 1));
        } else {
            bits = sign | kept; // reaching 2^52 makes it the least normal double
        }
    }
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Cuts towards zero and ignores the sign, which toInt64 puts back: -3.7 gives 3 here and -3 there.
// NaNs and infinities give 0, and of magnitudes from 2^64 on only the low 64 bits remain.
std::uint64_t SoftExt::toUint64() const
{
    if (!isFinite() || isZero())
        return 0;
    const Parts p = partsOf(*this);
    if (p.exponent >= 0)
        return p.exponent >= 64 ? 0 : p.significand << p.exponent;
    return p.exponent <= -64 ? 0 : p.significand >> -p.exponent;
}

std::int64_t SoftExt::toInt64() const
{
    const std::uint64_t m = toUint64();
    return signBit() ? static_cast<std::int64_t>(0 - m) : static_cast<std::int64_t>(m);
}

SoftExt operator+(SoftExt a, SoftExt b)
{
    if (a.isNan() || b.isNan())
        return propagateNan(a, b);
    return addMagnitudes(a, b, false);
}

SoftExt operator-(SoftExt a, SoftExt b)
{
    if (a.isNan() || b.isNan())
        return propagateNan(a, b);
    return addMagnitudes(a, b, true);
}

SoftExt operator*(SoftExt a, SoftExt b)
{
    if (a.isNan() || b.isNan())
        return propagateNan(a, b);
    const bool negative = a.signBit() != b.signBit();
    if (a.isInf() || b.isInf())
        return a.isZero() || b.isZero() ? kDefaultNan : infinity(negative);
    if (a.isZero() || b.isZero())
        return signedZero(negative);
    const Parts x = partsOf(a), y = partsOf(b);
    // The product of two 64-bit significands is exact in 128 bits, so roundPack does the only
    // rounding; subnormal operands need no normalizing, as it shifts the product itself.
    return roundPack(negative, static_cast<long>(x.exponent) + y.exponent,
                     static_cast<U128>(x.significand) * y.significand, false);
}

SoftExt operator/(SoftExt a, SoftExt b)
{
    if (a.isNan() || b.isNan())
        return propagateNan(a, b);
    const bool negative = a.signBit() != b.signBit();
    if (a.isInf())
        return b.isInf() ? kDefaultNan : infinity(negative);
    if (b.isInf())
        return signedZero(negative);
    if (b.isZero())
        return a.isZero() ? kDefaultNan : infinity(negative);
    if (a.isZero())
        return signedZero(negative);
    // With both top bits set, the ratio lies between 1/2 and 2, which is what gives q at least 64
    // bits; with two more, m has enough of them for roundPack to take the remainder as sticky. The
    // 66 taken from the exponent undoes the shifts by 64 and 2.
    const Parts x = normalized(a), y = normalized(b);
    // 64 or 65 quotient bits, two more, and the remainder as sticky.
    const U128 dividend = static_cast<U128>(x.significand) << 64;
    const U128 q = dividend / y.significand;
    const U128 r = (dividend % y.significand) << 2;
    const U128 m = (q << 2) | (r / y.significand);
    return roundPack(negative, static_cast<long>(x.exponent) - y.exponent - 66, m, r % y.significand != 0);
}

bool operator==(SoftExt a, SoftExt b)
{
    return (a <=> b) == std::partial_ordering::equivalent;
}

std::partial_ordering operator<=>(SoftExt a, SoftExt b)
{
    if (a.isNan() || b.isNan())
        return std::partial_ordering::unordered;
    if (a.isZero() && b.isZero())
        return std::partial_ordering::equivalent;
    if (a.signBit() != b.signBit())
        return a.signBit() ? std::partial_ordering::less : std::partial_ordering::greater;
    // The exponent field decides first and the significand next, as pairs compare in that order.
    // Negative values reverse it: for -2 and -1, ma is the larger, so -2 is less.
    const auto ma = std::pair(a.signExponent() & kMaxExponent, a.significand());
    const auto mb = std::pair(b.signExponent() & kMaxExponent, b.significand());
    if (ma == mb)
        return std::partial_ordering::equivalent;
    return (ma < mb) != a.signBit() ? std::partial_ordering::less : std::partial_ordering::greater;
}

SoftExt SoftExt::nearbyInt() const
{
    if (isNan())
        return quieted(*this);
    if (!isFinite() || isZero())
        return *this;
    const Parts p = partsOf(*this);
    if (p.exponent >= 0)
        return *this;
    // Rounds ties to even: 2.5 gives 2 and 3.5 gives 4. The tests on drop keep the shifts below
    // 64: at drop 1 there is nothing under the half bit, and above 64 the value is below one half
    // and goes to zero.
    const int drop = -p.exponent;
    std::uint64_t kept = drop >= 64 ? 0 : p.significand >> drop;
    const bool half = drop <= 64 && ((p.significand >> (drop - 1)) & 1) != 0;
    const bool lower = drop > 64 || (drop > 1 && (p.significand << (65 - drop)) != 0);
    if (roundsUp(kept, half, lower))
        ++kept;
    if (kept == 0)
        return signedZero(p.negative);
    const SoftExt r(static_cast<unsigned long long>(kept));
    return p.negative ? -r : r;
}

SoftExt SoftExt::scaled(int n) const
{
    if (isNan())
        return quieted(*this);
    if (!isFinite() || isZero())
        return *this;
    const Parts p = partsOf(*this);
    // Past 70000 either way, a finite nonzero value has already become infinite or zero, so the
    // limit changes no result and keeps the sum from overflowing.
    const long by = n < -70000 ? -70000 : n > 70000 ? 70000 : n;
    return roundPack(p.negative, p.exponent + by, p.significand, false);
}

std::size_t writeScientific(char* out, SoftExt v, int digits)
{
    char* p = out;
    if (!v.isFinite())
        return static_cast<std::size_t>(putNonFinite(p, v) - out);
    if (digits < 0)
        digits = 0;
    // 10^19 is the largest power of ten below 2^64, so 18 digits after the point are the most for
    // which unit * 10 fits.
    if (digits > 18)
        digits = 18;
    if (v.signBit())
        *p++ = '-';
    std::uint64_t unit = 1; // 10^digits
    for (int i = 0; i < digits; ++i)
        unit *= 10;
    std::uint64_t r = 0;
    int exp10 = 0;
    if (!v.isZero()) {
        const Parts x = normalized(v);
        // log10 of the leading power of two, then corrected by the digits.
        exp10 = static_cast<int>(std::floor((x.exponent + 63) * 0.30102999566398119521));
        // The estimate can be one too low, because it sees just the leading bit: 12 with two
        // digits starts at 0 from 2^3 and gives r = 1200, which is not below 1000; the second pass
        // at 1 gives 120, written as 1.20e+01.
        for (;;) {
            bool tooLarge = false;
            r = scaledDecimal(x, exp10 - digits, tooLarge);
            if (tooLarge || r >= unit * 10)
                ++exp10; // a carry to 10^(digits+1) lands here too
            else if (r < unit)
                --exp10;
            else
                break;
        }
    }
    char d[20];
    for (int i = digits; i >= 0; --i) {
        d[i] = static_cast<char>('0' + r % 10);
        r /= 10;
    }
    *p++ = d[0];
    if (digits > 0) {
        *p++ = '.';
        std::memcpy(p, d + 1, static_cast<std::size_t>(digits));
        p += digits;
    }
    *p++ = 'e';
    *p++ = exp10 < 0 ? '-' : '+';
    const int e = exp10 < 0 ? -exp10 : exp10;
    char ed[8];
    int n = 0;
    for (int t = e; t != 0 || n < 2; t /= 10)
        ed[n++] = static_cast<char>('0' + t % 10);
    while (n > 0)
        *p++ = ed[--n];
    return static_cast<std::size_t>(p - out);
}

std::size_t writeFixed(char* out, SoftExt v, int decimals)
{
    char* p = out;
    if (!v.isFinite())
        return static_cast<std::size_t>(putNonFinite(p, v) - out);
    decimals = decimals < 0 ? 0 : decimals > 60 ? 60 : decimals;
    if (v.signBit())
        *p++ = '-';
    std::string text = "0";
    if (!v.isZero()) {
        const Parts x = partsOf(v);
        // |v| * 10^decimals = significand * 5^d * 2^(exponent + d), rounded.
        Natural n(x.significand);
        n.multiplyPow5(decimals);
        const long e = static_cast<long>(x.exponent) + decimals;
        if (e >= 0) {
            n.shiftLeft(static_cast<int>(e));
        } else {
            // The dropped bits have to be read before n is shifted. For 0.125 with two decimals, n
            // is 25 * 2^63 and drop is 64, so the value is 12.5, exactly a half; 12 is even, so it
            // stays and prints as 0.12.
            const int drop = static_cast<int>(-e);
            const bool half = n.testBit(drop - 1);
            bool lower = false;
            if (drop > 1) {
                Natural below = n;
                lower = below.shiftRight(drop - 1);
            }
            n.shiftRight(drop);
            if (half && (lower || n.testBit(0)))
                n.increment();
        }
        text = n.digits();
    }
    // Pads to one digit more than the decimals, so that one stands before the point: 5 with two
    // decimals becomes 005 and prints as 0.05.
    if (static_cast<int>(text.size()) <= decimals)
        text.insert(0, static_cast<std::size_t>(decimals) + 1 - text.size(), '0');
    const std::size_t whole = text.size() - static_cast<std::size_t>(decimals);
    std::memcpy(p, text.data(), whole);
    p += whole;
    if (decimals > 0) {
        *p++ = '.';
        std::memcpy(p, text.data() + whole, static_cast<std::size_t>(decimals));
        p += decimals;
    }
    return static_cast<std::size_t>(p - out);
}

std::ostream& operator<<(std::ostream& os, SoftExt v)
{
    // The longest text has 27 characters: sign, 19 digits, point, e, its sign and four exponent
    // digits. write takes no notice of the stream's width or precision.
    char buf[32];
    return os.write(buf, static_cast<std::streamsize>(writeScientific(buf, v, 18)));
}

} // namespace calc
