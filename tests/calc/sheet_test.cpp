// Ordering rows of a sheet by a number column, and by closeness to a value.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc/sheet.h"
#include "ext_literal.h"

namespace {

calc::Sheet sheetOf(const std::vector<calc::ext>& values)
{
    calc::Sheet s;
    s.columns = {{"id", "", "", calc::kAsWritten}, {"v", "", "", calc::kAsWritten}, {"words", "", "", calc::kAsWritten}};
    int id = 0;
    for (const calc::ext v : values)
        s.rows.push_back({{std::to_string(id++), calc::ext(id), true}, {"", v, true}, {"x", 0, false}});
    return s;
}

// Joins the row ids into one string that shows the order; this stays readable for up to ten rows,
// whose ids have one digit.
std::string ids(const calc::Sheet& s)
{
    std::string r;
    for (const auto& row : s.rows)
        r += row[0].text;
    return r;
}

TEST(Sheet, SortIsStableBothWays)
{
    calc::Sheet s = sheetOf({3, 1, 2, 1, 3});
    calc::sortRows(s, "v");
    // The two 1s are rows 1 and 3 and the two 3s rows 0 and 4. Descending order is not the reverse
    // of this: equal values keep their first order there too, giving 04213 and not 40231.
    EXPECT_EQ(ids(s), "13204");
    s = sheetOf({3, 1, 2, 1, 3});
    calc::sortRows(s, "v", true);
    EXPECT_EQ(ids(s), "04213");
}

TEST(Sheet, NearOrdersByExactDistance)
{
    const struct {
        const char* what;
        std::vector<calc::ext> values;
        calc::ext target;
        const char* order;
    } cases[] = {
        {"plain", {10, 4, 6, 5.5_ext, 4.5_ext}, 5, "34120"},
        {"ties keep their order", {6, 4, 5}, 5, "201"},
        // Both distances round to 2^64; the exact ones are 2^64 + 0.25 and
        // 2^64 - 0.25.
        {"distances that round alike", {-0x1p64_ext, 0x1p64_ext}, 0.25_ext, "10"},
    };
    for (const auto& c : cases) {
        calc::Sheet s = sheetOf(c.values);
        calc::sortNear(s, "v", c.target);
        EXPECT_EQ(ids(s), c.order) << c.what;
    }
}

TEST(Sheet, RefusesUnknownAndTextColumns)
{
    calc::Sheet s = sheetOf({1, 2});
    EXPECT_THROW(calc::sortRows(s, "nope"), std::invalid_argument);
    EXPECT_THROW(calc::sortRows(s, "words"), std::invalid_argument);
    EXPECT_THROW(calc::sortNear(s, "words", 1), std::invalid_argument);
    EXPECT_EQ(s.column("v"), 1);
    // Column names are matched with their case, and an unknown one gives -1.
    EXPECT_EQ(s.column("V"), -1);
}

TEST(Sheet, NumberTextIsTheGeneralTextWithAFullStop)
{
    EXPECT_EQ(calc::numberText(2.5_ext), "2.5");
    EXPECT_EQ(calc::numberText(8.61672794117647e-5_ext), "8.61672794117647E-5");
    EXPECT_EQ(calc::numberText(-0.0_ext), "0");
}

} // namespace

// A cell for reading rounds its exact value where it has one, else its
// binary value; either way an exact half goes away from zero.
TEST(Sheet, ShownTextRoundsTheExactValue)
{
    const calc::Column ratio{"r", "", "Ratio", calc::kRatioDecimals};
    const calc::Column speed{"s", "km/h", "Speed", calc::kSpeedDecimals};
    // 3.81875 has no binary value: its extended neighbour lies below it.
    const calc::ext near = 1833.0_ext / 480.0_ext;
    ASSERT_EQ(calc::fixedText(near, 4), "3.8187");
    EXPECT_EQ(calc::shownText(ratio, {"3.81875", near, true, calc::Rational(1833, 480)}), "3.8188");
    EXPECT_EQ(calc::shownText(ratio, {"-3.81875", -near, true, calc::Rational(-1833, 480)}), "-3.8188");
    EXPECT_EQ(calc::shownText(speed, {"83.125", 83.125_ext, true}), "83.13");
    EXPECT_EQ(calc::shownText(speed, {"-83.125", -83.125_ext, true}), "-83.13");
    EXPECT_EQ(calc::shownText(speed, {"This results in", 0, false}), "This results in");
    EXPECT_EQ(calc::shownText({"n", "", "Count", calc::kAsWritten}, {"12", 12, true}), "12");
}
