// Tyre wear over a run: the rounding of the worn tyres, each row as the
// window shows it, and the front tyre to fit new.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "calc/decimaltext.h"
#include "calc/drive.h"
#include "drive_case.h"
#include "calc/gearing.h"
#include "calc/inputs.h"
#include "reference_drive.h"
#include "calc/wear.h"
#include "workbench_model.h"
#include "ext_literal.h"

namespace {

using exact::DriveCase;

// Tyres are held in tenths, so 610 and 600 mean 61.0 rear and 60.0 front. The last number is the
// wanted drive percentage: 5 asks for more rear drive, 0 for equal drive and -3 for more front
// drive, as the front tyre cases below use it.
const DriveCase kKorvellT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 610, 600, 40000, 5};

// new - wear * step / steps, the tyre in tenths and the wear in thousandths,
// to the nearest tenth with a half away from zero.
TEST(Wear, WornTyreRounding)
{
    const struct {
        std::int32_t newTenths, wearThousandths, step, steps, want;
    } cases[] = {
        {610, 500, 0, 2, 610},   // new
        {610, 500, 2, 2, 605},   // worn through
        {610, 500, 1, 2, 608},   // 60.75 -> 60.8, a half up
        {610, 300, 1, 2, 609},   // 60.85 -> 60.9
        {610, 500, 1, 4, 609},   // 60.875
        {610, 500, 3, 4, 606},   // 60.625
        {610, 1000, 1, 3, 607},  // 60.666...
        {610, 1000, 2, 3, 603},  // 60.333...
        {610, 100, 1, 10, 610},  // 60.99 -> 61.0
        {610, -500, 1, 2, 613},  // a tyre that grows: 61.25 -> 61.3
        {0, 500, 1, 2, -3},      // below zero a half goes down: -0.25 -> -0.3
        {0, -500, 1, 2, 3},
        {2, 500, 1, 2, -1},      // -0.05, a half below zero: -0.1
        {3, 500, 1, 2, 1},       // 0.05: 0.1
        {850, 85000, 7, 10, 255},
        // A 45-minute final at 0.044 mm a minute: 1.98 mm over the race.
        {610, 1980, 1, 45, 610},  // 60.956
        {610, 1980, 12, 45, 605}, // 60.472
        {610, 1980, 45, 45, 590}, // 59.02
        {610, 50, 1, 1, 610},     // 60.995: not yet a half
        {610, 150, 1, 1, 609},    // 60.85 exactly: a half, away from zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc::wornTenths(c.newTenths, c.wearThousandths, c.step, c.steps), c.want)
            << c.newTenths << " - " << c.wearThousandths << " * " << c.step << " / " << c.steps;
}

// The defining property over many cases: the result is within half a tenth
// of the exact value, and an exact half goes away from zero.
TEST(Wear, WornTyreIsTheNearestTenth)
{
    for (std::int32_t steps = 1; steps <= 12; ++steps)
        for (std::int32_t step = 0; step <= steps; ++step)
            for (std::int32_t wear = -3000; wear <= 3000; wear += 25)
                for (const std::int32_t tyre : {0, 3, 300, 611, 850}) {
                    const std::int32_t got = calc::wornTenths(tyre, wear, step, steps);
                    // exact value in tenths = scaled / (100 steps)
                    const std::int64_t den = 100 * std::int64_t{steps};
                    const std::int64_t scaled = std::int64_t{tyre} * den - std::int64_t{wear} * step;
                    const std::int64_t twiceError = 2 * (std::int64_t{got} * den - scaled); // in units of 1/(2 den)
                    ASSERT_LE(std::llabs(twiceError), den) << tyre << ' ' << wear << ' ' << step << '/' << steps;
                    if (std::llabs(twiceError) == den) { // a tie
                        ASSERT_EQ(twiceError > 0, scaled > 0) << tyre << ' ' << wear << ' ' << step << '/' << steps;
                    }
                }
}

// A race is the wear per minute times the minutes, exactly, one step a
// minute; its texts carry every digit the wear has.
TEST(Wear, RaceLengthAndItsTexts)
{
    const struct {
        const char* what;
        calc::WearRequest request;
        calc::WearRequest want;
        const char* text;
    } cases[] = {
        {"45-minute final", calc::raceWear(45, 30, 44), {1350, 1980, 45, true},
         "rear 1.98 mm, front 1.35 mm over 45 minutes (rear 0.044, front 0.03 mm a minute)"},
        {"window's race default", calc::raceWear(calc::kRaceMinutes.standard, calc::kFrontWearPerMinute.standard,
                                                 calc::kRearWearPerMinute.standard),
         {1000, 1500, 5, true}, "rear 1.5 mm, front 1.0 mm over 5 minutes (rear 0.3, front 0.2 mm a minute)"},
        {"one minute", calc::raceWear(1, 1, 0), {1, 0, 1, true},
         "rear 0.0 mm, front 0.001 mm over 1 minute (rear 0.0, front 0.001 mm a minute)"},
        {"defaults over the run", calc::defaultWearRequest(), {2000, 3000, 10, false},
         "rear 3.0 mm, front 2.0 mm over 10 steps"},
        {"one step", calc::wearOverRun(5, 0, 1), {500, 0, 1, false}, "rear 0.0 mm, front 0.5 mm over 1 step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(std::tie(c.request.frontWearThousandths, c.request.rearWearThousandths, c.request.steps,
                           c.request.byMinute),
                  std::tie(c.want.frontWearThousandths, c.want.rearWearThousandths, c.want.steps, c.want.byMinute));
        EXPECT_EQ(calc::wearRunText(c.request), c.text);
    }
    EXPECT_THROW(calc::raceWear(1000, 2147484, 0), std::invalid_argument);

    // The final's last row: 2.0 mm off the rear tyre as the window shows it.
    const auto rows = calc::wearRun(toInputs(kKorvellT1), calc::raceWear(45, 0, 44));
    ASSERT_EQ(rows.size(), 46u);
    EXPECT_EQ(rows.back().rearTenths, 590);
    EXPECT_EQ(rows.back().frontTenths, 600);

    const struct {
        std::int64_t thousandths;
        const char* text;
    } texts[] = {{0, "0.0"}, {2000, "2.0"}, {1980, "1.98"}, {44, "0.044"}, {5, "0.005"}, {-50, "-0.05"},
                 {-1, "-0.001"}, {55000, "55.0"}, {123456, "123.456"}};
    for (const auto& t : texts)
        EXPECT_EQ(calc::thousandthsText(t.thousandths), t.text);
}

