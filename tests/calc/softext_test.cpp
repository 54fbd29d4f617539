// The software extended type against the x87 itself, bit for bit: operands
// drawn over the whole range, subnormals, near-cancelling pairs and the
// special values. VELTRANE_SOFTEXT_OPS sets how many operations each case
// runs (default 250,000) and VELTRANE_SOFTEXT_SEED the draw.

#include "calc/softext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>

namespace {

using calc::SoftExt;

// Every case draws operands as SoftExt values, works out a result once in software and once in
// long double, and compares the two bit for bit. Draw supplies the operands from a seeded
// generator, hard() and soft() carry a value between the two types without rounding, and same()
// judges the result. Loops give up after ten failures, so a broken operation reports a few cases
// and not thousands. A long double with any other significand width would be no reference, so the
// build stops here.
static_assert(std::numeric_limits<long double>::digits == 64, "the reference is the x87's format");

// Unset and empty both give the fallback. Otherwise strtol reads leading decimal digits and stops
// at the first other character, so 1e6 counts as 1.
long envCount(const char* name, long fallback)
{
    const char* s = std::getenv(name);
    return s != nullptr && *s != '\0' ? std::strtol(s, nullptr, 10) : fallback;
}

const long kOps = envCount("VELTRANE_SOFTEXT_OPS", 250000);
const unsigned long kSeed = static_cast<unsigned long>(envCount("VELTRANE_SOFTEXT_SEED", 20270103));

// The x87 layout is the 64-bit significand in bytes 0 to 7 and sign with exponent in bytes 8 and
// 9. A long double is larger than those ten bytes in memory, so the rest is zeroed first.
long double hard(SoftExt v)
{
    unsigned char raw[sizeof(long double)] = {};
    const std::uint64_t m = v.significand();
    const std::uint16_t se = v.signExponent();
    std::memcpy(raw, &m, 8);
    std::memcpy(raw + 8, &se, 2);
    long double r;
    std::memcpy(&r, raw, sizeof r);
    return r;
}

// Reads just the ten bytes that carry the value. Padding bytes of a long double may hold anything
// and must not reach a comparison.
SoftExt soft(long double v)
{
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &v, sizeof v);
    std::uint64_t m;
    std::uint16_t se;
    std::memcpy(&m, raw, 8);
    std::memcpy(&se, raw + 8, 2);
    return SoftExt::fromBits(m, se);
}

// The bits come first because two neighbouring values can look alike in decimal. The longest text
// is 4 + 1 + 16 digits and colon, 2 for the space and bracket, 28 for the number and 1 to close,
// 52 in all, so 64 is enough.
std::string show(SoftExt v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04x:%016llx (%.20Lg)", v.signExponent(),
                  static_cast<unsigned long long>(v.significand()), hard(v));
    return buf;
}

// Compares encodings, not values: == would take +0 and -0 as equal and would call a NaN different
// from itself, while the tests need the sign of zero and the NaN payload to match too.
bool same(SoftExt a, SoftExt b)
{
    return a.significand() == b.significand() && a.signExponent() == b.signExponent();
}

// Operands of every kind, each kind about equally often.
class Draw {
public:
    // All draws come from one generator in call order, so a seed gives the same operands again
    // only while the sequence of calls stays as it is. An extra draw anywhere shifts all later
    // ones.
    explicit Draw(unsigned long seed) : rng_(seed) {}

