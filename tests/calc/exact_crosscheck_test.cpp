// The library against an exact model of the same arithmetic, on many inputs.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "calc/drive.h"
#include "calc/drivemath.h"
#include "drive_case.h"
#include "exact_arith.h"
#include "calc/numfmt.h"
#include "calc/inputs.h"
#include "recording_sink.h"
#include "reference_drive.h"
#include "ext_literal.h"

namespace {

using exact::DriveCase;

// The text, quantity and near-miss tests each run all 20000 cases; the test of the handed-back
// values takes a quarter of that, 5000.
constexpr int kSampleSize = 20000;
// Only the printing stops after ten mismatches. The counters keep running, so the closing
// EXPECT_EQ in each test still shows the full extent of a failure.
constexpr int kMaxReported = 10;

// Uniform over every input's range, from a fixed seed so that a failure
// can be repeated.
std::vector<DriveCase> sample(int n)
{
    // The engine is built anew on each call, so every test starts from the same state and no
    // test's draws shift those of another.
    std::mt19937_64 rng(20240611);
    std::vector<DriveCase> cases;
    for (int i = 0; i < n; ++i)
        cases.push_back(randomDriveCase(rng));
    return cases;
}

// The sink is local, so the texts returned come from this one recalculation and nothing carries
// over between cases.
std::vector<std::string> libraryTexts(const DriveCase& c, const char* sep)
{
    RecordingSink sink;
    calc::recalculate(toInputs(c), sink, sep);
    return sink.texts();
}

// The default options give the model that the library is judged by; SampleTellsNearMissesApart
// passes others to get a deliberately different model.
std::vector<std::string> referenceTexts(const DriveCase& c, const char* sep, exact::ModelOptions options = {})
{
    // The result is copied into a vector of strings so that it compares directly with what
    // libraryTexts returns, lengths included.
    const auto t = exact::referenceTexts(c, sep, options);
    return {t.begin(), t.end()};
}

TEST(ExactReference, PiRoundedFromFortyDigitsIsTheExtendedPi)
{
    // A 64-bit significand carries a little over 19 decimal digits, so forty decimals settle the
    // rounding. The second check pins the bits by a hexadecimal literal, so an error shared by the
    // model and calc::kExtPi would not pass.
    const exact::Dyadic pi = exact::decimalRounded("3.1415926535897932384626433832795028841971", exact::kExtendedBits);
    EXPECT_EQ(exact::toLongDouble(pi), calc::kExtPi);
    EXPECT_EQ(exact::toLongDouble(pi), 0xc.90fdaa22168c235p-2_ext);
}

// The model itself must reproduce the known example before it judges anything.
TEST(ExactReference, ReproducesTheWorkedExample)
{
    // The first ten texts are tooth counts, with 47 before 24 although the case holds them the
    // other way round. The rest can be redone by hand: rear travel is 61.0 * 24 / 47 = 31.149 and
    // front travel 60.0 * (19 * 21) / (35 * 22) = 31.091. Their ratio is 0.998137, and 100 * (1 -
    // 0.998137) prints as 0.19%. The required tyre is 0.95 * 31.149 / 0.518182 = 57.11.
    const DriveCase worked{35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 610, 600, 40000, 5};
    const std::vector<std::string> expected = {
        "35T", "19T", "22T", "21T", "47T", "24T", "18T", "16T", "44T", "48T",
        "This results in 0.19% more rear drive", "0.998137108792847", "1 mm", "For 5% more reardrive",
        "Required Front Tire Size 57.11mm", "96.0780459660328", "78.2858152315823"};
    EXPECT_EQ(referenceTexts(worked, "."), expected);
}

TEST(ExactReference, LibraryMatchesOnARandomSampleOfInputs)
{
    int mismatches = 0;
    int index = 0;
    for (const DriveCase& c : sample(kSampleSize)) {
        // Every fourth case uses a comma, so both separators meet a wide spread of values within
        // one sample.
        const char* sep = (index++ % 4 == 0) ? "," : ".";
        const auto got = libraryTexts(c, sep);
        const auto want = referenceTexts(c, sep);
        // The comparison comes first in the condition, so only differing cases raise the counter,
        // and a case counts once however many of its texts differ.
        if (got != want && ++mismatches <= kMaxReported) {
            // The index doubles as the calc::Result, so both lists must be in the order of that
            // enum. The size test precedes the access, so a list that ends early is reported as
            // <unset> rather than read past its end.
            for (std::size_t i = 0; i < want.size(); ++i)
                if (i >= got.size() || got[i] != want[i])
                    ADD_FAILURE() << describe(c) << " sep '" << sep << "': "
                                  << calc::resultName(static_cast<calc::Result>(i)) << " is \""
                                  << (i < got.size() ? got[i] : "<unset>") << "\", exact \"" << want[i] << "\"";
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << kSampleSize << " cases";
}

// Every intermediate quantity, bit for bit: a wrong rounding shows here even
// where it would rarely reach the fifteen digits of a text.
TEST(ExactReference, EveryQuantityIsBitExactOnTheSample)
{
    namespace m = calc::math;
    int mismatches = 0;
    for (const DriveCase& c : sample(kSampleSize)) {
        const calc::DriveInputs in = toInputs(c);
        // The table below holds references into q, so q has to live as long as the loop over that
        // table.
        const exact::DriveQuantities q = exact::referenceQuantities(c);
        // The steps feed each other: travels needs the belt ratios, and the required front tyre
        // needs the rear travel and the front belt ratio. An early rounding error therefore tends
        // to show up in several rows, and the first one listed is the place to look.
        const m::BeltRatios belts = m::beltRatios(in);
        const m::Travels travels = m::travels(in, belts);
        const double fraction = m::wantedFraction(c.wanted);
        // The got member is a calc::ext for every row. The wanted fraction is a double, and
        // widening it keeps its value, so one comparison serves both widths.
        const struct {
            const char* name;
            calc::ext got;
            const exact::Dyadic& want;
        } pairs[] = {
            {"rear belt ratio", belts.rear, q.rearBeltRatio},
            {"crossover ratio", belts.crossover, q.crossoverRatio},
            {"front belt ratio", belts.front, q.frontBeltRatio},
            {"rear travel", travels.rear, q.rearTravel},
            {"front travel", travels.front, q.frontTravel},
            {"drive ratio", travels.ratio, q.driveRatio},
            {"drive percentage", m::drivePercentage(travels.ratio), q.drivePercentage},
            {"tyre split", m::tyreSplit(in), q.tyreSplit},
            {"wanted fraction", fraction, q.wantedFraction},
            {"wanted percentage", m::wantedPercentage(c.wanted, fraction), q.wantedPercentage},
            {"required front tyre", m::requiredFrontTyre(fraction, travels.rear, belts.front), q.requiredFrontTyre},
            {"speed 1", m::topSpeed(in, c.klokgear1, c.bakgear1), q.speed1},
            {"speed 2", m::topSpeed(in, c.klokgear2, c.bakgear2), q.speed2},
        };
        for (const auto& p : pairs) {
            // No tolerance is used: toLongDouble takes only values that fit 64 bits, so a
            // difference in the last bit counts. The counter counts quantities here, up to
            // thirteen for a case, and the hexadecimal output shows bits that a decimal print
            // could hide.
            const calc::ext want = exact::toLongDouble(p.want);
            if (p.got != want && ++mismatches <= kMaxReported)
                ADD_FAILURE() << describe(c) << ": " << p.name << " is " << std::hexfloat << p.got << ", exact "
                              << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The values the recalculation hands back are the quantities behind its
// texts: the binary ones bit for bit as the model forms them (signed: more
// rear drive positive), the exact ones the ratios of the inputs worked out
// here from the drive's geometry, and the texts the same as without values.
TEST(ExactReference, ValuesHandedBackAreTheQuantitiesBehindTheTexts)
{
    using calc::Rational;
    using calc::Result;
    int mismatches = 0;
    for (const DriveCase& c : sample(kSampleSize / 4)) {
        const exact::DriveQuantities q = exact::referenceQuantities(c);
        RecordingSink sink;
        calc::ResultValues values;
        calc::recalculate(toInputs(c), sink, ".", values);
        // libraryTexts uses the call without values, so this compares the two forms of
        // recalculate. It is an ASSERT because the values below mean little once the texts
        // disagree.
        ASSERT_EQ(sink.texts(), libraryTexts(c, ".")) << describe(c);

        using I = Rational::Int;
        // Tyre tenths times the belt ratios: rear over front travel.
        const Rational rearTravel = Rational(I{c.rearTenths} * c.mid_pulley_rear, I{10} * c.pulley_rear);
        const Rational frontBelt = Rational(I{c.innercrossover} * c.side_pulley_rear, I{c.frontpulley} * c.outercrossover);
        // This stays an unreduced question of integers, with no rounding at any step: the worked
        // example gives exactly 2679/2684, and 100 * (1 - ratio) is then 125/671, about 0.186.
        const Rational ratio = Rational(c.frontTenths, 10) * frontBelt / rearTravel;
        // The model's two percentages are used as magnitudes and get their sign in the table. A
        // drive ratio of 1 or more means that the front travels at least as far, so the percentage
        // is negated; at exactly 1 it is zero, and the negated zero still compares equal.
        const calc::ext percentage = exact::toLongDouble(q.drivePercentage);
        const calc::ext wanted = exact::toLongDouble(q.wantedPercentage);
        // Each row pairs the rounded value with the exact one. A speed contains pi, so no ratio of
        // the inputs equals it; for the speeds the exact side is the binary value itself, written
        // as a rational.
        const struct {
            Result result;
            calc::ext binary;
            Rational exact;
        } expected[] = {
            {Result::frontpulley_screen, c.frontpulley, c.frontpulley},
            {Result::bakgear2screen, c.bakgear2, c.bakgear2},
            {Result::drive, exact::toLongDouble(q.driveRatio) >= 1 ? -percentage : percentage,
             Rational(100) * (Rational(1) - ratio)},
            {Result::finalratio, exact::toLongDouble(q.driveRatio), ratio},
            {Result::split, exact::toLongDouble(q.tyreSplit), Rational(c.rearTenths - c.frontTenths, 10)},
            {Result::Label6, c.wanted < 0 ? -wanted : wanted, c.wanted},
            {Result::needtire_front, exact::toLongDouble(q.requiredFrontTyre),
             Rational(100 - c.wanted, 100) * rearTravel / frontBelt},
            {Result::speed1, exact::toLongDouble(q.speed1), Rational::ofBinary(exact::toLongDouble(q.speed1))},
            {Result::speed2, exact::toLongDouble(q.speed2), Rational::ofBinary(exact::toLongDouble(q.speed2))},
        };
        for (const auto& e : expected) {
            const auto& got = values[e.result];
            // The presence test has to come first: an unset value then counts as a mismatch
            // instead of being dereferenced.
            const bool same = got && got->binary == e.binary && got->exact == e.exact;
            if (!same && ++mismatches <= kMaxReported) {
                if (got)
                    ADD_FAILURE() << describe(c) << ": " << calc::resultName(e.result) << " is " << std::hexfloat
                                  << got->binary << ", exact " << e.binary;
                else
                    ADD_FAILURE() << describe(c) << ": " << calc::resultName(e.result) << " is unset";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The sample must be able to tell the exact roundings from plausible
// near-misses; otherwise agreeing with the model would prove little.
TEST(ExactReference, SampleTellsNearMissesApart)
{
    // Each row switches off one of the two options and leaves the other on, so a difference can be
    // put down to that single rounding.
    const struct {
        const char* what;
        exact::ModelOptions options;
    } nearMisses[] = {
        {"double quantities kept in extended", {false, true}},
        {"digits rounded to 15 in one step", {true, false}},
    };
    const std::vector<DriveCase> cases = sample(kSampleSize);
    for (const auto& m : nearMisses) {
        // One differing text in the whole sample is enough. If a change to the sample brings this
        // to zero, LibraryMatchesOnARandomSampleOfInputs can no longer notice that rounding.
        int differing = 0;
        for (const DriveCase& c : cases)
            if (libraryTexts(c, ".") != referenceTexts(c, ".", m.options))
                ++differing;
        EXPECT_GT(differing, 0) << m.what;
    }
}

// Gives a positive value from 2^e up to, but not including, 2^(e+1), with e drawn evenly from
// minExp to maxExp, both included. Small and large magnitudes are thus equally likely.
calc::ext randomExtended(std::mt19937_64& rng, int minExp, int maxExp)
{
    // Setting the top bit fills all 64 bits of the significand. Read as an integer it lies from
    // 2^63 to 2^64 - 1, which is why the scaling subtracts 63: with e = 0 the result lies in [1,
    // 2).
    const std::uint64_t significand = rng() | (1ull << 63);
    const int e = std::uniform_int_distribution<int>(minExp, maxExp)(rng);
    return calc::scaled(calc::ext(significand), e - 63);
}

TEST(ExactReference, GeneralTextMatchesOnRandomValues)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // The range runs from 2^-70, about 8.5e-22, to just under 2^71, about 2.4e21.
        calc::ext v = randomExtended(rng, -70, 70);
        if (rng() & 1)
            v = -v;
        ASSERT_EQ(calc::generalText(v, "."), exact::generalText(exact::fromLongDouble(v), "."))
            << std::hexfloat << v;
    }
}

// Values whose 16th to 18th digits sit at the rounding edges: 499 and 500
// followed by a random tail, and runs of nines that carry.
TEST(ExactReference, GeneralTextMatchesAtDigitBoundaries)
{
    std::mt19937_64 rng(11);
    // These begin at the 16th digit. With 4999 the step to 18 digits can carry 499 to 500, and the
    // step to 15 digits may then go up where a single step would go down.
    const char* middles[] = {"499", "500", "4999", "5000", "999", "4995"};
    for (int i = 0; i < 6000; ++i) {
        // The first digit is never 0, so the digits counted from here are all significant.
        std::string digits = std::to_string(1 + rng() % 9);
        const int lead = static_cast<int>(rng() % 15); // random digits before the edge, then nines
        // Brings the text to 15 digits. With first digit 3, lead 2 and random digits 7 and 1 it is
        // 371999999999999, and rounding up carries through twelve nines to 372000000000000. A lead
        // of 14 leaves no nines.
        for (int k = 1; k < 15; ++k)
            digits += k <= lead ? static_cast<char>('0' + rng() % 10) : '9';
        digits += middles[i % 6];
        for (int k = 0; k < 3; ++k)
            digits += static_cast<char>('0' + rng() % 10);
        // Place the decimal point so the value spans both notations.
        const int point = static_cast<int>(rng() % 40) - 10;
        // With 21 digits, a point of -2 puts two zeros after "0.", a point of 3 splits the digits
        // after the third, and a point of 25 appends four zeros and writes no point.
        std::string literal;
        if (point <= 0)
            literal = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        else if (point < static_cast<int>(digits.size()))
            literal = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
        else
            literal = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
        // The literal is rounded to 64 bits before either side formats it, so both get the same
        // value and only the formatting is compared.
        const exact::Dyadic d = exact::decimalRounded(literal, exact::kExtendedBits);
        const calc::ext v = exact::toLongDouble(d);
        ASSERT_EQ(calc::generalText(v, ","), exact::generalText(d, ",")) << literal;
    }
}

TEST(ExactReference, FixedTwoTextMatchesOnRandomValuesAndTies)
{
    std::mt19937_64 rng(13);
    for (int i = 0; i < 20000; ++i) {
        calc::ext v = randomExtended(rng, -12, 70);
        // Odd rounds keep the random value. Among the even ones i % 6 is 0, 2 or 4, which shares
        // them out between exact ties, values just below and values just above.
        if (i % 2 == 0) {
            // An exact tie (an odd number of eighths) or one of its neighbours.
            const auto eighths = calc::ext((rng() >> 4) | 1u);
            // The odd number has at most 60 bits and 8 is a power of two, so the division is
            // exact. The fraction is .125, .375, .625 or .875, halfway between two texts of two
            // decimals: 1.125 lies between 1.12 and 1.13.
            v = eighths / 8;
            if (i % 6 == 2)
                v = extvalue::nextDown(v);
            else if (i % 6 == 4)
                v = extvalue::nextUp(v);
        }
        ASSERT_EQ(calc::fixedTwoText(v), exact::fixedTwoText(exact::fromLongDouble(v))) << std::hexfloat << v;
    }
}

#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
// Where the compiler has the format, the tests' literals are its own, bit
// for bit: the table of literals the suites write, then random decimals
// against the C library's correctly rounded reading.
bool sameBits(calc::ext a, calc::ext b)
{
    // Comparing the fields tells -0.0 from 0.0, which == would call equal.
    return calc::significandOf(a) == calc::significandOf(b) && calc::signExponentOf(a) == calc::signExponentOf(b);
}

TEST(ExactReference, LiteralsAreTheCompilersOwn)
{
    // The minus in -0.0_ext is applied to the operator's result; the operator itself sees only
    // "0.0".
    const std::pair<calc::ext, long double> cases[] = {
        {61.9_ext, 61.9L}, {0.1_ext, 0.1L}, {-0.0_ext, -0.0L}, {0.0_ext, 0.0L}, {1e-30_ext, 1e-30L},
        {1e20_ext, 1e20L}, {1.5e15_ext, 1.5e15L}, {8.61672794117647e-5_ext, 8.61672794117647e-5L},
        {0xc.90fdaa22168c235p-2_ext, 0xc.90fdaa22168c235p-2L}, {0x1p-100_ext, 0x1p-100L}, {0x1p63_ext, 0x1p63L},
        {1.00499999999999999_ext, 1.00499999999999999L}, {9.99999999999999999_ext, 9.99999999999999999L},
        {0.00009999999999999999_ext, 0.00009999999999999999L}, {123456789012345678.0_ext, 123456789012345678.0L},
        {12345.678901234567_ext, 12345.678901234567L}, {0.49999999999999999_ext, 0.49999999999999999L},
        {1.609344_ext, 1.609344L}, {32592.5925925926_ext, 32592.5925925926L}};
    for (const auto& [ours, compilers] : cases)
        EXPECT_TRUE(sameBits(ours, compilers)) << std::hexfloat << compilers;

    std::mt19937_64 rng(2027);
    for (int i = 0; i < 20000; ++i) {
        std::string literal = std::to_string(rng() % 1000000000000000000ULL);
        // The point may land anywhere, both ends included. At the front ".4071" would not be a
        // form the literal operator is given by the compiler, so a zero is added; at the end
        // "4071." is valid as it stands.
        literal.insert(rng() % (literal.size() + 1), ".");
        if (literal.front() == '.')
            literal.insert(0, "0");
        if (i % 2 == 0)
            literal += "e" + std::to_string(static_cast<int>(rng() % 80) - 40);
        // The operator is called by name because the text is made at run time. Exponents run from
        // -40 to 39, on half of the literals.
        EXPECT_TRUE(sameBits(operator""_ext(literal.c_str()), std::strtold(literal.c_str(), nullptr))) << literal;
    }
}
#endif

} // namespace
