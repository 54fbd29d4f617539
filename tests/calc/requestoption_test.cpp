#include "calc/requestoption.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Values in 10^-decimals units read back as the decimals they stand for:
// the sign kept below one whole unit, trailing zeros dropped, none added.
TEST(RequestOption, ValueTexts)
{
    const struct {
        int decimals;
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, 0, "0"},        {0, 100000, "100000"}, {0, -7, "-7"},    {2, -2500, "-25"},  {2, 25, "0.25"},
        {2, -5, "-0.05"},   {2, 1230, "12.3"},     {2, -2501, "-25.01"}, {3, 44, "0.044"}, {3, 2000, "2"},
        {1, 5500, "550"},   {1, -1, "-0.1"},       {7, 50, "0.000005"}, {7, -1, "-0.0000001"},
    };
    for (const auto& c : cases) {
        const calc::RequestOption o{"x", "", "", c.decimals, 0, 0, 0};
        EXPECT_EQ(calc::optionValueText(o, c.value), c.text) << c.decimals << " " << c.value;
    }
}

// What a command's messages and a window's tooltip say a choice allows.
TEST(RequestOption, AllowedTexts)
{
    const calc::RequestOption want{"want", "", "", 2, -2500, 2500, 0, 10, ", positive for more rear drive"};
    EXPECT_EQ(calc::allowedText(want), "-25 to 25 with at most two decimals, positive for more rear drive");
    const calc::RequestOption points{"tolerance", "", "percentage points", 2, 0, 2500, 25};
    EXPECT_EQ(calc::allowedText(points), "0 to 25 percentage points with at most two decimals");
    const calc::RequestOption rows{"limit", "", "", 0, 1, calc::kMostRows, 20};
    EXPECT_EQ(calc::allowedText(rows), "1 to 100000");
    const calc::RequestOption wear{"wear", "", "mm/min", 3, 0, 55000, 200};
    EXPECT_EQ(calc::allowedText(wear), "0 to 55 mm/min with at most three decimals");
    const calc::RequestOption inertia{"inertia", "", "kg·m²", 7, 0, 1000, 50};
    EXPECT_EQ(calc::allowedText(inertia), "0 to 0.0001 kg·m² with at most seven decimals");
}

} // namespace
