/*
 * Does exact arithmetic for checking extended-precision results and their texts. Nat holds natural
 * numbers of any size as 32-bit limbs, lowest first; Dyadic is a sign, a Nat and a power of two.
 * Sums, differences and products are exact, while division, decimal parsing and roundTo() round
 * once to a chosen number of bits, ties to even. Values enter from integers, long doubles or
 * decimal literals and leave through toLongDouble() or the two text functions, which work on an
 * exact fraction. Every Nat result is trimmed of high zero limbs, and comparison and bit length
 * rely on that.
 */
#include "exact_arith.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <stdexcept>

namespace exact {

// Zero becomes an empty limb list; 2^32 + 5 becomes the limbs 5, 1.
Nat::Nat(std::uint64_t v)
{
    while (v != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(v));
        v >>= 32;
    }
}

void Nat::trim()
{
    while (!limbs_.empty() && limbs_.back() == 0)
        limbs_.pop_back();
}

int Nat::bitLength() const
{
    if (limbs_.empty())
        return 0;
    // Ends because the top limb of a trimmed number is not zero. For the limbs 5, 1 it stops at 1,
    // giving 32 + 1 = 33 bits.
    int top = 32;
    while (((limbs_.back() >> (top - 1)) & 1u) == 0)
        --top;
    return static_cast<int>(limbs_.size() - 1) * 32 + top;
}

bool Nat::bit(int i) const
{
    const auto limb = static_cast<std::size_t>(i / 32);
    // Bits above the top limb read as zero.
    return limb < limbs_.size() && ((limbs_[limb] >> (i % 32)) & 1u) != 0;
}

Nat Nat::shiftedLeft(int n) const
{
    if (isZero() || n == 0)
        return *this;
    Nat r;
    const int whole = n / 32, part = n % 32;
    // One limb more than the whole-limb shift needs, to take the bits pushed out of the top limb.
    // trim() drops it if it stays zero.
    r.limbs_.assign(limbs_.size() + static_cast<std::size_t>(whole) + 1, 0);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        // Widened to 64 bits so that the bits leaving the limb survive in the upper half:
        // 0xFFFFFFFF shifted by 4 leaves 0xFFFFFFF0 here and 0xF for the next limb.
        const std::uint64_t v = static_cast<std::uint64_t>(limbs_[i]) << part;
        r.limbs_[i + static_cast<std::size_t>(whole)] |= static_cast<std::uint32_t>(v);
        r.limbs_[i + static_cast<std::size_t>(whole) + 1] |= static_cast<std::uint32_t>(v >> 32);
    }
    r.trim();
    return r;
}

Nat Nat::shiftedRight(int n) const
{
    const auto whole = static_cast<std::size_t>(n / 32);
    const int part = n % 32;
    if (whole >= limbs_.size())
        return Nat();
    Nat r;
    r.limbs_.assign(limbs_.size() - whole, 0);
    for (std::size_t i = 0; i < r.limbs_.size(); ++i) {
        // Joins the limb with its upper neighbour, so that the neighbour's low bits move in from
        // above. Bits shifted out at the bottom are dropped, which rounds down.
        std::uint64_t v = limbs_[i + whole];
        if (i + whole + 1 < limbs_.size())
            v |= static_cast<std::uint64_t>(limbs_[i + whole + 1]) << 32;
        r.limbs_[i] = static_cast<std::uint32_t>(v >> part);
    }
    r.trim();
    return r;
}

Nat Nat::lowBits(int n) const
{
    Nat r = *this;
    const auto whole = static_cast<std::size_t>(n / 32);
    if (whole >= r.limbs_.size())
        return r;
    r.limbs_.resize(whole + 1);
    // Keeps n % 32 bits of the limb at the cut. When n is a multiple of 32 that limb is cleared
    // entirely and then trimmed.
    r.limbs_[whole] &= (n % 32 == 0) ? 0u : ((1u << (n % 32)) - 1u);
    r.trim();
    return r;
}

int compare(const Nat& a, const Nat& b)
{
    // With no high zero limbs, the longer number is the larger one.
    if (a.limbs_.size() != b.limbs_.size())
        return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i])
            return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
}