    std::uint64_t bits() { return rng_(); }
    // Gives 0 to n - 1; n must be positive.
    int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    // Draws 6 and 7 both land in the default, so moderate() gets two eighths and the other kinds
    // one eighth each.
    SoftExt any()
    {
        switch (below(8)) {
        case 0: return wholeRange();
        case 1: return subnormal();
        case 2: return special();
        case 3: return nearBoundary();
        case 4: return everyday();
        case 5: return shortSignificand();
        default: return moderate();
        }
    }
    SoftExt wholeRange()
    {
        // A normal number needs the top significand bit set. Exponents run from 1 to 0x7ffe, which
        // leaves out 0 for subnormals and 0x7fff for infinities and NaNs.
        return SoftExt::fromBits(bits() | (std::uint64_t{1} << 63), static_cast<std::uint16_t>(sign() | (1 + below(0x7ffe))));
    }
    SoftExt subnormal()
    {
        // Exponent field 0 goes with a clear top bit, which the shift by at least 1 ensures. The
        // shift of up to 63 spreads the leading bit over all positions, and zero can come out as
        // well.
        return SoftExt::fromBits(bits() >> (1 + below(63)), sign());
    }
    // Exponents close to where results overflow or become subnormal.
    SoftExt nearBoundary()
    {
        const int e = below(2) == 0 ? 1 + below(80) : 0x7ffe - below(80);
        return SoftExt::fromBits(bits() | (std::uint64_t{1} << 63), static_cast<std::uint16_t>(sign() | e));
    }
    SoftExt moderate()
    {
        // Magnitudes from 2^-70 to just under 2^70, so that two such operands often overlap within
        // 64 bits and a sum has to align and round.
        return SoftExt::fromBits(bits() | (std::uint64_t{1} << 63), static_cast<std::uint16_t>(sign() | (16383 - 70 + below(140))));
    }
    // Few significant bits: exact sums and products, ties when rounding.
    SoftExt shortSignificand()
    {
        // With keep = 1 only the top bit is left, a power of two; with keep = 64 nothing is
        // cleared.
        const int keep = 1 + below(64);
        std::uint64_t m = bits() | (std::uint64_t{1} << 63);
        if (keep < 64)
            m &= ~((std::uint64_t{1} << (64 - keep)) - 1);
        return SoftExt::fromBits(m, static_cast<std::uint16_t>(sign() | (16383 - 40 + below(80))));
    }
    // What the drive calculator meets: whole numbers, tenths, their quotients.
    SoftExt everyday()
    {
        // From -100000 to 99999. The divisors below are 10 or 1 to 1000, so none is zero.
        const long long n = static_cast<long long>(bits() % 200000) - 100000;
        switch (below(3)) {
        case 0: return SoftExt(n);
        case 1: return SoftExt(n) / SoftExt(10);
        default: return SoftExt(n) / SoftExt(1 + static_cast<long long>(bits() % 1000));
        }
    }
    SoftExt special()
    {
        const std::uint16_t s = sign();
        switch (below(9)) {
        case 0: return SoftExt::fromBits(0, s);
        case 1: return SoftExt::fromBits(std::uint64_t{1} << 63, static_cast<std::uint16_t>(s | 0x7fff));
        case 2: // quiet NaN, any payload
            // Bits 63 and 62 both set make the NaN quiet; bit 62 clear, as in the next case, makes
            // it signalling.
            return SoftExt::fromBits(bits() | (std::uint64_t{3} << 62), static_cast<std::uint16_t>(s | 0x7fff));
        case 3: { // signalling NaN, nonzero payload
            // A zero payload would encode infinity, so it is replaced by 1.
            std::uint64_t p = bits() & ((std::uint64_t{1} << 62) - 1);
            return SoftExt::fromBits((std::uint64_t{1} << 63) | (p == 0 ? 1 : p), static_cast<std::uint16_t>(s | 0x7fff));
        }
        case 4: return SoftExt::fromBits(~std::uint64_t{0}, static_cast<std::uint16_t>(s | 0x7ffe)); // largest
        case 5: return SoftExt::fromBits(std::uint64_t{1} << 63, static_cast<std::uint16_t>(s | 1));  // least normal
        case 6: return SoftExt::fromBits(1, s);                                                        // least subnormal
        case 7: return SoftExt::fromBits((std::uint64_t{1} << 63) - 1, s);                             // largest subnormal
        default: return SoftExt(below(2) == 0 ? 1 : -1);
        }
    }
    // b close to a, so that a - b (or a + -b) cancels most of the bits.
    SoftExt near(SoftExt a)
    {
        if (!a.isFinite())
            return a;
        // A step of 0 to 4 units in the last place; 0 makes b equal to a, for full cancellation.
        const std::uint64_t delta = bits() % 5;
        std::uint64_t m = a.significand();
        // Both directions may wrap around. For a normal a that leaves bit 63 clear, as when 2^64 -
        // 1 plus 1 becomes 0, and the check below returns a itself.
        const std::uint64_t moved = below(2) == 0 ? m + delta : m - delta;
        std::uint16_t se = a.signExponent();
        if ((se & 0x7fff) != 0 && (moved >> 63) == 0)
            return a; // stepped out of the binade: keep it simple
        m = moved;
        // Exponent 1 is left alone, since 0 would need the subnormal encoding.
        if (below(4) == 0 && (se & 0x7fff) > 1)
            se = static_cast<std::uint16_t>(se - 1); // one binade lower: the other side of a power of two
        // Puts the top bit back in line with the exponent. A subnormal that wrapped below zero,
        // say 1 - 2, has it cleared and becomes the largest subnormal.
        SoftExt b = SoftExt::fromBits((se & 0x7fff) == 0 ? m & ~(std::uint64_t{1} << 63) : m | (std::uint64_t{1} << 63), se);
        // Negating half of them makes addition cancel as often as subtraction.
        return below(2) == 0 ? b : -b;
    }

private:
    std::uint16_t sign() { return below(2) == 0 ? 0 : 0x8000; }
    std::mt19937_64 rng_;
};