TEST(Wear, EveryRowIsWhatTheWindowShowsForItsTyres)
{
    const calc::DriveInputs in = toInputs(kKorvellT1);
    const calc::WearRequest request{.frontWearThousandths = 1500, .rearWearThousandths = 2500, .steps = 4};
    const std::vector<calc::WearRow> rows = calc::wearRun(in, request);
    ASSERT_EQ(rows.size(), 5u);
    const std::int32_t rear[] = {610, 604, 598, 591, 585};  // 61.0 - 2.5 i / 4: 60.375 -> 60.4, 59.125 -> 59.1
    const std::int32_t front[] = {600, 596, 593, 589, 585}; // 60.0 - 1.5 i / 4: 59.625 -> 59.6, 59.25 -> 59.3
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const calc::WearRow& r = rows[i];
        EXPECT_EQ(r.step, static_cast<std::int32_t>(i));
        EXPECT_EQ(r.rearTenths, rear[i]);
        EXPECT_EQ(r.frontTenths, front[i]);
        DriveCase worn = kKorvellT1;
        worn.rearTenths = r.rearTenths;
        worn.frontTenths = r.frontTenths;
        const auto want = exact::referenceTexts(worn, ".");
        EXPECT_EQ(std::vector<std::string>(r.texts.begin(), r.texts.end()),
                  std::vector<std::string>(want.begin(), want.end()));
        const exact::DriveQuantities q = exact::referenceQuantities(worn);
        EXPECT_EQ(r.drivePercentage, exact::toLongDouble(exact::windowSignedDrivePercentage(worn)));
        EXPECT_EQ(r.driveRatio, exact::toLongDouble(q.driveRatio));
        EXPECT_EQ(r.secondTopSpeedKmh, exact::toLongDouble(q.speed1));
        EXPECT_EQ(r.firstTopSpeedKmh, exact::toLongDouble(q.speed2));
    }
    // New tyres: the window's worked example.
    EXPECT_EQ(rows[0].texts[static_cast<std::size_t>(calc::Result::drive)], "This results in 0.19% more rear drive");
    EXPECT_EQ(rows[0].texts[static_cast<std::size_t>(calc::Result::speed1)], "96.0780459660328");
}

