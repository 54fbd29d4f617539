/*
 * Checks how numbers become text. calc::generalText keeps up to fifteen significant digits and
 * switches to scientific form for very large and very small values, calc::fixedTwoText and
 * calc::fixedText give a set number of decimals, and calc::decimalText writes whole units with a
 * shifted point. The general form rounds twice and the fixed forms once from the exact binary
 * value, so many rows sit right beside a half to tell the two rules apart. kFixedCases feeds both
 * fixed functions, which must agree at two decimals.
 */
#include "calc/decimaltext.h"
#include "calc/numfmt.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include "ext_literal.h"

namespace {

struct GeneralCase {
    const char* what;
    calc::ext value;
    // A string rather than a character, since a separator may take several bytes in UTF-8. In the
    // row that uses one, the expected text is split into two literals because the hex escape would
    // otherwise take the following 1 as a further digit.
    const char* sep;
    const char* expected;
};

// Values are rounded to 18 significant digits and then to 15. 1.000000000000004999 first becomes
// 1.00000000000000500, whose 16th digit 5 then rounds up to 1.00000000000001; a single rounding
// would give 1. The choice of form comes after rounding: plain from 0.0001 up to below 1E15, so
// 999999999999999.5 is already written as 1E15.
const GeneralCase kGeneralCases[] = {
    {"zero", 0.0_ext, ".", "0"},
    {"negative zero", -0.0_ext, ".", "0"},
    {"one", 1.0_ext, ".", "1"},
    {"negative whole", -55.0_ext, ".", "-55"},
    {"one decimal, no stray digits", 5.1_ext, ".", "5.1"},
    {"negative, one decimal", -2.5_ext, ".", "-2.5"},
    {"comma separator", 5.1_ext, ",", "5,1"},
    {"multi-byte separator", 5.1_ext, "\xd9\xab", "5\xd9\xab" "1"},
    {"three tenths built from a sum", 0.1_ext + 0.2_ext, ".", "0.3"},
    {"fifteen digits kept", 12345.678901234567_ext, ".", "12345.6789012346"},
    {"carry through every digit bumps the exponent", 9.99999999999999999_ext, ".", "10"},
    {"16th digit reached 5 only through the 18-digit rounding", 1.000000000000004999_ext, ".", "1.00000000000001"},
    {"16th digit stays 4 after the 18-digit rounding", 1.000000000000004994_ext, ".", "1"},
    {"half at the 16th digit rounds up", 100000000000000.5_ext, ".", "100000000000001"},
    {"leading zeros after the separator", 0.000123_ext, ".", "0.000123"},
    {"fifteen digits after leading zeros", 0.00012345678901234567_ext, ".", "0.000123456789012346"},
    {"exactly at the small threshold", 0.0001_ext, ".", "0.0001"},
    {"rounded up onto the small threshold", 0.00009999999999999999_ext, ".", "0.0001"},
    {"just below the small threshold", 0.0000999999999999994_ext, ".", "9.99999999999994E-5"},
    {"negative, scientific", -0.0000861672794117647_ext, ".", "-8.61672794117647E-5"},
    {"scientific without decimals", 1e-5_ext, ".", "1E-5"},
    {"scientific with comma", 1.5e-7_ext, ",", "1,5E-7"},
    {"largest plain whole number", 999999999999999.0_ext, ".", "999999999999999"},
    {"below the large threshold after rounding", 999999999999999.4_ext, ".", "999999999999999"},
    {"rounded up onto the large threshold", 999999999999999.5_ext, ".", "1E15"},
    {"exactly at the large threshold", 1e15_ext, ".", "1E15"},
    {"above the large threshold", 1.5e15_ext, ".", "1.5E15"},
    {"sixteen-digit whole number", 4503599627370497.0_ext, ".", "4.5035996273705E15"},
    {"eighteen-digit whole number", 123456789012345678.0_ext, ".", "1.23456789012346E17"},
    {"whole number beyond 64 bits", 1e20_ext, ".", "1E20"},
    {"largest extended", extvalue::kMax, ".", "1.18973149535723E4932"},
    {"smallest subnormal extended", extvalue::kDenormMin, ".", "3.64519953188247E-4951"},
};

TEST(GeneralText, Table)
{
    for (const GeneralCase& c : kGeneralCases)
        EXPECT_EQ(calc::generalText(c.value, c.sep), c.expected) << c.what;
}

struct FixedCase {
    const char* what;
    calc::ext value;
    const char* expected;
};

// The half is judged on the stored binary value, not on the decimal in the source. 0.125 is exact
// in binary, a true tie, and goes to 0.13; 0.005 is stored slightly low and gives 0.00; 0.025 is
// stored slightly high and gives 0.03. The large rows use the full 64-bit significand: 2^60 +
// 0.125 needs bits 60 down to -3, so it is still exact. A minus is dropped when the rounded digits
// are all zero.
const FixedCase kFixedCases[] = {
    {"zero", 0.0_ext, "0.00"},
    {"tie .125 away from zero", 0.125_ext, "0.13"},
    {"tie .375 away from zero", 0.375_ext, "0.38"},
    {"tie .625 away from zero", 0.625_ext, "0.63"},
    {"tie .875 away from zero", 0.875_ext, "0.88"},
    {"tie with a whole part", 1.125_ext, "1.13"},
    {"exact half shown in full", 2.5_ext, "2.50"},
    {"nearest extended to 0.005 lies below it", 0.005_ext, "0.00"},
    {"nearest extended to 0.015 lies below it", 0.015_ext, "0.01"},
    {"nearest extended to 0.025 lies above it", 0.025_ext, "0.03"},
    {"nearest extended to 2.675 lies below it", 2.675_ext, "2.67"},
    {"carry into the whole part", 99.995_ext, "100.00"},
    {"tiny", 1e-30_ext, "0.00"},
    {"no thousands separator", 261120.0_ext, "261120.00"},
    {"tie far above 2^53", 0x1p60_ext + 0.125_ext, "1152921504606846976.13"},
    {"half just above 2^62", 0x1p62_ext + 0.5_ext, "4611686018427387904.50"},
    {"largest with a fraction", 0x1p63_ext - 0.5_ext, "9223372036854775807.50"},
    {"2^63", 0x1p63_ext, "9223372036854775808.00"},
    {"whole number beyond 64 bits", 0x1p70_ext, "1180591620717411303424.00"},
    {"negative tie mirrors", -0.125_ext, "-0.13"},
    {"negative rounding to zero has no sign", -0.001_ext, "0.00"},
};

TEST(FixedTwoText, Table)
{
    for (const FixedCase& c : kFixedCases)
        EXPECT_EQ(calc::fixedTwoText(c.value), c.expected) << c.what;
}

// The rounding for reading at any number of decimals: once, from the exact
// value, an exact half away from zero.
TEST(FixedText, Table)
{
    const struct {
        const char* what;
        calc::ext value;
        // Limited to 0 through 18: 25 gives eighteen decimals and -3 gives none.
        int decimals;
        const char* expected;
    } cases[] = {
        {"whole: a half up", 2.5_ext, 0, "3"},
        {"whole: a negative half down", -2.5_ext, 0, "-3"},
        {"whole: just below a half", 0.49999999999999999_ext, 0, "0"},
        {"whole: small negative has no sign", -0.4_ext, 0, "0"},
        {"rpm", 32592.5925925926_ext, 0, "32593"},
        {"large rpm-like tie", 0x1p40_ext + 0.5_ext, 0, "1099511627777"},
        {"four decimals: exact tie", 1.03125_ext, 4, "1.0313"},
        {"four decimals: negative tie", -1.03125_ext, 4, "-1.0313"},
        {"four decimals: padded", 2.75_ext, 4, "2.7500"},
        {"four decimals: carry", 0.99999_ext, 4, "1.0000"},
        {"four decimals: large", 123456789.00005_ext, 4, "123456789.0001"},
        {"two decimals, large tie", 0x1p52_ext + 0.125_ext, 2, "4503599627370496.13"},
        {"one decimal", 61.25_ext, 1, "61.3"},
        {"eighteen decimals", 0.5_ext, 18, "0.500000000000000000"},
        {"beyond eighteen clamps", 0.5_ext, 25, "0.500000000000000000"},
        {"below zero clamps", 2.5_ext, -3, "3"},
        {"not finite", extvalue::kInfinity, 2, "INF"},
        // Its 15-digit text is "1.005", whose half would round up; the value
        // itself lies below the half.
        {"exact, not from the 15-digit text", 1.00499999999999999_ext, 2, "1.00"},
        {"the same above the half", 1.00500000000000001_ext, 2, "1.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc::fixedText(c.value, c.decimals), c.expected) << c.what;
    // Confirms the premise of that row. If the 15-digit text were not 1.005, a function that
    // rounded from the text could also answer 1.00 and the row would prove nothing.
    EXPECT_EQ(calc::generalText(1.00499999999999999_ext, "."), "1.005") << "the case above needs this";
    // The two-decimal table again, through the general function, so that the two entry points
    // cannot drift apart.
    for (const FixedCase& c : kFixedCases)
        EXPECT_EQ(calc::fixedText(c.value, 2), c.expected) << c.what;
}

TEST(FixedTwoText, LargestExtendedHasAllItsDigits)
{
    const std::string s = calc::fixedTwoText(extvalue::kMax);
    // The largest extended is about 1.19E4932, so it has 4933 digits before the point, and ".00"
    // adds three characters. Fatal, because the substr below counts back from the end and would
    // throw on an empty text.
    ASSERT_EQ(s.size(), 4933u + 3u);
    // The same leading digits as the scientific text of this value in kGeneralCases.
    EXPECT_EQ(s.substr(0, 15), "118973149535723");
    EXPECT_EQ(s.substr(s.size() - 3), ".00");
    // The first character that is not a digit must be the point itself, which rules out a sign, an
    // exponent or a thousands separator before it.
    EXPECT_EQ(s.find_first_not_of("0123456789"), s.size() - 3);
}

} // namespace

// The one writer of whole units as decimals: the tyres, wears and
// temperatures of the command line, the garage and the windows' boxes.
TEST(DecimalText, EveryDecimalWithTheCallersPointAndMinus)
{
    // The text is units divided by 10^decimals with every decimal written: 0 with three decimals
    // is 0.000, and -5 with two is padded to -0.05. With no decimals the point is left out as
    // well. INT64_MIN is there because its magnitude does not fit in a signed 64-bit integer, so
    // negating it at that width would overflow.
    const struct {
        __int128 units;
        int decimals;
        const char* point;
        // Supplied by the caller like the point, and also possibly several bytes long, as in the
        // row with U+2212.
        const char* minus;
        const char* text;
    } cases[] = {
        {619, 1, ".", "-", "61.9"},
        {-5, 2, ".", "-", "-0.05"},
        {0, 3, ".", "-", "0.000"},
        {7, 0, ".", "-", "7"},
        {-7, 0, ".", "-", "-7"},
        {-123, 1, ",", "-", "-12,3"},
        {-123, 1, "\u066b", "\u2212", "\u221212\u066b3"},
        {INT64_MAX, 2, ".", "-", "92233720368547758.07"},
        {INT64_MIN, 2, ".", "-", "-92233720368547758.08"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc::decimalText(c.units, c.decimals, c.point, c.minus), c.text);
}
