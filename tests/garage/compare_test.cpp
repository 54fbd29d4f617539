// Two setups side by side: exact input deltas, the result texts as the
// window shows them, key figures as veltrane-calc prints them, and deltas
// in their units.
#include "scratch.h"

#include <cmath>
#include <map>
#include <cstdio>
#include <numbers>
#include <sstream>

#include "calc_runner.h"
#include "worked_example.h"
#include "garage/compare.h"
#include "garage/setup.h"

namespace garagetest {
namespace {

using garage::CompareRow;

// The README's example line.
calc::StoredInputs example()
{
    return worked::kInputs;
}

// Finds a row by its machine name rather than its caption. The reference points into the vector
// passed in, so the Comparison has to outlive it. A missing name fails the test but still returns
// a row, which lets the remaining expectations run.
const CompareRow& row(const std::vector<CompareRow>& rows, std::string_view name)
{
    for (const CompareRow& r : rows)
        if (r.name == name)
            return r;
    ADD_FAILURE() << "no row " << name;
    // Static because the function returns a reference: a local row would be gone by the time the
    // caller read it.
    static const CompareRow none{};
    return none;
}

// veltrane-calc's CSV answer as column -> text.
std::map<std::string, std::string> calcRow(const std::vector<std::string>& arguments)
{
    const Outcome run = runCalc(arguments, "");
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string header, values;
    std::getline(lines, header);
    std::getline(lines, values);
    std::map<std::string, std::string> row;
    std::istringstream h(header), v(values);
    // Header and values are split in step, so each name meets the value in the same column; the
    // loop stops when either line runs out. Quoting is not understood: a comma inside a quoted
    // field would shift the columns after it.
    for (std::string name, value; std::getline(h, name, ',') && std::getline(v, value, ',');) {
        // Drops a trailing CR left by a CR LF line end. For an empty text find_last_not_of gives
        // npos, and npos + 1 wraps to 0, so the erase is still valid.
        auto trim = [](std::string& s) { s.erase(s.find_last_not_of("\r") + 1); };
        trim(name);
        trim(value);
        row[name] = value;
    }
    return row;
}

TEST(GarageCompare, ASetupAgainstItselfDiffersNowhere)
{
    const garage::Comparison c = garage::compare(example(), example());
    // The counts pin the size of each table. A row added to compare must be counted here, and
    // these are assertions because the loop below would pass on an empty table.
    ASSERT_EQ(c.inputs.size(), 14u);
    ASSERT_EQ(c.results.size(), 17u);
    ASSERT_EQ(c.figures.size(), 8u);
    for (const auto* rows : {&c.inputs, &c.results, &c.figures})
        for (const CompareRow& r : *rows) {
            EXPECT_FALSE(r.differs) << r.name;
            EXPECT_EQ(r.delta, "") << r.name;
            EXPECT_EQ(r.left, r.right) << r.name;
            EXPECT_FALSE(r.left.empty()) << r.name;
        }
}

TEST(GarageCompare, InputDeltasAreExactInTheirUnits)
{
    struct Case {
        calc::Input input;
        std::int32_t left, right;
        const char* delta;
    };
    // Tyre sizes are stored in tenths of a millimetre, so 610 to 605 is -0.5 mm. A single tooth
    // takes the singular. The drive setting is signed, with negative values towards the front: 5
    // to -3 gives -8 points.
    const Case cases[] = {
        {calc::Input::frontpulley, 35, 37, "+2 teeth"},
        {calc::Input::bakgear2, 48, 47, "-1 tooth"},
        {calc::Input::reartiresize, 610, 605, "-0.5 mm"},
        {calc::Input::fronttiresize, 619, 620, "+0.1 mm"},
        {calc::Input::fronttiresize, 300, 850, "+55.0 mm"},
        {calc::Input::enginerpm, 40000, 40500, "+500 rpm"},
        {calc::Input::reardrive_button, 0, 5, "+5 points more rear drive"},
        {calc::Input::reardrive_button, 5, -3, "-8 points, more front drive"},
    };
    for (const Case& k : cases) {
        // Both sides start from the example and differ in one input, so a second differing row
        // would mean that a change leaks into its neighbours.
        calc::StoredInputs a = example(), b = example();
        a[calc::indexOf(k.input)] = k.left;
        b[calc::indexOf(k.input)] = k.right;
        const garage::Comparison c = garage::compare(a, b);
        // The input rows stand in the order of the stored inputs, so indexOf finds the row as well
        // as the value. Rows put through inReadingOrder can't be looked up this way.
        const CompareRow& r = c.inputs[calc::indexOf(k.input)];
        EXPECT_TRUE(r.differs);
        EXPECT_EQ(r.delta, k.delta);
        int differing = 0;
        for (const CompareRow& other : c.inputs)
            differing += other.differs;
        EXPECT_EQ(differing, 1);
    }
    const garage::Comparison c = garage::compare(example(), example());
    EXPECT_EQ(c.inputs[calc::indexOf(calc::Input::reartiresize)].left, "61.0");
    EXPECT_EQ(c.inputs[calc::indexOf(calc::Input::reartiresize)].label, "Rear Tire Size (mm)");
}

TEST(GarageCompare, TextsAreTheWindowsAndFiguresThoseOfVeltraneCalc)
{
    const garage::Comparison c = garage::compare(example(), example());
    // The first two texts agree with each other: 1 - 0.998137 = 0.001863, which is 0.19% when
    // rounded.
    EXPECT_EQ(row(c.results, "drive").left, "This results in 0.19% more rear drive");
    EXPECT_EQ(row(c.results, "finalratio").left, "0.998137108792847");
    EXPECT_EQ(row(c.results, "needtire_front").left, "Required Front Tire Size 57.11mm");
    // The numbering runs against the gears: speed1 is the top speed in second gear and speed2 the
    // one in first, as the deltas of the key figures in the next test confirm.
    EXPECT_EQ(row(c.results, "speed1").left, "96.0780459660328");
    EXPECT_EQ(row(c.results, "speed2").left, "78.2858152315823");
    EXPECT_EQ(row(c.results, "klokgear2screen").left, "16T");
    // Captions for people, and the unit where a text is a bare number.
    EXPECT_EQ(row(c.results, "drive").label, "Drive");
    EXPECT_EQ(row(c.results, "klokgear2screen").label, "Clutch bell, 1st gear");
    EXPECT_EQ(row(c.results, "speed1").unit, "km/h");
    EXPECT_EQ(row(c.results, "needtire_front").unit, "");
    EXPECT_EQ(row(c.inputs, "reartiresize").unit, "mm");
    EXPECT_EQ(row(c.inputs, "bakgear1").unit, "teeth");
    EXPECT_EQ(row(c.figures, "first_rear_rollout_mm").unit, "mm per engine turn");
    EXPECT_EQ(row(c.figures, "ratio_gap").unit, "");

    // The program gets the example as a line of text, so worked::kLine and worked::kInputs must
    // describe the same setup. The answers are compared as text, digit for digit. A column missing
    // from the answer reads as an empty string and fails against the figure.
    auto shift = calcRow({"shift", "--line", worked::kLine, "--format", "csv"});
    EXPECT_EQ(row(c.figures, "first_top_speed_kmh").left, shift["first_top_speed_kmh"]);
    EXPECT_EQ(row(c.figures, "second_top_speed_kmh").left, shift["second_top_speed_kmh"]);
    EXPECT_EQ(row(c.figures, "ratio_gap").left, shift["ratio_gap"]);
    EXPECT_EQ(row(c.figures, "rpm_after_shift").left, shift["rpm_after_shift"]);

    // Rollout: pi times the tyre, per final ratio (spur * pulley_rear /
    // (bell * mid_pulley_rear) at the rear), here 1st gear: 16 / 48.
    const long double rear = std::numbers::pi_v<long double> * 61.0L * (16.0L * 24) / (48.0L * 47);
    // The final ratio is 48 * 47 / (16 * 24) = 5.875, and a tyre of 61 mm has a circumference of
    // about 191.64 mm, which makes about 32.62 mm per engine turn. The tight tolerance requires
    // the text to carry nearly full double precision.
    EXPECT_NEAR(std::stold(row(c.figures, "first_rear_rollout_mm").left), rear, 1e-12L);
}

TEST(GarageCompare, DeltasOfResultsAndFiguresAreSignedInTheirUnits)
{
    calc::StoredInputs faster = example();
    faster[calc::indexOf(calc::Input::enginerpm)] = 45000;
    garage::Comparison c = garage::compare(example(), faster);
    // Top speeds grow with the engine speed: by an eighth from 40000 to 45000.
    EXPECT_EQ(row(c.results, "speed1").delta, "+12.01 km/h"); // 96.0780459660328 / 8
    EXPECT_EQ(row(c.results, "speed2").delta, "+9.79 km/h");  // 78.2858152315823 / 8
    EXPECT_EQ(row(c.figures, "first_top_speed_kmh").delta, "+9.79 km/h");
    EXPECT_EQ(row(c.figures, "second_top_speed_kmh").delta, "+12.01 km/h");
    // 5000 rpm * (16 * 44) / (48 * 18) = 4074.07...
    EXPECT_EQ(row(c.figures, "rpm_after_shift").delta, "+4074.1 rpm");
    // Gear ratios, rollouts and the drive split follow from teeth and tyres alone, so a change of
    // engine speed must leave them equal and their deltas empty.
    EXPECT_FALSE(row(c.figures, "ratio_gap").differs);
    EXPECT_FALSE(row(c.figures, "first_rear_rollout_mm").differs);
    EXPECT_FALSE(row(c.results, "drive").differs);
    EXPECT_EQ(row(c.results, "drive").delta, "");

    // Slower back: the same amounts, negative.
    c = garage::compare(faster, example());
    EXPECT_EQ(row(c.results, "speed1").delta, "-12.01 km/h");

    // A smaller front tyre drives the front less: more rear drive, by about
    // what the two texts say.
    calc::StoredInputs smaller = example();
    smaller[calc::indexOf(calc::Input::fronttiresize)] = 590;
    // Assigned before the reference to the drive row is taken. Assigning to c again while that
    // reference is in use would leave it dangling or showing other values.
    c = garage::compare(example(), smaller);
    const CompareRow& drive = row(c.results, "drive");
    ASSERT_TRUE(drive.differs);
    // Turns the sentence into a signed number: the fixed opening is cut off, stod stops at the
    // percent sign, and the word "rear" decides the sign. "This results in 0.19% more rear drive"
    // gives 0.19, and a text about the front gives a negative number.
    auto percent = [](const std::string& text) {
        const double v = std::stod(text.substr(std::string("This results in ").size()));
        return text.find("rear") != std::string::npos ? v : -v;
    };
    const double shown = percent(drive.right) - percent(drive.left);
    EXPECT_GT(shown, 0) << drive.left << " -> " << drive.right;
    EXPECT_NE(drive.delta.find(" points more rear drive"), std::string::npos) << drive.delta;
    // Each text is rounded to two decimals and can be off by 0.005, so their difference can be off
    // by 0.01, just inside the tolerance.
    EXPECT_NEAR(std::stod(drive.delta), shown, 0.011) << drive.delta;
    EXPECT_EQ(row(c.results, "split").delta.back(), 'm');
    EXPECT_EQ(row(c.figures, "first_front_rollout_mm").delta.substr(0, 1), "-");
}

// For reading: the rows in the order people read them, the results by the
// names the other tables use, the speeds named and counted in mph.
TEST(GarageCompare, InReadingOrderNamesTheRowsAsTheTablesDo)
{
    calc::StoredInputs faster = example();
    faster[calc::indexOf(calc::Input::enginerpm)] = 45000;
    // The same comparison in km/h and in stored order, as the reference for the rows that a change
    // of speed unit must not touch.
    const garage::Comparison kmh = garage::compare(example(), faster);
    const garage::Comparison c = garage::inReadingOrder(garage::compare(example(), faster, calc::SpeedUnit::mph));
    ASSERT_EQ(c.inputs.size(), kmh.inputs.size());
    ASSERT_EQ(c.results.size(), kmh.results.size());
    for (std::size_t i = 0; i < c.inputs.size(); ++i)
        EXPECT_EQ(c.inputs[i].name, calc::inputInfo(calc::kInputReadingOrder[i]).name);
    // The reordered rows are matched to the reference through the enum value, which is the row's
    // index in stored order. The two speeds are left out because their numbers differ between km/h
    // and mph.
    for (std::size_t i = 0; i < c.results.size(); ++i) {
        const calc::Result which = calc::kResultReadingOrder[i];
        EXPECT_EQ(c.results[i].label, calc::resultLabel(which));
        if (which != calc::Result::speed1 && which != calc::Result::speed2)
            EXPECT_EQ(c.results[i].left, kmh.results[static_cast<std::size_t>(which)].left);
    }
    // Fixed names at known places, because the loops above take their order from the same tables
    // and would follow along if those were reordered.
    EXPECT_EQ(c.inputs.front().name, "frontpulley");
    EXPECT_EQ(c.results[1].name, "inner_crossover_pulley");
    EXPECT_EQ(c.results.back().name, "second_top_speed_mph");
    // 96.0780459660328 km/h / 1.609344 = 59.7001... mph, an eighth of it more.
    EXPECT_EQ(c.results.back().left.substr(0, 7), "59.7001");
    EXPECT_EQ(c.results.back().delta, "+7.46 mph");
    EXPECT_EQ(row(c.figures, "second_top_speed_mph").delta, "+7.46 mph");
    EXPECT_EQ(row(c.figures, "first_top_speed_mph").unit, "mph");
}

} // namespace
} // namespace garagetest

// The conditions as the garage window and the setup sheet say them.
TEST(GarageTexts, ConditionsSayWhatWasNotedAndNothingElse)
{
    // The temperature is optional and in tenths of a degree: 0 is a reading and prints as 0.0,
    // while an empty optional prints nothing. The comma appears when both surface and temperature
    // are given.
    const struct {
        const char* surface;
        std::optional<std::int32_t> tenths;
        const char* text;
    } cases[] = {
        {"carpet", 215, "carpet, 21.5 \u00b0C"},
        {"carpet", std::nullopt, "carpet"},
        {"", -32, "-3.2 \u00b0C"},
        {"", 0, "0.0 \u00b0C"},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        garage::Setup s;
        s.surface = c.surface;
        s.temperatureTenths = c.tenths;
        EXPECT_EQ(garage::conditionsText(s), c.text) << c.surface;
    }
    EXPECT_EQ(garage::temperatureText(700), "70.0 \u00b0C");
    EXPECT_EQ(garage::temperatureText(std::nullopt), "");
}