Nat operator+(const Nat& a, const Nat& b)
{
    Nat r;
    r.limbs_.resize(std::max(a.limbs_.size(), b.limbs_.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i + 1 < r.limbs_.size(); ++i) {
        // Two limbs and a carry of at most 1 stay below 2^33, so the sum cannot overflow.
        std::uint64_t s = carry;
        if (i < a.limbs_.size())
            s += a.limbs_[i];
        if (i < b.limbs_.size())
            s += b.limbs_[i];
        r.limbs_[i] = static_cast<std::uint32_t>(s);
        carry = s >> 32;
    }
    r.limbs_.back() = static_cast<std::uint32_t>(carry);
    r.trim();
    return r;
}

Nat operator-(const Nat& a, const Nat& b)
{
    if (compare(a, b) < 0)
        throw std::logic_error("negative natural number");
    Nat r = a;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < r.limbs_.size(); ++i) {
        std::int64_t d = static_cast<std::int64_t>(r.limbs_[i]) - borrow;
        if (i < b.limbs_.size())
            d -= b.limbs_[i];
        borrow = d < 0 ? 1 : 0;
        // Adds 2^32 back when the difference went negative; the next limb pays for it through
        // borrow.
        r.limbs_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    r.trim();
    return r;
}

Nat operator*(const Nat& a, const Nat& b)
{
    if (a.isZero() || b.isZero())
        return Nat();
    Nat r;
    r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
            // Cannot overflow: the largest case, (2^32 - 1)^2 + 2 * (2^32 - 1), is exactly 2^64 -
            // 1.
            const std::uint64_t t = static_cast<std::uint64_t>(a.limbs_[i]) * b.limbs_[j] + r.limbs_[i + j] + carry;
            r.limbs_[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        // A plain assignment suffices, since no earlier row has reached this limb.
        r.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    r.trim();
    return r;
}

// Binary long division: the divisor shifted under the dividend's top bit,
// then one quotient bit per step, subtracting and shifting in place.
void Nat::divmod(const Nat& a, const Nat& b, Nat& quotient, Nat& remainder)
{
    if (b.isZero())
        throw std::domain_error("division by zero");
    if (compare(a, b) < 0) {
        quotient = Nat();
        remainder = a;
        return;
    }
    // 100 / 7 has shift 4 and tries 112, 56, 28, 14 and 7. Subtracting 56, 28 and 14 sets bits 3,
    // 2 and 1, so the quotient is 14 and the remainder 2.
    const int shift = a.bitLength() - b.bitLength();
    Nat d = b.shiftedLeft(shift);
    Nat r = a;
    Nat q;
    q.limbs_.assign(static_cast<std::size_t>(shift / 32 + 1), 0);
    for (int i = shift; i >= 0; --i) {
        if (compare(r, d) >= 0) {
            r.subtractInPlace(d);
            q.limbs_[static_cast<std::size_t>(i / 32)] |= 1u << (i % 32);
        }
        d.halveInPlace();
    }
    q.trim();
    quotient = std::move(q);
    remainder = std::move(r);
}

// Needs *this >= b and does not check it; divmod() compares first.
void Nat::subtractInPlace(const Nat& b)
{
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        std::int64_t d = static_cast<std::int64_t>(limbs_[i]) - borrow;
        // Past the end of b with no borrow pending, the remaining limbs cannot change, so the loop
        // stops early.
        if (i < b.limbs_.size())
            d -= b.limbs_[i];
        else if (borrow == 0)
            break;
        borrow = d < 0 ? 1 : 0;
        limbs_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    trim();
}

void Nat::halveInPlace()
{
    // Runs upwards so that each limb takes the low bit of its neighbour before the neighbour is
    // shifted.
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        limbs_[i] >>= 1;
        if (i + 1 < limbs_.size())
            limbs_[i] |= limbs_[i + 1] << 31;
    }
    trim();
}

const Nat& Nat::pow10(int n)
{
    // A deque because push_back leaves references to its elements valid. A vector could move them
    // and break references returned earlier.
    static std::deque<Nat> cache{Nat(1)};
    if (n < 0)
        throw std::domain_error("negative power");
    while (static_cast<int>(cache.size()) <= n)
        cache.push_back(cache.back() * Nat(10));
    return cache[static_cast<std::size_t>(n)];
}

std::uint32_t Nat::divideSmall(std::uint32_t d)
{
    std::uint64_t rem = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        // rem is below d, so the quotient of this step fits in 32 bits.
        const std::uint64_t cur = (rem << 32) | limbs_[i];
        limbs_[i] = static_cast<std::uint32_t>(cur / d);
        rem = cur % d;
    }
    trim();
    return static_cast<std::uint32_t>(rem);
}