TEST(Wear, SheetColumnsAndTyreTexts)
{
    const calc::DriveInputs in = toInputs(kKorvellT1);
    const auto rows = calc::wearRun(in, {.frontWearThousandths = 1000, .rearWearThousandths = 500, .steps = 2});
    const calc::Sheet s = calc::wearSheet(rows, calc::SpeedUnit::kmh);
    // What changes over the run, by the names the other tables use, 1st
    // gear before 2nd; the teeth and the wanted drive are the heading's.
    const std::vector<std::string> columns{"step",  "rear_tyre_mm", "front_tyre_mm",     "drive_ratio",
                                           "drive", "split",        "front_tyre_needed", "first_top_speed_kmh",
                                           "second_top_speed_kmh"};
    EXPECT_EQ(s.names(), columns);
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.rows[0][1].text, "61.0");
    EXPECT_EQ(s.rows[1][1].text, "60.8"); // 60.75
    EXPECT_EQ(s.rows[2][1].text, "60.5");
    EXPECT_EQ(s.rows[1][2].text, "59.5");
    EXPECT_EQ(s.rows[2][2].text, "59.0");
    EXPECT_EQ(s.rows[2][1].value, calc::tyreFromTenths(605));
    EXPECT_EQ(s.rows[0][3].text, "0.998137108792847");
    EXPECT_TRUE(s.rows[0][3].number);
    EXPECT_FALSE(s.rows[0][4].number);
    EXPECT_EQ(s.rows[0][5].text, "1 mm");
    EXPECT_FALSE(s.rows[0][5].number);
    EXPECT_EQ(s.rows[0][7].text, rows[0].texts[static_cast<std::size_t>(calc::Result::speed2)]); // 1st gear
    EXPECT_EQ(s.rows[0][8].text, rows[0].texts[static_cast<std::size_t>(calc::Result::speed1)]);

    const calc::Sheet mph = calc::wearSheet(rows, calc::SpeedUnit::mph);
    EXPECT_EQ(mph.columns[7].name, "first_top_speed_mph");
    EXPECT_EQ(mph.columns[8].name, "second_top_speed_mph");
    EXPECT_EQ(mph.rows[0][8].text, "59.7001299697472");
    EXPECT_EQ(mph.rows[0][8].value, s.rows[0][8].value / 1.609344_ext);

    // The heading: the teeth, 1st gear before 2nd, and the wanted drive.
    const auto heading = calc::wearHeading(rows);
    std::vector<std::string> said;
    for (const auto& [result, text] : heading)
        said.push_back(std::string(calc::resultLabel(result)) + ": " + text);
    EXPECT_EQ(said, (std::vector<std::string>{"Front pulley: 35T", "Inner crossover pulley: 19T",
                                              "Outer crossover pulley: 22T", "Rear side pulley: 21T",
                                              "Rear middle pulley: 24T", "Rear pulley: 47T",
                                              "Clutch bell, 1st gear: 16T", "Spur gear, 1st gear: 48T",
                                              "Clutch bell, 2nd gear: 18T", "Spur gear, 2nd gear: 44T",
                                              "Wanted: For 5% more reardrive"}));
    EXPECT_TRUE(calc::wearHeading({}).empty());
}