// Takes the same operation twice, as a lambda on SoftExt and one on long double, and runs both on
// the same operands. With cancelling set, the second operand is made from the first by near().
template <class Soft, class Hard>
void checkBinary(const char* name, Soft softOp, Hard hardOp, bool cancelling)
{
    // Name and flag go into the seed so that each operation sees its own operands. std::hash may
    // differ between standard libraries, so a failure repeats for the same seed only with the same
    // library.
    Draw draw(kSeed + std::hash<std::string>{}(name) + (cancelling ? 1 : 0));
    long failures = 0;
    for (long i = 0; i < kOps && failures < 10; ++i) {
        const SoftExt a = draw.any();
        const SoftExt b = cancelling ? draw.near(a) : draw.any();
        const SoftExt got = softOp(a, b);
        const SoftExt want = soft(hardOp(hard(a), hard(b)));
        if (!same(got, want)) {
            ++failures;
            ADD_FAILURE() << name << " " << show(a) << ", " << show(b) << ": got " << show(got) << ", the x87 gives "
                          << show(want);
        }
    }
}

TEST(SoftExtArithmetic, MatchesTheX87BitForBit)
{
    // Near operands matter for products and quotients too: a / b then lies close to 1 or -1, or to
    // 2 or -2 after a binade step.
    for (bool cancelling : {false, true}) {
        checkBinary("+", [](SoftExt a, SoftExt b) { return a + b; },
                    [](long double a, long double b) { return a + b; }, cancelling);
        checkBinary("-", [](SoftExt a, SoftExt b) { return a - b; },
                    [](long double a, long double b) { return a - b; }, cancelling);
        checkBinary("*", [](SoftExt a, SoftExt b) { return a * b; },
                    [](long double a, long double b) { return a * b; }, cancelling);
        checkBinary("/", [](SoftExt a, SoftExt b) { return a / b; },
                    [](long double a, long double b) { return a / b; }, cancelling);
    }
}

TEST(SoftExtArithmetic, ComparesAsTheX87)
{
    Draw draw(kSeed + 7);
    long failures = 0;
    for (long i = 0; i < kOps && failures < 10; ++i) {
        const SoftExt a = draw.any();
        // A third of the second operands lie near a, and an eighth of the others are a itself,
        // which includes a NaN against itself.
        const SoftExt b = draw.below(3) == 0 ? draw.near(a) : draw.below(8) == 0 ? a : draw.any();
        const long double x = hard(a), y = hard(b);
        // All six operators are checked, because with a NaN none follows from another: != is true
        // and the other five are false.
        const bool ok = (a == b) == (x == y) && (a != b) == (x != y) && (a < b) == (x < y) && (a <= b) == (x <= y) &&
                        (a > b) == (x > y) && (a >= b) == (x >= y);
        if (!ok) {
            ++failures;
            ADD_FAILURE() << show(a) << " against " << show(b);
        }
    }
}