std::string Nat::decimal() const
{
    if (isZero())
        return "0";
    Nat t = *this;
    std::string s;
    while (!t.isZero()) {
        // 10^9 is the largest power of ten that fits in 32 bits. Each chunk yields nine digits,
        // inner zeros included: 5000000007 splits into 7 and 5. The padding of the last chunk is
        // stripped afterwards.
        std::uint32_t chunk = t.divideSmall(1000000000u);
        for (int i = 0; i < 9; ++i) {
            s.push_back(static_cast<char>('0' + chunk % 10));
            chunk /= 10;
        }
    }
    while (s.size() > 1 && s.back() == '0')
        s.pop_back();
    std::reverse(s.begin(), s.end());
    return s;
}

Dyadic fromInt(std::int64_t v)
{
    Dyadic d;
    d.negative = v < 0;
    // Negating v + 1 rather than v avoids overflow for the smallest int64_t, whose magnitude has
    // no positive counterpart.
    d.mag = Nat(v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1u : static_cast<std::uint64_t>(v));
    return d;
}

Dyadic fromLongDouble(calc::ext v)
{
    if (!calc::isFinite(v))
        throw std::domain_error("not finite");
    const std::uint16_t se = calc::signExponentOf(v);
    Dyadic d;
    d.negative = (se & 0x8000) != 0;
    d.mag = Nat(calc::significandOf(v));
    // A subnormal's exponent is the smallest normal one.
    d.exp = std::max<long>(se & 0x7fff, 1) - 16383 - 63;
    // Without this, a zero would keep a hugely negative exponent and make align() shift the other
    // operand by thousands of bits.
    if (d.mag.isZero())
        d.exp = 0;
    return d;
}

calc::ext toLongDouble(const Dyadic& d)
{
    const int bits = d.mag.bitLength();
    // Refuses to round, so callers have to reduce the value first. The length counts trailing zero
    // bits too.
    if (bits > 64)
        throw std::domain_error("more than 64 significant bits");
    if (bits == 0)
        return calc::extFromBits(0, d.negative ? 0x8000 : 0);
    std::uint64_t m = 0;
    for (int i = bits - 1; i >= 0; --i)
        m = (m << 1) | (d.mag.bit(i) ? 1u : 0u);
    // Normalised: the integer bit on top; the exponent of that bit biased.
    const long exponent = d.exp + bits - 1 + 16383;
    // Zero and 0x7fff are the exponent fields of subnormals and of infinities or NaNs. The value
    // 1, one bit with exponent 0, gives 16383.
    if (exponent < 1 || exponent > 0x7ffe)
        throw std::domain_error("outside the normal range");
    return calc::extFromBits(m << (64 - bits), static_cast<std::uint16_t>((d.negative ? 0x8000 : 0) | exponent));
}

namespace {

// Both magnitudes over the smaller exponent.
void align(const Dyadic& a, const Dyadic& b, Nat& ma, Nat& mb, long& exp)
{
    // Taking the smaller exponent means both shifts go left, so no bits are lost.
    exp = std::min(a.exp, b.exp);
    ma = a.mag.shiftedLeft(static_cast<int>(a.exp - exp));
    mb = b.mag.shiftedLeft(static_cast<int>(b.exp - exp));
}

Dyadic signedSum(bool negA, const Nat& ma, bool negB, const Nat& mb, long exp)
{
    Dyadic r;
    r.exp = exp;
    if (negA == negB) {
        r.negative = negA;
        r.mag = ma + mb;
    } else if (compare(ma, mb) >= 0) {
        r.negative = negA;
        r.mag = ma - mb;
    } else {
        r.negative = negB;
        r.mag = mb - ma;
    }
    // Zero carries no minus sign, so equal operands of opposite sign give a plain zero.
    if (r.mag.isZero())
        r.negative = false;
    return r;
}

// Rounds q * 2^exp to `bits` bits; `sticky` says that the true value lies
// strictly above q * 2^exp (a nonzero remainder was dropped below q).
Dyadic roundWithSticky(bool negative, const Nat& q, long exp, bool sticky, int bits)
{
    Dyadic r;
    r.negative = negative;
    const int length = q.bitLength();
    if (length <= bits) {
        // The true value lies above q by an unknown amount, and there is no dropped bit left to
        // decide the rounding.
        if (sticky)
            throw std::logic_error("not enough quotient bits");
        r.mag = q;
        r.exp = exp;
        return r;
    }
    const int shift = length - bits;
    Nat kept = q.shiftedRight(shift);
    // Compares the dropped bits with one half. Rounding 1001 to three bits is a tie and stays at
    // the even 100; with sticky set the value is above the tie and becomes 101.
    const int c = compare(q.lowBits(shift), Nat(1).shiftedLeft(shift - 1));
    long resultExp = exp + shift;
    if (c > 0 || (c == 0 && (sticky || kept.isOdd())))
        kept = kept + Nat(1);
    if (kept.bitLength() > bits) { // rounded up to the next power of two
        // The carry left a single one followed by zeros, so this shift loses nothing: 1111 to
        // three bits becomes 1000, then 100 with the exponent one higher.
        kept = kept.shiftedRight(1);
        ++resultExp;
    }
    r.mag = kept;
    r.exp = resultExp;
    return r;
}

} // namespace