TEST(Wear, TenthsTexts)
{
    // -5 is the case to watch: in C++ -5 / 10 is 0, which has lost the sign, so the minus of
    // "-0.5" cannot come from the whole part.
    const struct {
        std::int32_t tenths;
        const char* text;
    } cases[] = {{610, "61.0"}, {605, "60.5"}, {0, "0.0"}, {5, "0.5"}, {-5, "-0.5"}, {-123, "-12.3"}, {850, "85.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(calc::tenthsText(c.tenths), c.text);
}

// (1 - n/100) * (rear - rear wear / 2) * rear belt / front belt + front wear / 2,
// the text that of the exact value.
TEST(Wear, FrontTyreToFitNew)
{
    const struct {
        const char* what;
        DriveCase setup;
        std::int32_t frontWear, rearWear; // thousandths
        const char* text;
    } cases[] = {
        // Without wear, the window's required front tyre for the same inputs.
        {"worked example", kKorvellT1, 0, 0, "57.11"},
        {"worked example, equal drive", {35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 610, 600, 40000, 0}, 0, 0, "60.11"},
        {"worked example, 3% more front", {35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 610, 600, 40000, -3}, 0, 0,
         "61.92"},
        // 0.95 * 59.75 * 18480 / 18753 + 1.0 = 56.936...
        {"worn", kKorvellT1, 2000, 2500, "56.94"},
        // Equal belts: 0.95 * (61.0 - 0.1) = 57.855 exactly, a half that goes up.
        {"a half", {20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 610, 600, 40000, 5}, 0, 200, "57.86"},
        // 0.95 * (61.0 - 0.15) + 0.05 = 57.8575 -> 57.86; 0.97 * 60.95 = 59.1215 -> 59.12
        {"odd wear", {20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 610, 600, 40000, 5}, 100, 300, "57.86"},
        {"odd wear, 3%", {20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 610, 600, 40000, 3}, 0, 100, "59.12"},
        // A 45-minute final at 0.044 mm a minute on the rear: 0.95 * (61.0 - 0.99) = 57.0095.
        {"a race's thousandths", {20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 610, 600, 40000, 5}, 0, 1980, "57.01"},
        // 0.95 * (61.0 - 0.0025) + 0.0005 = 57.948125 -> 57.95
        {"a thousandth", {20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 610, 600, 40000, 5}, 1, 5, "57.95"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const calc::FrontTyreToFit fit = calc::frontTyreToFitNew(
            toInputs(c.setup), {.frontWearThousandths = c.frontWear, .rearWearThousandths = c.rearWear, .steps = 10});
        EXPECT_EQ(fit.text, c.text);
        // The value: one division of exact integers.
        const exact::Dyadic value = exact::add(
            exact::preciseProduct(
                exact::preciseProduct(exact::precise(100 - c.setup.wanted, 100),
                                      exact::precise(200 * c.setup.rearTenths - c.rearWear, 2000)),
                exact::precise(std::int64_t{c.setup.mid_pulley_rear} * c.setup.frontpulley * c.setup.outercrossover,
                               std::int64_t{c.setup.pulley_rear} * c.setup.innercrossover * c.setup.side_pulley_rear)),
            exact::precise(c.frontWear, 2000));
        EXPECT_EQ(fit.value, exact::toLongDouble(exact::roundTo(value, exact::kExtendedBits)));
    }
}

TEST(Wear, RefusesNoStepsAndTyresOffTenths)
{
    calc::DriveInputs in = toInputs(kKorvellT1);
    EXPECT_THROW(calc::wearRun(in, {.frontWearThousandths = 100, .rearWearThousandths = 100, .steps = 0}), std::invalid_argument);
    EXPECT_THROW(calc::wornTenths(610, 5, 1, 0), std::invalid_argument);
    in.reartiresize = 61.05_ext;
    EXPECT_THROW(calc::wearRun(in, {.frontWearThousandths = 100, .rearWearThousandths = 100, .steps = 2}), std::invalid_argument);
}

} // namespace
