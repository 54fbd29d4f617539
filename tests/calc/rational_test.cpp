// The one rounding every figure for reading goes through, checked against
// an arbitrary-precision model of the same rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "calc/fperror.h"
#include "calc/rational.h"
#include "exact_arith.h"
#include "ext_literal.h"

namespace {

using calc::Rational;
using calc::Rounding;
using Int = Rational::Int;

// Brings a 128-bit value into a big natural as two 64-bit halves: 2^64 + 5 goes in as 1 shifted
// left by 64, plus 5.
exact::Nat natOf(unsigned __int128 v)
{
    return exact::Nat(static_cast<std::uint64_t>(v >> 64)).shiftedLeft(64) + exact::Nat(static_cast<std::uint64_t>(v));
}

// Subtracts in unsigned arithmetic, where wrapping is defined. Negating the signed value directly
// would overflow for the lowest 128-bit number, whose magnitude is 2^127.
unsigned __int128 magnitude(Int v)
{
    return v < 0 ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(v)
                 : static_cast<unsigned __int128>(v);
}

// num / den to `decimals` places by long division in big naturals: the
// quotient of |num| * 10^decimals by den, moved one unit away from zero
// where the rule says so.
std::string modelText(Int num, Int den, int decimals, Rounding rounding)
{
    // The sign is set aside so that the division works on magnitudes; it comes back when choosing
    // the direction and when writing the text.
    const bool negative = (num < 0) != (den < 0) && num != 0;
    exact::Nat q, r;
    const exact::Nat d = natOf(magnitude(den));
    // For 1833 / 480 to four places this divides 18330000 by 480: quotient 38187, remainder 240.
    exact::Nat::divmod(natOf(magnitude(num)) * exact::Nat::pow10(decimals), d, q, r);
    bool up = false;
    // Doubling the remainder avoids a fraction: 240 + 240 reaches 480, a half, so 38187 becomes
    // 38188 and the text 3.8188. The directed rules move the magnitude only when something is left
    // over, and the sign flips their sense: -0.2501 to two places leaves a remainder after 25, so
    // up keeps -0.25 and down gives -0.26.
    if (rounding == Rounding::nearest)
        up = compare(r + r, d) >= 0;
    else
        up = !r.isZero() && (rounding == Rounding::up) != negative;
    if (up)
        q = q + exact::Nat(1);
    std::string digits = q.decimal();
    // Guarantees a digit before the point. Quotient 5 with two decimals is padded to 005 and then
    // becomes 0.05.
    if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    if (decimals > 0)
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    // The sign depends on the rounded quotient, so -1 / 250 to two places reads 0.00 without a
    // minus.
    return (negative && !q.isZero() ? "-" : "") + digits;
}

TEST(Rational, HalvesGoAwayFromZero)
{
    const struct {
        const char* what;
        Int num, den;
        int decimals;
        Rounding rounding;
        const char* expected;
    } cases[] = {
        {"a decimal half: 3.81875", 1833, 480, 4, Rounding::nearest, "3.8188"},
        {"the same below zero", -1833, 480, 4, Rounding::nearest, "-3.8188"},
        {"a decimal half: 1.70625", 273, 160, 4, Rounding::nearest, "1.7063"},
        {"a binary half: 53.125", 425, 8, 2, Rounding::nearest, "53.13"},
        {"a binary half below zero", -425, 8, 2, Rounding::nearest, "-53.13"},
        {"a binary half: 656.25 to one place", 2625, 4, 1, Rounding::nearest, "656.3"},
        {"a half to a whole number", 5, 2, 0, Rounding::nearest, "3"},
        {"a negative half to a whole number", -5, 2, 0, Rounding::nearest, "-3"},
        {"just below a half", 24999, 10000, 0, Rounding::nearest, "2"},
        {"a carry through every place", 1999, 200, 2, Rounding::nearest, "10.00"},
        {"a small half", 1, 200, 2, Rounding::nearest, "0.01"},
        {"a small negative half", -1, 200, 2, Rounding::nearest, "-0.01"},
        {"zero below zero has no sign", -1, 250, 2, Rounding::nearest, "0.00"},
        {"thirds", 2, 3, 4, Rounding::nearest, "0.6667"},
        {"up: beyond a quarter point", 2501, 10000, 2, Rounding::up, "0.26"},
        {"up: exactly a quarter point stays", 1, 4, 2, Rounding::up, "0.25"},
        {"up below zero goes towards zero", -2501, 10000, 2, Rounding::up, "-0.25"},
        {"down", 2599, 10000, 2, Rounding::down, "0.25"},
        {"down below zero goes away from zero", -2501, 10000, 2, Rounding::down, "-0.26"},
        {"no decimals", 123456789, 1000, 0, Rounding::nearest, "123457"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calc::roundedText(Rational(c.num, c.den), c.decimals, c.rounding), c.expected) << c.what;
        // The model must meet the same hand-worked texts, since the random comparison below relies
        // on it as the reference.
        EXPECT_EQ(modelText(c.num, c.den, c.decimals, c.rounding), c.expected) << c.what << " (model)";
    }
    // Unlike roundedText, this form puts a plus before positive results. Zero is decided after
    // rounding, so 1/1000 to two places has no sign.
    EXPECT_EQ(calc::signedRoundedText(Rational(425, 8), 2), "+53.13");
    EXPECT_EQ(calc::signedRoundedText(Rational(-425, 8), 2), "-53.13");
    EXPECT_EQ(calc::signedRoundedText(Rational(1, 1000), 2), "0.00");
    EXPECT_EQ(calc::signedRoundedText(Rational(2625, 4), 1), "+656.3");
}

// Halves at every place, both signs, and values next to them, against the model.
TEST(Rational, AgreesWithTheModel)
{
    // A fixed seed, so that a failure can be repeated.
    std::mt19937_64 random(20270103);
    const Rounding rules[] = {Rounding::nearest, Rounding::up, Rounding::down};
    for (int i = 0; i < 20000; ++i) {
        const int decimals = static_cast<int>(random() % 9);
        // Ends up as 10^decimals, between 1 and 10^8.
        Int unit = 1;
        for (int k = 0; k < decimals; ++k)
            unit *= 10;
        Int num, den;
        // A quarter of the rounds are exact halves, a quarter lie right beside one, and the other
        // half are arbitrary.
        switch (i % 4) {
        case 0: // an exact half: (2k + 1) / (2 * 10^decimals), in other terms
        case 1: {
            // With two decimals, k = 3 and scale = 1 this gives 7 / 200 = 0.035, halfway between
            // 0.03 and 0.04. The scale multiplies both sides, so the value stays the same while
            // the terms need not be lowest.
            const Int k = static_cast<Int>(random() % 2000000);
            const Int scale = 1 + static_cast<Int>(random() % 997);
            num = (2 * k + 1) * scale;
            den = 2 * unit * scale;
            if (i % 4 == 1)
                num += random() % 2 ? 1 : -1; // a hair either side
            break;
        }
        default: // anything, also large
            // The numerator stays below 2^83, so even multiplied by 10^8 it fits in 128 bits.
            num = static_cast<Int>(random() >> 1) * static_cast<Int>(1 + random() % 1000000);
            // The random shift yields denominators of widely different sizes, and the added 1
            // keeps them from being zero.
            den = 1 + static_cast<Int>(random() >> static_cast<int>(random() % 64));
        }
        if (random() % 2)
            num = -num;
        const Rounding rule = rules[random() % 3];
        // Fatal, so the first mismatch ends the run instead of flooding the output.
        ASSERT_EQ(calc::roundedText(Rational(num, den), decimals, rule), modelText(num, den, decimals, rule))
            << calc::fromInt128(num) << " / " << calc::fromInt128(den) << " to " << decimals;
    }
}

TEST(Rational, ValueIsTheNearestExtended)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 5000; ++i) {
        // Beyond 64 bits, where one division of two roundings would not do.
        const Int num = (static_cast<Int>(random() >> 1) << static_cast<int>(random() % 60)) | 1;
        // Setting the lowest bit keeps the divisor from being zero. After a long shift it also
        // lies far below the leading bits, so the number can need more than the 64 bits an
        // extended holds.
        const Int den = (static_cast<Int>(random() >> 1) << static_cast<int>(random() % 60)) | 1;
        exact::Dyadic a{false, natOf(magnitude(num)), 0}, b{false, natOf(magnitude(den)), 0};
        // The reference quotient is rounded just once, from the full operands.
        const calc::ext expected = exact::toLongDouble(exact::divideRounded(a, b, exact::kExtendedBits));
        ASSERT_EQ(Rational(num, den).value(), expected) << i;
        // Rounding to nearest treats both signs alike, so negating the numerator must negate the
        // result exactly.
        ASSERT_EQ(Rational(-num, den).value(), -expected) << i;
    }
    // Both numbers are exact in extended, so here a single division is already correctly rounded
    // and can serve as the expected value.
    EXPECT_EQ(Rational(1833, 480).value(), 1833.0_ext / 480.0_ext);
}

