// Tick steps, their labels, and the scale from values to pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "chart/layout.h"
#include "chart/ticks.h"

namespace {

// Checks how an axis gets its numbers: niceTicks picks evenly spaced values over a range, tickText
// and tickTexts write them, and Scale maps values to pixels. One table of these cases pins exact
// ticks for chosen ranges, while a sweep over many ranges checks only general properties such as
// count, spacing and cover. Ranges that are empty, reversed, infinite or not a number must still
// give usable ticks. The last test joins the parts through layOut, where an axis ends either at
// its data or at its outer ticks.
struct TickCase {
    double minimum, maximum;
    // An upper bound, not a target: 0 to 10 with at most 3 gives 0, 5, 10. A value of 2 is treated
    // as 3.
    int most;
    // Keeps the step from going below one: 0 to 1 gives just 0 and 1 instead of steps of 0.2.
    bool whole;
    std::vector<double> expected;
    int decimals;
    // An input, unlike decimals, which is the expected result; -1 sets no cap. For 0 to 0.00013 a
    // cap of 4 forces the step up to 0.0001, where no cap allows 0.00002 and five decimals.
    int mostDecimals = -1;
};

TEST(Ticks, NiceStepsCoveringTheRange)
{
    // The steps are 1, 2 or 5 times a power of ten, the smallest that keeps within the allowed
    // count. For 77.1 to 96.2 a step of 2 would need 12 ticks from 76 to 98, so 5 is taken and 75
    // to 100 needs 6.
    const std::vector<TickCase> cases{
        {0, 10, 8, false, {0, 2, 4, 6, 8, 10}, 0},
        {0, 7, 8, false, {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {0, 1, 8, false, {0, 0.2, 0.4, 0.6, 0.8, 1}, 1},
        {0, 1, 8, true, {0, 1}, 0},
        {0, 5, 8, true, {0, 1, 2, 3, 4, 5}, 0},
        {0, 13, 8, true, {0, 2, 4, 6, 8, 10, 12, 14}, 0},
        {0, 1000, 8, true, {0, 200, 400, 600, 800, 1000}, 0},
        {0, 101.3, 8, false, {0, 20, 40, 60, 80, 100, 120}, 0},
        {0, 42000, 8, false, {0, 10000, 20000, 30000, 40000, 50000}, 0},
        {77.1, 96.2, 8, false, {75, 80, 85, 90, 95, 100}, 0},
        {-0.07, 0.31, 8, false, {-0.1, 0, 0.1, 0.2, 0.3, 0.4}, 1},
        {0.185, 0.21, 8, false, {0.185, 0.19, 0.195, 0.2, 0.205, 0.21}, 3},
        {-250, -10, 8, false, {-250, -200, -150, -100, -50, 0}, 0},
        {0, 10, 3, false, {0, 5, 10}, 0},
        {0, 10, 2, false, {0, 5, 10}, 0}, // taken as three
        {-1, 2, 2, false, {-2, 0, 2}, 0},
        {3, 3, 8, false, {3, 3.2, 3.4, 3.6, 3.8, 4}, 1}, // empty: one unit from the minimum
        {5, 1, 8, true, {5, 6}, 0},                       // reversed: the same
        {-1.3e-57, -4.2e-286, 8, true, {0, 1}, 0},        // within rounding of one step: still two
        // No finer than the figures' own decimals.
        {0.185, 0.21, 8, false, {0.18, 0.19, 0.2, 0.21}, 2, 2},
        {0, 0.00013, 8, false, {0, 0.0001, 0.0002}, 4, 4},
        {0, 0.00013, 8, false, {0, 2e-5, 4e-5, 6e-5, 8e-5, 1e-4, 1.2e-4, 1.4e-4}, 5},
        {0, 0.3, 8, false, {0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3}, 2, 4}, // coarse enough: as without
        {10000, 10001.5, 8, false, {10000, 10001, 10002}, 0, 0},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << " to " << c.maximum << ", at most " << c.most
                                        << (c.whole ? ", whole" : "") << ", decimals " << c.mostDecimals);
        const chart::Ticks t = chart::niceTicks(c.minimum, c.maximum, c.most, c.whole, c.mostDecimals);
        ASSERT_EQ(t.values.size(), c.expected.size());
        // The tolerance is relative for values above 1 and a fixed 1e-9 below, so that an expected
        // 0 can be compared too.
        for (std::size_t i = 0; i < t.values.size(); ++i)
            EXPECT_NEAR(t.values[i], c.expected[i], 1e-9 * std::max(1.0, std::abs(c.expected[i])));
        EXPECT_EQ(t.decimals, c.decimals);
    }
}

// Whatever the range: at most the asked number of ticks, evenly spaced,
// covering it; whole ticks are whole.
TEST(Ticks, PropertiesOverManyRanges)
{
    // The sweep makes 336 combinations, among them a span of 1e-6 at -1e6, where subtracting
    // neighbouring values loses most of their digits.
    for (double lo : {-1e6, -37.5, -1.0, 0.0, 0.001, 2.5, 1e5})
        for (double span : {1e-6, 0.01, 0.7, 1.0, 3.0, 9.99, 250.0, 1e7})
            for (int most : {3, 5, 8})
                for (bool whole : {false, true}) {
                    SCOPED_TRACE(testing::Message() << lo << " + " << span << ", at most " << most << " " << whole);
                    const chart::Ticks t = chart::niceTicks(lo, lo + span, most, whole);
                    ASSERT_GE(t.values.size(), 2u);
                    EXPECT_LE(t.values.size(), static_cast<std::size_t>(most));
                    // Within rounding of the values' magnitude.
                    const double slack = span * 1e-6 + std::abs(lo) * 1e-14;
                    // For lo -1e6 and span 1e-6 the slack is about 1e-8, a hundredth of the span,
                    // while doubles of that size lie about 1.2e-10 apart.
                    EXPECT_LE(t.values.front(), lo + slack);
                    EXPECT_GE(t.values.back(), lo + span - slack);
                    for (std::size_t i = 1; i < t.values.size(); ++i)
                        EXPECT_NEAR(t.values[i] - t.values[i - 1], t.step, t.step * 1e-6 + slack);
                    // Whole ticks are compared exactly, without slack, since doubles hold integers
                    // of this size without error.
                    if (whole) {
                        for (double v : t.values)
                            EXPECT_EQ(v, std::round(v));
                    }
                }
}

TEST(Ticks, RangesThatAreNotNumbers)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // The last pair is finite at both ends, but its span of 3.4e308 overflows a double to
    // infinity, so checking the ends alone would not catch it.
    for (const auto& [lo, hi] : std::vector<std::pair<double, double>>{
             {nan, 1}, {0, nan}, {-inf, inf}, {0, inf}, {-1.7e308, 1.7e308}}) {
        const chart::Ticks t = chart::niceTicks(lo, hi);
        // The fallback is the range 0 to 1 in steps of 0.2, hence six values.
        ASSERT_EQ(t.values.size(), 6u) << lo << " " << hi;
        EXPECT_EQ(t.values.front(), 0);
        EXPECT_EQ(t.values.back(), 1);
    }
}

TEST(Ticks, LabelTexts)
{
    // Values that round to zero lose their sign, as -0.0 and -1e-12 show; other negatives take the
    // minus sign U+2212, not the ASCII hyphen. 0.125 and 0.0625 are exact in binary, so they are
    // true halves.
    const std::vector<std::tuple<double, int, std::string>> cases{
        {0, 0, "0"},          {-0.0, 1, "0.0"},       {1e-12, 2, "0.00"},   {-1e-12, 2, "0.00"},
        {0.30000000000000004, 1, "0.3"}, {-0.1, 1, "\u22120.1"}, {-250, 0, "\u2212250"}, {60000, 0, "60000"},
        {0.185, 3, "0.185"},  {1e22, 0, std::string("1") + std::string(22, '0')},
        // Binary halves away from zero, as every text rounds (not to even).
        {0.125, 2, "0.13"},   {-0.125, 2, "\u22120.13"}, {2.5, 0, "3"},     {-0.5, 0, "\u22121"},
        {0.0625, 3, "0.063"},
    };
    for (const auto& [v, decimals, text] : cases)
        EXPECT_EQ(chart::tickText(v, decimals), text) << v;
}

// Labels stay short: fixed while they take at most 12 characters, else all
// as powers of ten with the digits the step needs.
TEST(Ticks, LabelsOfHugeAndTinyRanges)
{
    // 500000000000 has 12 characters and stays fixed, while 5000000000000 has 13 and switches the
    // whole axis. All labels then share the exponent of the largest value, so 5e199 appears as 0.5
    // times ten to the 200, and zero stays a plain 0.
    const std::vector<std::tuple<double, double, std::vector<std::string>>> cases{
        {0, 60000, {"0", "10000", "20000", "30000", "40000", "50000", "60000"}},
        {0, 5e11, {"0", "100000000000", "200000000000", "300000000000", "400000000000", "500000000000"}},
        {0, 5e12, {"0", "1\u00D710\u00B9\u00B2", "2\u00D710\u00B9\u00B2", "3\u00D710\u00B9\u00B2",
                   "4\u00D710\u00B9\u00B2", "5\u00D710\u00B9\u00B2"}},
        {-2.5e200, 1e200, {"\u22122.5\u00D710\u00B2\u2070\u2070", "\u22122.0\u00D710\u00B2\u2070\u2070", "\u22121.5\u00D710\u00B2\u2070\u2070", "\u22121.0\u00D710\u00B2\u2070\u2070", "\u22120.5\u00D710\u00B2\u2070\u2070", "0", "0.5\u00D710\u00B2\u2070\u2070",
                           "1.0\u00D710\u00B2\u2070\u2070"}},
        {1.2e-9, 1.5e-9, {"1.20\u00D710\u207B\u2079", "1.25\u00D710\u207B\u2079", "1.30\u00D710\u207B\u2079",
                          "1.35\u00D710\u207B\u2079", "1.40\u00D710\u207B\u2079", "1.45\u00D710\u207B\u2079",
                          "1.50\u00D710\u207B\u2079"}},
        {0.001, 0.0015, {"0.0010", "0.0011", "0.0012", "0.0013", "0.0014", "0.0015"}},
    };
    for (const auto& [lo, hi, texts] : cases)
        EXPECT_EQ(chart::tickTexts(chart::niceTicks(lo, hi)), texts) << lo << " to " << hi;
}

TEST(Scale, MapsEndsAndBetween)
{
    // The fields are the two values, then the pixels they map to. 25000 is halfway, so 400 + 0.5 *
    // (50 - 400) = 225; -10000 lies a fifth of the range before the start and gives 400 + 70 =
    // 470.
    const chart::Scale up{0, 50000, 400, 50}; // a value axis: pixels grow downwards
    EXPECT_DOUBLE_EQ(up(0), 400);
    EXPECT_DOUBLE_EQ(up(50000), 50);
    EXPECT_DOUBLE_EQ(up(25000), 225);
    EXPECT_DOUBLE_EQ(up(-10000), 470); // outside: the plot's clip takes care of it
    const chart::Scale across{-1, 3, 80, 720};
    EXPECT_DOUBLE_EQ(across(-1), 80);
    EXPECT_DOUBLE_EQ(across(1), 400);
    EXPECT_DOUBLE_EQ(across(3), 720);
}

// An axis that ends at its data spans exactly its range, with the ticks
// inside it; another ends at its outer ticks.
TEST(Scale, AxisEndsAtDataOrAtTicks)
{
    for (double last : {1.0, 7.0, 13.0, 999.0, 1000.0}) {
        chart::Chart c;
        // The last flag makes the axis end at its data: for 13 the whole ticks would run on to 14,
        // yet the axis must stop at 13.
        c.x = {"x", 0, last, true, true};
        // With the flags left out, the range 0.3 to 9.7 widens to its outer ticks, 0 and 10.
        c.left = {"y", 0.3, 9.7};
        const chart::Scene s = chart::layOut(c);
        EXPECT_EQ(s.x.from, 0);
        EXPECT_EQ(s.x.to, last);
        EXPECT_DOUBLE_EQ(s.x(last), s.plot.right);
        EXPECT_EQ(s.left.from, 0);
        EXPECT_EQ(s.left.to, 10);
        EXPECT_DOUBLE_EQ(s.left(10), s.plot.top);
        EXPECT_DOUBLE_EQ(s.left(0), s.plot.bottom);
    }
}

} // namespace