TEST(SoftExtConversions, ToAndFromDoubleMatchTheHardware)
{
    Draw draw(kSeed + 11);
    long failures = 0;
    for (long i = 0; i < kOps && failures < 10; ++i) {
        // Extended to double: the whole range, and values near double's own
        // limits and halfway points.
        SoftExt a = draw.any();
        if (draw.below(3) == 0) {
            // The low range runs from 2^-1082, below the least subnormal double 2^-1074, up to
            // 2^-1013, just above the least normal one. The high range runs from 2^1020 to 2^1025,
            // and 2^1024 already overflows.
            const int e = draw.below(2) == 0 ? 16383 - 1022 - 60 + draw.below(70) : 16383 + 1023 - 3 + draw.below(6);
            a = SoftExt::fromBits(draw.bits() | (std::uint64_t{1} << 63), static_cast<std::uint16_t>(e));
        }
        // A normal double keeps 53 of the 64 bits, so 11 are dropped and 0x400 is exactly half.
        // The draw gives 0x3ff, 0x400 or 0x401: round down, tie, round up.
        if (draw.below(4) == 0) // exactly halfway between two doubles, or just beside
            a = SoftExt::fromBits((a.significand() & ~std::uint64_t{0x7ff}) | (0x400 + draw.below(3) - 1), a.signExponent());
        const double got = a.toDouble(), want = static_cast<double>(hard(a));
        // Compared as bytes, so the sign of a zero and the payload of a NaN count.
        if (std::memcmp(&got, &want, sizeof got) != 0) {
            ++failures;
            ADD_FAILURE() << "to double " << show(a) << ": got " << got << ", want " << want;
        }
        // Double to extended: exact, specials and subnormal doubles included.
        std::uint64_t dbits = draw.bits();
        if (draw.below(4) == 0)
            dbits &= 0x800fffffffffffffull; // subnormal or zero
        if (draw.below(8) == 0)
            dbits |= 0x7ff0000000000000ull; // infinity or NaN
        double d;
        std::memcpy(&d, &dbits, sizeof d);
        const SoftExt fromD(d);
        const SoftExt wantD = soft(static_cast<long double>(d));
        if (!same(fromD, wantD)) {
            ++failures;
            ADD_FAILURE() << "from double " << std::hex << dbits << ": got " << show(fromD) << ", want " << show(wantD);
        }
    }
}

TEST(SoftExtConversions, IntegersRoundingAndScalingMatchTheHardware)
{
    Draw draw(kSeed + 13);
    long failures = 0;
    auto fail = [&failures](const std::string& what) {
        ++failures;
        ADD_FAILURE() << what;
    };
    for (long i = 0; i < kOps && failures < 10; ++i) {
        // The random shift varies the length of the number from 64 bits down to 1.
        const auto n = static_cast<long long>(draw.bits() >> draw.below(64));
        const long long signedN = draw.below(2) == 0 ? n : -n;
        if (!same(SoftExt(signedN), soft(static_cast<long double>(signedN))))
            fail("from int64 " + std::to_string(signedN));
        const auto u = static_cast<unsigned long long>(draw.bits() >> draw.below(64));
        if (!same(SoftExt(u), soft(static_cast<long double>(u))))
            fail("from uint64 " + std::to_string(u));
        // Up to 128 bits do not fit a 64-bit significand, so this conversion has to round, while
        // the 64-bit ones above are exact.
        const __int128 wide = static_cast<__int128>((static_cast<unsigned __int128>(draw.bits()) << 64 | draw.bits()) >> draw.below(128));
        const __int128 signedWide = draw.below(2) == 0 ? wide : -wide;
        if (!same(SoftExt::fromInt128(signedWide), soft(static_cast<long double>(signedWide))))
            fail("from int128 " + show(soft(static_cast<long double>(signedWide))));

        const SoftExt a = draw.any();
        // The hardware side follows the current rounding mode, by default to nearest with ties to
        // even, so 2.5 gives 2.
        if (!same(a.nearbyInt(), soft(std::nearbyint(hard(a)))))
            fail("nearbyint " + show(a) + ": got " + show(a.nearbyInt()));
        // 2^63 is about 9.223e18. Beyond it the C++ conversion to int64 is undefined and the
        // hardware side would be no reference.
        if (a.isFinite() && a.abs() < SoftExt(9.2e18)) {
            if (a.toInt64() != static_cast<std::int64_t>(hard(a)))
                fail("to int64 " + show(a));
            // Negative values are left out because converting -1 or less to an unsigned type is
            // undefined.
            if (!a.signBit() && a.toUint64() != static_cast<std::uint64_t>(hard(a)))
                fail("to uint64 " + show(a));
        }
        // A quarter of the shifts reach from -20000 to 19999, far enough to overflow or to
        // underflow to zero; the others stay within 100 places.
        const int by = draw.below(4) == 0 ? draw.below(40000) - 20000 : draw.below(200) - 100;
        if (!same(a.scaled(by), soft(std::ldexp(hard(a), by))))
            fail("ldexp " + show(a) + " by " + std::to_string(by) + ": got " + show(a.scaled(by)));
    }
}