TEST(Rational, BinaryValuesAreTakenExactly)
{
    // The last entry is a double widened to extended. It differs from 96.08_ext, and the ratio
    // must keep the value it was given rather than the decimal it came from. The powers of two
    // call for a large denominator and a large numerator.
    for (const calc::ext v : std::initializer_list<calc::ext>{0.1_ext, -0.1_ext, 78.29_ext, 0x1p-100_ext, 0x1p100_ext, 3.0_ext, -0.0_ext,
                                                              calc::ext(96.08)}) {
        const Rational r = Rational::ofBinary(v);
        EXPECT_EQ(r.value(), v);
        // Two independent routes to the same text: through the ratio, and straight from the binary
        // value. Both round once with halves away from zero, so they must match.
        EXPECT_EQ(calc::roundedText(r, 18), calc::fixedText(v, 18)) << calc::roundedToDouble(v);
    }
    EXPECT_EQ(Rational::ofBinary(53.125_ext), Rational(425, 8));
    EXPECT_THROW(Rational::ofBinary(extvalue::kQuietNan), calc::FloatError);
    EXPECT_THROW(Rational::ofBinary(extvalue::kInfinity), calc::FloatError);
    // 2^-200 would need a denominator of 2^200, which a 128-bit integer cannot hold; it is
    // refused, not rounded to zero.
    EXPECT_THROW(Rational::ofBinary(0x1p-200_ext), calc::FloatError);
}