int compare(const Dyadic& a, const Dyadic& b)
{
    // The subtraction is exact, so values that differ in the last bit are still told apart.
    const Dyadic d = subtract(a, b);
    if (d.isZero())
        return 0;
    return d.negative ? -1 : 1;
}

Dyadic negate(Dyadic a)
{
    if (!a.isZero())
        a.negative = !a.negative;
    return a;
}

Dyadic add(const Dyadic& a, const Dyadic& b)
{
    Nat ma, mb;
    long exp = 0;
    align(a, b, ma, mb, exp);
    return signedSum(a.negative, ma, b.negative, mb, exp);
}

Dyadic subtract(const Dyadic& a, const Dyadic& b)
{
    return add(a, negate(b));
}

Dyadic multiply(const Dyadic& a, const Dyadic& b)
{
    Dyadic r;
    r.mag = a.mag * b.mag;
    r.exp = a.exp + b.exp;
    r.negative = !r.mag.isZero() && a.negative != b.negative;
    return r;
}

Dyadic roundTo(const Dyadic& a, int bits)
{
    return roundWithSticky(a.negative, a.mag, a.exp, false, bits);
}

Dyadic divideRounded(const Dyadic& a, const Dyadic& b, int bits)
{
    if (b.isZero())
        throw std::domain_error("division by zero");
    if (a.isZero())
        return Dyadic{};
    // Enough quotient bits for the rounding: at least bits + 2.
    const int k = std::max(0, bits + 2 + b.mag.bitLength() - a.mag.bitLength());
    Nat q, r;
    // 1/3 to 4 bits has k = 7: 128 / 3 is 42, remainder 2. The low two bits of 101010 are a tie,
    // the remainder breaks it upwards, and the result is 11/32.
    Nat::divmod(a.mag.shiftedLeft(k), b.mag, q, r);
    return roundWithSticky(a.negative != b.negative, q, a.exp - b.exp - k, !r.isZero(), bits);
}

Dyadic decimalRounded(std::string_view literal, int bits)
{
    Nat digits;
    int decimals = 0;
    bool afterPoint = false;
    for (char c : literal) {
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        // Expects digits and a point; signs and exponents are not parsed. 5.1 becomes 51 over
        // 10^1, so the division below is the one rounding step.
        digits = digits * Nat(10) + Nat(static_cast<std::uint64_t>(c - '0'));
        if (afterPoint)
            ++decimals;
    }
    Dyadic num, den;
    num.mag = digits;
    den.mag = Nat::pow10(decimals);
    return divideRounded(num, den, bits);
}