// Eighteen digits after the point: the scaled value may lie anywhere in
// [1e18, 1e19), above 2^63 too.
TEST(SoftExtText, EighteenDigitsAboveTwoToTheSixtyThree)
{
    char got[calc::kSoftTextMax], want[calc::kSoftTextMax];
    for (const long double v : {0x8.5d62d431916ae2bp+163L, 9.5e18L, 9.3L, -9.999999999999999999e-4000L, 0x1p63L,
                                 9.2233720368547758e3000L, 1e19L, 9.9999999999999999995L}) {
        // 9.3 with 18 digits after the point is the 19-digit whole number 9.3e18, too large for a
        // signed 64-bit integer but not for an unsigned one. The writer returns a length, which
        // bounds the string.
        const std::size_t n = calc::writeScientific(got, soft(v), 18);
        std::snprintf(want, sizeof want, "%.18Le", v);
        EXPECT_EQ(std::string(got, n), want);
    }
}

// The text conversions are slower (exact decimal arithmetic over the whole
// range): a tenth of the count.
TEST(SoftExtText, ScientificAndFixedMatchPrintf)
{
    Draw draw(kSeed + 17);
    long failures = 0;
    // The largest values have 4933 digits before the point in fixed text, so both buffers need the
    // full size.
    char got[calc::kSoftTextMax], want[calc::kSoftTextMax];
    for (long i = 0; i < kOps / 10 && failures < 10; ++i) {
        SoftExt a = draw.any();
        // Divisors 8, 16, 32 and 64 give quotients that end in a decimal 5: 1/8 is 0.125, a tie
        // when two decimals are asked for.
        if (draw.below(4) == 0) // ties at the last digit asked for
            a = SoftExt(static_cast<long long>(draw.bits() % 2000000) - 1000000) / SoftExt(8 << draw.below(4));
        const int digits = draw.below(3) == 0 ? draw.below(19) : 17;
        std::size_t n = calc::writeScientific(got, a, digits);
        std::snprintf(want, sizeof want, "%.*Le", digits, hard(a));
        if (std::string(got, n) != want) {
            ++failures;
            ADD_FAILURE() << "%." << digits << "Le of " << show(a) << ": got " << std::string(got, n) << ", printf gives "
                          << want;
        }
        // Fixed text, kept to the magnitudes tables show unless drawn whole.
        if (!a.isFinite() || draw.below(16) == 0 || a.abs() < SoftExt(1e30)) {
            const int decimals = draw.below(12);
            n = calc::writeFixed(got, a, decimals);
            std::snprintf(want, sizeof want, "%.*Lf", decimals, hard(a));
            if (std::string(got, n) != want) {
                ++failures;
                ADD_FAILURE() << "%." << decimals << "Lf of " << show(a) << ": got " << std::string(got, n)
                              << ", printf gives " << want;
            }
        }
    }
}

TEST(SoftExtConstants, PiAndTheLimitsAreTheHardwaresValues)
{
    EXPECT_TRUE(same(SoftExt::fromBits(0xc90fdaa22168c235, 0x4000), soft(std::numbers::pi_v<long double>)));
    // Two whole numbers that are held exactly, divided with one rounding, give the extended value
    // nearest to 1.609344, which is what the literal gives.
    EXPECT_TRUE(same(SoftExt(1609344) / SoftExt(1000000), soft(1.609344L)));
    EXPECT_TRUE(same(SoftExt(1) / SoftExt(10), soft(0.1L)));
    EXPECT_TRUE(same(SoftExt(619) / SoftExt(10.0), soft(619 / 10.0L)));
    EXPECT_TRUE(same(SoftExt::fromBits(~std::uint64_t{0}, 0x7ffe), soft(std::numeric_limits<long double>::max())));
    EXPECT_TRUE(same(SoftExt(2.0) * SoftExt::fromBits(~std::uint64_t{0}, 0x7ffe),
                     soft(std::numeric_limits<long double>::infinity())));
    // The x87 answers an invalid operation with its default NaN, whose sign bit is set, hence the
    // minus.
    EXPECT_TRUE(same(SoftExt(0) / SoftExt(0), soft(-std::numeric_limits<long double>::quiet_NaN())));
}

} // namespace
