/*
 * Checks the table of calculator inputs and the steps that turn a stored integer into a number for
 * the arithmetic. The first two tests share kExpected: one compares each row with what
 * calc::inputInfo returns, the other looks up both spellings of each row through calc::findInput.
 * The later tests bring their own small tables and follow stored integers through calc::valueOf,
 * calc::driveInputs and Range::contains. Nothing is modified, so the tests can run in any order.
 */
#include "calc/inputs.h"

#include <gtest/gtest.h>

#include <string_view>
#include "ext_literal.h"

namespace {

using calc::Input;
using calc::InputKind;

// The inputs as the window and the command line know them.
const struct {
    Input input;
    std::string_view name, alias;
    InputKind kind;
    // Bounds and step are in the unit of the stored integer. For a tyre, 300 to 850 in steps of 1
    // means 30.0 to 85.0 in tenths.
    std::int32_t minimum, maximum, step;
} kExpected[] = {
    {Input::frontpulley, "frontpulley", "front-pulley", InputKind::teeth, 5, 80, 1},
    {Input::innercrossover, "innercrossover", "inner-crossover", InputKind::teeth, 5, 80, 1},
    {Input::outercrossover, "outercrossover", "outer-crossover", InputKind::teeth, 5, 80, 1},
    {Input::side_pulley_rear, "side_pulley_rear", "rear-side-pulley", InputKind::teeth, 5, 80, 1},
    {Input::mid_pulley_rear, "mid_pulley_rear", "rear-middle-pulley", InputKind::teeth, 5, 80, 1},
    {Input::pulley_rear, "pulley_rear", "rear-pulley", InputKind::teeth, 5, 80, 1},
    {Input::klokgear1, "klokgear1", "clutch-2nd", InputKind::teeth, 10, 25, 1},
    {Input::klokgear2, "klokgear2", "clutch-1st", InputKind::teeth, 10, 25, 1},
    {Input::bakgear1, "bakgear1", "spur-2nd", InputKind::teeth, 35, 60, 1},
    {Input::bakgear2, "bakgear2", "spur-1st", InputKind::teeth, 35, 60, 1},
    {Input::reartiresize, "reartiresize", "rear-tyre", InputKind::tyreTenths, 300, 850, 1},
    {Input::fronttiresize, "fronttiresize", "front-tyre", InputKind::tyreTenths, 300, 850, 1},
    {Input::enginerpm, "enginerpm", "rpm", InputKind::engineRpm, 10000, 60000, 500},
    {Input::reardrive_button, "reardrive_button", "want", InputKind::percent, -25, 25, 1},
};

TEST(Inputs, EachIsDescribedWithItsNamesKindAndRange)
{
    // The loop below visits just the rows listed here, so an input added to kInputs without a row
    // would go unnoticed but for this count.
    ASSERT_EQ(std::size(kExpected), calc::kInputs.size());
    for (const auto& e : kExpected) {
        const calc::InputInfo& info = calc::inputInfo(e.input);
        EXPECT_EQ(info.name, e.name);
        EXPECT_EQ(info.alias, e.alias) << e.name;
        EXPECT_EQ(info.kind, e.kind) << e.name;
        EXPECT_EQ(info.range.minimum, e.minimum) << e.name;
        EXPECT_EQ(info.range.maximum, e.maximum) << e.name;
        EXPECT_EQ(info.range.step, e.step) << e.name;
        // The wording of a label is left open; it must merely exist.
        EXPECT_FALSE(info.label.empty()) << e.name;
    }
}

TEST(Inputs, FoundByNameOrAliasExactlyAsSpelled)
{
    for (const auto& e : kExpected) {
        // Both spellings must lead back to the same input. If two inputs shared a spelling, one of
        // their rows would find the wrong one and fail.
        for (std::string_view key : {e.name, e.alias}) {
            const calc::InputInfo* found = calc::findInput(key);
            // Fatal, because the next line dereferences the pointer.
            ASSERT_NE(found, nullptr) << key;
            EXPECT_EQ(found->input, e.input) << key;
        }
    }
    using namespace std::string_view_literals;
    // Near misses: other case, underscore for hyphen, stray spaces, extra characters. The sv
    // suffix matters for the last one: it keeps the zero byte, giving a four-character key, while
    // a plain literal would be cut to "rpm", which is a valid alias.
    for (std::string_view unknown :
         {""sv, "Front-Pulley"sv, "FRONTPULLEY"sv, "front_pulley"sv, "frontpulley "sv, " rpm"sv, "rpm="sv, "frontpulley_screen"sv,
          "Front pulley"sv, "clutch-3rd"sv, "speed1"sv, "rpm\0"sv})
        EXPECT_EQ(calc::findInput(unknown), nullptr) << unknown;
}

TEST(Inputs, StoredValuesBecomeTheValuesTheArithmeticUses)
{
    // Only tyreTenths is scaled here: 619 becomes 61.9, while 35 teeth stay 35. The comparison is
    // exact, so a quotient computed in double and then widened would not equal 61.9_ext.
    const struct {
        InputKind kind;
        std::int32_t stored;
        calc::ext value;
    } cases[] = {
        {InputKind::tyreTenths, 619, 61.9_ext},     {InputKind::tyreTenths, 300, 30.0_ext},
        {InputKind::tyreTenths, 847, 84.7_ext},     {InputKind::teeth, 35, 35.0_ext},
        {InputKind::engineRpm, 60000, 60000.0_ext}, {InputKind::percent, -25, -25.0_ext},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc::valueOf(c.kind, c.stored), c.value) << c.stored;
}

TEST(Inputs, EachStoredValueLandsInItsOwnField)
{
    // The initialiser is positional, so the fourteen values all differ: two swapped fields cannot
    // cancel out. Each value also lies within the range of its input.
    const calc::StoredInputs stored{11, 12, 13, 14, 15, 16, 17, 18, 37, 38, 619, 333, 40500, -7};
    const calc::DriveInputs in = calc::driveInputs(stored);
    EXPECT_EQ(in.frontpulley, 11);
    EXPECT_EQ(in.innercrossover, 12);
    EXPECT_EQ(in.outercrossover, 13);
    EXPECT_EQ(in.side_pulley_rear, 14);
    EXPECT_EQ(in.mid_pulley_rear, 15);
    EXPECT_EQ(in.pulley_rear, 16);
    EXPECT_EQ(in.klokgear1, 17);
    EXPECT_EQ(in.klokgear2, 18);
    EXPECT_EQ(in.bakgear1, 37);
    EXPECT_EQ(in.bakgear2, 38);
    // The two tyres are stored in tenths, so 619 and 333 arrive as 61.9 and 33.3.
    EXPECT_EQ(in.reartiresize, 61.9_ext);
    EXPECT_EQ(in.fronttiresize, 33.3_ext);
    EXPECT_EQ(in.enginerpm, 40500.0_ext);
    EXPECT_EQ(in.reardrive_button, -7);
}

TEST(Inputs, RangeHoldsOnlyWholeStepsFromItsMinimum)
{
    // A value must pass both bounds and sit on a step counted from the minimum. 10250 is within
    // the bounds but 250 above 10000, half a step of 500; 9500 is a whole step away but below the
    // minimum.
    const struct {
        calc::Range range;
        // Wider than the stored type on purpose: 4294967596 is 2^32 + 300, which would turn into
        // the valid 300 if it were cut to 32 bits before the check.
        std::int64_t value;
        bool inside;
    } cases[] = {
        {calc::kEngineRpmRange, 10000, true},  {calc::kEngineRpmRange, 60000, true},
        {calc::kEngineRpmRange, 10500, true},  {calc::kEngineRpmRange, 10250, false},
        {calc::kEngineRpmRange, 9500, false},  {calc::kEngineRpmRange, 60500, false},
        {calc::kWantedDriveRange, -25, true},  {calc::kWantedDriveRange, -26, false},
        {calc::kPulleyRange, 4, false},        {calc::kPulleyRange, 81, false},
        {calc::kTyreTenthsRange, 850, true},   {calc::kTyreTenthsRange, 4294967596LL, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.range.contains(c.value), c.inside) << c.range.minimum << ".." << c.range.maximum << ": " << c.value;
}

} // namespace