namespace {

// |v| as num / den with den a power of two.
void asFraction(const Dyadic& v, Nat& num, Nat& den)
{
    if (v.exp >= 0) {
        num = v.mag.shiftedLeft(static_cast<int>(v.exp));
        den = Nat(1);
    } else {
        num = v.mag;
        den = Nat(1).shiftedLeft(static_cast<int>(-v.exp));
    }
}

// Whether num / den >= 10^e.
bool atLeastPow10(const Nat& num, const Nat& den, int e)
{
    // Multiplies across instead of dividing, which keeps the test exact for negative e as well.
    if (e >= 0)
        return compare(num, den * Nat::pow10(e)) >= 0;
    return compare(num * Nat::pow10(-e), den) >= 0;
}

// round(num / den * 10^scale), ties to even.
Nat scaledRoundedEven(const Nat& num, const Nat& den, int scale)
{
    const Nat n = scale >= 0 ? num * Nat::pow10(scale) : num;
    const Nat d = scale >= 0 ? den : den * Nat::pow10(-scale);
    Nat q, r;
    Nat::divmod(n, d, q, r);
    // Twice the remainder against the divisor tells which side of one half was dropped: 2.5 leaves
    // a tie and stays at 2, 3.5 goes to 4.
    const int c = compare(r.shiftedLeft(1), d);
    if (c > 0 || (c == 0 && q.isOdd()))
        q = q + Nat(1);
    return q;
}

} // namespace

std::string generalText(const Dyadic& v, std::string_view sep, bool twoStepDigits)
{
    if (v.isZero())
        return "0";
    Nat num, den;
    asFraction(v, num, den);
    // Decimal exponent of the leading digit: estimate, then settle exactly.
    int e = static_cast<int>(std::floor((v.mag.bitLength() - 1 + v.exp) * 0.30102999566398119521));
    // The estimate uses the top bit alone and can be too low: 12 has top bit 8, which gives 0, and
    // the second loop raises it to 1.
    while (!atLeastPow10(num, den, e))
        --e;
    while (atLeastPow10(num, den, e + 1))
        ++e;

    Nat digits15;
    if (twoStepDigits) {
        // Rounds to 18 digits with ties to even, then to 15 with halves up. The two steps can
        // differ from a single one: a tail of 499.6 becomes 500 and rounds up, where one step
        // would round down.
        Nat digits18 = scaledRoundedEven(num, den, 17 - e);
        if (digits18 == Nat::pow10(18)) {
            digits18 = Nat::pow10(17);
            ++e;
        }
        Nat last3;
        Nat::divmod(digits18, Nat(1000), digits15, last3);
        if (compare(last3, Nat(500)) >= 0)
            digits15 = digits15 + Nat(1);
    } else {
        digits15 = scaledRoundedEven(num, den, 14 - e);
    }
    // Rounding 999...9.5 up gives a sixteenth digit. The number goes back to 15 digits and the
    // exponent takes the carry.
    if (digits15 == Nat::pow10(15)) {
        digits15 = Nat::pow10(14);
        ++e;
    }

    std::string d = digits15.decimal();
    while (d.size() > 1 && d.back() == '0')
        d.pop_back();
    std::string out = v.negative ? "-" : "";
    if (e >= -4 && e < 15) {
        if (e < 0) {
            out += "0";
            out += sep;
            // 0.00123 has e = -3 and digits 123, so two zeros go between the separator and the
            // digits.
            out.append(static_cast<std::size_t>(-e - 1), '0');
            out += d;
        } else {
            const auto whole = static_cast<std::size_t>(e + 1);
            // The digits end before the point, so zeros fill the gap and no separator is written:
            // 12000 has digits 12 and gets three zeros.
            if (d.size() <= whole) {
                out += d;
                out.append(whole - d.size(), '0');
            } else {
                out += d.substr(0, whole);
                out += sep;
                out += d.substr(whole);
            }
        }
    } else {
        out += d.substr(0, 1);
        if (d.size() > 1) {
            out += sep;
            out += d.substr(1);
        }
        out += "E" + std::to_string(e);
    }
    return out;
}

std::string fixedTwoText(const Dyadic& v)
{
    Nat num, den;
    asFraction(v, num, den);
    Nat q, r;
    Nat::divmod(num * Nat(100), den, q, r);
    // Halves round away from zero here, unlike in scaledRoundedEven(): 0.125 gives 12 with a
    // remainder of exactly half and becomes 0.13.
    if (compare(r.shiftedLeft(1), den) >= 0)
        q = q + Nat(1);
    Nat whole, cents;
    Nat::divmod(q, Nat(100), whole, cents);
    std::string c = cents.decimal();
    if (c.size() < 2)
        c.insert(0, "0");
    // The sign is dropped when the rounded value is zero, so -0.001 reads 0.00.
    return (v.negative && !q.isZero() ? "-" : "") + whole.decimal() + "." + c;
}

} // namespace exact