TEST(Rational, ArithmeticAndOrderAreExact)
{
    EXPECT_EQ(Rational(1, 3) + Rational(1, 6), Rational(1, 2));
    EXPECT_EQ(Rational(1, 3) - Rational(1, 2), Rational(-1, 6));
    EXPECT_EQ(Rational(6, 4) * Rational(-2, 3), Rational(-1));
    EXPECT_EQ(Rational(3, 4) / Rational(-3, 8), Rational(-2));
    // The position of the minus must not matter for equality, nor must common factors.
    EXPECT_EQ(Rational(2, -4), Rational(-1, 2));
    // Neighbours far below the resolution of extended.
    const Int big = static_cast<Int>(1) << 100;
    // These are 1 - 1/(big + 1) and 1 - 1/(big + 2), about 2^-200 apart, and both would round to 1
    // in extended. Their cross products are near 2^200, so an order found by multiplying in 128
    // bits would overflow.
    EXPECT_LT(Rational(big, big + 1), Rational(big + 1, big + 2));
    // The same pair below zero, where the order turns round.
    EXPECT_GT(Rational(-big, big + 1), Rational(-(big + 1), big + 2));
    EXPECT_LT(Rational(-1, 3), Rational(1, 1000000));
    EXPECT_THROW(Rational(1, 0), calc::FloatError);
    EXPECT_THROW(Rational(0, 0), calc::FloatError);
    EXPECT_THROW(Rational(1) / Rational(0), calc::FloatError);
    // The product needs a denominator of 2^200. Overflow must be reported, as a wrapped result
    // would look like an ordinary number.
    EXPECT_THROW(Rational(1, big) * Rational(1, big), calc::FloatError);
    // The multiplication comes first and already exceeds the range, with a numerator of 2^200.
    EXPECT_THROW(Rational(big) + Rational(big) * Rational(big), calc::FloatError);
}

} // namespace
