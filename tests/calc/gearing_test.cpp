// Gear terms, the shift between the gears, and the gear table: worked
// values, the window's own texts, and an exact model on random setups.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "calc/drive.h"
#include "drive_case.h"
#include "calc/drivemath.h"
#include "calc/gearing.h"
#include "calc/inputs.h"
#include "recording_sink.h"
#include "reference_drive.h"
#include "calc/sheet.h"
#include "workbench_model.h"
#include "ext_literal.h"

namespace {

using exact::DriveCase;

// After the six pulleys come the clutch bells 18 and 16, then the spur gears 44 and 48. Pair 1 is
// therefore 18/44, which is the second gear, and pair 2 is 16/48, the first. The tyres are in
// tenths: 610 is 61.0.
const DriveCase kKorvellT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 610, 600, 40000, 5};

std::string text(calc::ext v)
{
    return calc::numberText(v);
}

// Korvell T1: 1st gear 16/48, 2nd gear 18/44; tyres 61.0 rear, 60.0 front.
TEST(GearTerms, WorkedValuesForBothGearsOfAPreset)
{
    const calc::DriveInputs in = toInputs(kKorvellT1);
    // The first row by hand: the gearbox gives 48 / 16 = 3, the rear belts 3 * 47 / 24 = 5.875,
    // and the front belts 3 * (35 * 22) / (19 * 21) = 5.789. A rollout is the tyre's circumference
    // over the final ratio, so the rear one is 61.0 * pi / 5.875 = 32.619 mm.
    const struct {
        const char* gear;
        calc::Gear g;
        const char *gearbox, *rearFinal, *frontFinal, *rearRollout, *frontRollout;
    } cases[] = {
        {"1st", calc::firstGear(in), "3", "5.875", "5.78947368421053", "32.6190896798259", "32.558323864476"},
        {"2nd", calc::secondGear(in), "2.44444444444444", "4.78703703703704", "4.71734892787524", "40.0325191525137",
         "39.9579429245842"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gear);
        EXPECT_EQ(text(calc::gearboxRatio(c.g)), c.gearbox);
        EXPECT_EQ(text(calc::rearFinalRatio(in, c.g)), c.rearFinal);
        EXPECT_EQ(text(calc::frontFinalRatio(in, c.g)), c.frontFinal);
        EXPECT_EQ(text(calc::rearRollout(in, c.g)), c.rearRollout);
        EXPECT_EQ(text(calc::frontRollout(in, c.g)), c.frontRollout);
    }
    // Guards the crossed numbering: firstGear must read pair 2 and secondGear pair 1. Swapped
    // gears would still give plausible ratios.
    EXPECT_EQ(calc::firstGear(in).clutchBell, 16);
    EXPECT_EQ(calc::firstGear(in).spurGear, 48);
    EXPECT_EQ(calc::secondGear(in).clutchBell, 18);
    EXPECT_EQ(calc::secondGear(in).spurGear, 44);
}

// A ratio of tooth products is one division: over the whole gear table the
// value is the exact quotient rounded once, which a product of two rounded
// ratios often is not.
TEST(GearTerms, IntegerRatiosAreRoundedOnce)
{
    const calc::DriveInputs in = toInputs(kKorvellT1);
    // Counts the pairs for which the obvious formula misses the correctly rounded result.
    int twiceRoundedDiffers = 0;
    for (std::int32_t bell = calc::kClutchBellRange.minimum; bell <= calc::kClutchBellRange.maximum; ++bell) {
        for (std::int32_t spur = calc::kSpurGearRange.minimum; spur <= calc::kSpurGearRange.maximum; ++spur) {
            const calc::Gear g{bell, spur};
            const exact::GearModel m = exact::gearModel(kKorvellT1, bell, spur);
            const calc::ext rear = calc::rearFinalRatio(in, g);
            ASSERT_EQ(rear, exact::toLongDouble(exact::roundTo(m.rearFinalRatio, exact::kExtendedBits)))
                << bell << '/' << spur;
            ASSERT_EQ(calc::frontFinalRatio(in, g),
                      exact::toLongDouble(exact::roundTo(m.frontFinalRatio, exact::kExtendedBits)))
                << bell << '/' << spur;
            // This form rounds the gear ratio, the belt ratio and then their product, so its last
            // bit can differ from that of a single division.
            if (rear != (calc::ext(spur) / bell) * (47.0_ext / 24))
                ++twiceRoundedDiffers;
        }
    }
    // If no pair differed, the equalities above would hold for the careless formula as well and
    // would prove nothing about rounding once.
    EXPECT_GT(twiceRoundedDiffers, 0);
}

// The shift: the worked setup, gears that cross (1st taller than 2nd),
// equal gears and the extremes of the gearbox.
TEST(Shift, GapRpmAfterAndDrop)
{
    // In the worked setup the gap is (48 * 18) / (16 * 44) = 864 / 704 = 1.22727. The rpm after
    // the shift is 40000 / 1.22727 = 32592.6, and the drop is 100 * (1 - 704 / 864) = 18.5%. The
    // drop does not depend on the shift rpm, as the second row shows. With crossed gears the gap
    // is below 1, so the engine speeds up and the drop is negative.
    const struct {
        const char* what;
        std::int32_t k1, k2, b1, b2; // klokgear1, klokgear2, bakgear1, bakgear2
        std::int32_t shiftRpm;
        const char *gap, *after, *drop;
    } cases[] = {
        {"worked setup", 18, 16, 44, 48, 40000, "1.22727272727273", "32592.5925925926", "18.5185185185185"},
        {"worked setup, lower shift", 18, 16, 44, 48, 30000, "1.22727272727273", "24444.4444444444",
         "18.5185185185185"},
        {"gears crossed", 16, 20, 48, 40, 30000, "0.666666666666667", "45000", "-50"},
        {"equal gears", 18, 18, 44, 44, 40000, "1", "40000", "0"},
        {"same ratio, other teeth", 20, 10, 40, 20, 25000, "1", "25000", "0"},
        {"widest gap", 25, 10, 35, 60, 60000, "4.28571428571429", "14000", "76.6666666666667"},
        {"widest crossing", 10, 25, 60, 35, 10000, "0.233333333333333", "42857.1428571429", "-328.571428571429"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DriveCase dc = kKorvellT1;
        // Only the teeth of the two gears change; belts and tyres stay those of the preset.
        dc.klokgear1 = c.k1;
        dc.klokgear2 = c.k2;
        dc.bakgear1 = c.b1;
        dc.bakgear2 = c.b2;
        const calc::DriveInputs in = toInputs(dc);
        const calc::ShiftTerms t = calc::shiftTerms(in, c.shiftRpm);
        EXPECT_EQ(text(t.ratioGap), c.gap);
        EXPECT_EQ(text(t.rpmAfterShift), c.after);
        EXPECT_EQ(text(t.rpmDropPercent), c.drop);
        // The fields must equal the separate functions exactly. The quotient of the two final
        // ratios further down is rounded in more steps, so it gets a small tolerance.
        EXPECT_EQ(t.ratioGap, calc::ratioGap(calc::firstGear(in), calc::secondGear(in)));
        EXPECT_EQ(t.firstRearFinalRatio, calc::rearFinalRatio(in, calc::firstGear(in)));
        EXPECT_EQ(t.secondRearFinalRatio, calc::rearFinalRatio(in, calc::secondGear(in)));
        // The gap is the quotient of the two rear final ratios, whose belts cancel.
        EXPECT_NEAR(calc::roundedToDouble(t.ratioGap),
                    calc::roundedToDouble(t.firstRearFinalRatio / t.secondRearFinalRatio), 1e-15);
    }
}

// Top speeds are the window's: speed2 is 1st gear, speed1 2nd gear; the
// speed at the shift is 1st gear's at the shift rpm.
TEST(Shift, SpeedsAreTheWindowsTexts)
{
    // A shift rpm of 31500 differs from the setup's 40000, so a sheet that mixed up the two engine
    // speeds would fail. At 40000 alone such a mistake would not show.
    for (const std::int32_t shiftRpm : {40000, 31500}) {
        const calc::DriveInputs in = toInputs(kKorvellT1);
        RecordingSink window;
        calc::recalculate(in, window, ".");
        const calc::Sheet s = calc::shiftSheet(in, shiftRpm, calc::SpeedUnit::kmh);
        ASSERT_EQ(s.rows.size(), 1u);
        const auto& row = s.rows[0];
        EXPECT_EQ(row[static_cast<std::size_t>(s.column("first_top_speed_kmh"))].text, *window.text(calc::Result::speed2));
        EXPECT_EQ(row[static_cast<std::size_t>(s.column("second_top_speed_kmh"))].text,
                  *window.text(calc::Result::speed1));

        // The window has no shift rpm of its own, so the expected text comes from a second
        // recalculation with the setup's rpm replaced.
        DriveCase atShift = kKorvellT1;
        atShift.rpm = shiftRpm;
        RecordingSink windowAtShift;
        calc::recalculate(toInputs(atShift), windowAtShift, ".");
        EXPECT_EQ(row[static_cast<std::size_t>(s.column("speed_at_shift_kmh"))].text,
                  *windowAtShift.text(calc::Result::speed2));
    }
    // Column 6 is the speed at the shift. Shifting at the setup's own rpm makes it equal to the
    // first gear's top speed.
    EXPECT_EQ(calc::shiftSheet(toInputs(kKorvellT1), 40000, calc::SpeedUnit::kmh).rows[0][6].text, "78.2858152315823");
}

TEST(Shift, SheetColumnsAndRowInOrder)
{
    // The columns are checked by position as well as by name, because other tests and the mph
    // checks below index the row directly.
    const calc::Sheet s = calc::shiftSheet(toInputs(kKorvellT1), 40000, calc::SpeedUnit::kmh);
    const std::vector<std::string> columns{"shift_rpm",        "first_rear_final_ratio", "second_rear_final_ratio",
                                           "ratio_gap",        "rpm_after_shift",        "rpm_drop_percent",
                                           "speed_at_shift_kmh", "first_top_speed_kmh",  "second_top_speed_kmh"};
    EXPECT_EQ(s.names(), columns);
    std::vector<std::string> texts;
    for (const calc::Cell& c : s.rows.at(0)) {
        EXPECT_TRUE(c.number);
        texts.push_back(c.text);
    }
    const std::vector<std::string> want{"40000", "5.875", "4.78703703703704", "1.22727272727273", "32592.5925925926",
                                        "18.5185185185185", "78.2858152315823", "78.2858152315823", "96.0780459660328"};
    EXPECT_EQ(texts, want);

    const calc::Sheet mph = calc::shiftSheet(toInputs(kKorvellT1), 40000, calc::SpeedUnit::mph);
    EXPECT_EQ(mph.columns[6].name, "speed_at_shift_mph");
    EXPECT_EQ(mph.columns[8].name, "second_top_speed_mph");
    EXPECT_EQ(mph.rows.at(0)[8].text, "59.7001299697472");
    // The exact comparison requires the conversion to start from the unrounded km/h value.
    // Dividing the 15-digit text would give a slightly different number.
    EXPECT_EQ(mph.rows[0][8].value, s.rows[0][8].value / 1.609344_ext);
    // The unit affects the speed columns only; a ratio keeps its text.
    EXPECT_EQ(mph.rows[0][3].text, s.rows[0][3].text);
}

// Requests every pair in the allowed ranges, in ascending order. The slot is left as it comes, so
// a test that wants the two shift columns sets slot and shiftRpm itself.
calc::TableRequest wholeTable(std::int32_t rpm)
{
    calc::TableRequest r;
    for (std::int32_t c = calc::kClutchBellRange.minimum; c <= calc::kClutchBellRange.maximum; ++c)
        r.clutchBells.push_back(c);
    for (std::int32_t s = calc::kSpurGearRange.minimum; s <= calc::kSpurGearRange.maximum; ++s)
        r.spurGears.push_back(s);
    r.rpm = rpm;
    return r;
}

const calc::Cell& cell(const calc::Sheet& s, const std::vector<calc::Cell>& row, const char* column)
{
    // A name that is not found gives a negative index. The expectation records it with the
    // column's name, and at() then throws on the converted index instead of reading outside the
    // row.
    const int c = s.column(column);
    EXPECT_GE(c, 0) << column;
    return row.at(static_cast<std::size_t>(c));
}

// The pointer leads into the sheet's own rows, so it is good only while that sheet exists
// unchanged. A pair that is not in the table gives nullptr.
const std::vector<calc::Cell>* findRow(const calc::Sheet& s, calc::Gear g)
{
    // Relies on the clutch bell being column 0 and the spur gear column 1, as
    // WholeRangesInClutchBellOrder checks.
    for (const auto& row : s.rows)
        if (row[0].value == g.clutchBell && row[1].value == g.spurGear)
            return &row;
    return nullptr;
}

TEST(GearTable, WholeRangesInClutchBellOrder)
{
    const calc::Sheet s = calc::gearTable(toInputs(kKorvellT1), wholeTable(40000));
    const std::vector<std::string> columns{"clutch_bell",       "spur_gear",       "gearbox_ratio",
                                           "rear_final_ratio",  "front_final_ratio", "rear_rollout_mm",
                                           "front_rollout_mm",  "engine_rpm",      "top_speed_kmh"};
    EXPECT_EQ(s.names(), columns);
    // Clutch bells 10 to 25 are 16 values and spur gears 35 to 60 are 26, and 16 * 26 = 416.
    ASSERT_EQ(s.rows.size(), 416u);
    EXPECT_EQ(s.rows.front()[0].text, "10");
    EXPECT_EQ(s.rows.front()[1].text, "35");
    EXPECT_EQ(s.rows[1][1].text, "36");
    // The spur gear runs fastest, so row 26 is the first one of the second clutch bell.
    EXPECT_EQ(s.rows[26][0].text, "11");
    EXPECT_EQ(s.rows.back()[0].text, "25");
    EXPECT_EQ(s.rows.back()[1].text, "60");
    for (const auto& row : s.rows)
        ASSERT_EQ(row.size(), columns.size());
}

// A table row at the setup's engine speed shows the window's speed texts
// for the setup's own gears, in km/h and in mph.
TEST(GearTable, RowsOfTheSetupsGearsShowTheWindowsSpeeds)
{
    for (const std::int32_t rpm : {40000, 10000, 60000}) {
        DriveCase dc = kKorvellT1;
        // The setup's rpm and the table's rpm are kept equal, since the window takes its speed
        // from the setup and the table from the request.
        dc.rpm = rpm;
        const calc::DriveInputs in = toInputs(dc);
        RecordingSink window;
        calc::recalculate(in, window, ".");
        const calc::Sheet s = calc::gearTable(in, wholeTable(rpm));
        const auto* first = findRow(s, calc::firstGear(in));
        const auto* second = findRow(s, calc::secondGear(in));
        // Both rows must exist before the pointers are followed below.
        ASSERT_TRUE(first && second);
        EXPECT_EQ(cell(s, *first, "top_speed_kmh").text, *window.text(calc::Result::speed2)) << rpm;
        EXPECT_EQ(cell(s, *second, "top_speed_kmh").text, *window.text(calc::Result::speed1)) << rpm;
        EXPECT_EQ(cell(s, *first, "engine_rpm").text, std::to_string(rpm));

        calc::TableRequest mphRequest = wholeTable(rpm);
        mphRequest.unit = calc::SpeedUnit::mph;
        const calc::Sheet mph = calc::gearTable(in, mphRequest);
        EXPECT_EQ(mph.columns.back().name, "top_speed_mph");
        const auto* firstMph = findRow(mph, calc::firstGear(in));
        // The mph value is compared with the km/h value divided by 1.609344, so the two tables
        // must agree to the last bit.
        EXPECT_EQ(cell(mph, *firstMph, "top_speed_mph").value, cell(s, *first, "top_speed_kmh").value / 1.609344_ext);
    }
}

// With a slot the pair is tried as that gear against the setup's other one;
// the setup's own pair reproduces the shift.
TEST(GearTable, SlotColumnsMatchTheShiftOfThatPair)
{
    const calc::DriveInputs in = toInputs(kKorvellT1);
    const struct {
        calc::GearSlot slot;
        calc::Gear own;
    } slots[] = {{calc::GearSlot::first, calc::firstGear(in)}, {calc::GearSlot::second, calc::secondGear(in)}};
    for (const auto& sl : slots) {
        // The table runs at 40000 rpm while the shift is at 35000, which makes a column that used
        // the wrong one visible.
        calc::TableRequest r = wholeTable(40000);
        r.slot = sl.slot;
        r.shiftRpm = 35000;
        const calc::Sheet s = calc::gearTable(in, r);
        // Setting a slot adds two columns to the nine of the plain table.
        ASSERT_EQ(s.columns.size(), 11u);
        EXPECT_EQ(s.columns[9].name, "ratio_gap");
        EXPECT_EQ(s.columns[10].name, "rpm_after_shift");
        const calc::Sheet shift = calc::shiftSheet(in, 35000, calc::SpeedUnit::kmh);
        const auto* own = findRow(s, sl.own);
        ASSERT_TRUE(own);
        // Columns 3 and 4 of the shift sheet are the gap and the rpm after the shift, which the
        // table holds in columns 9 and 10.
        EXPECT_EQ((*own)[9].text, shift.rows[0][3].text);
        EXPECT_EQ((*own)[10].text, shift.rows[0][4].text);

        // Another pair: 20/40 as first gear against 18/44 is a gap of
        // (40 * 18) / (20 * 44); as second gear against 16/48, (48 * 20) / (16 * 40).
        const auto* other = findRow(s, {20, 40});
        ASSERT_TRUE(other);
        const bool asFirst = sl.slot == calc::GearSlot::first;
        // As first gear the gap is 720 / 880 = 0.818, below 1, so the engine speed rises to 35000
        // * 880 / 720 = 42777.8. As second gear it is 960 / 640 = 1.5, and the speed falls to
        // 35000 / 1.5 = 23333.3.
        EXPECT_EQ((*other)[9].value, asFirst ? 720.0_ext / 880 : 960.0_ext / 640);
        EXPECT_EQ((*other)[9].text, asFirst ? "0.818181818181818" : "1.5");
        EXPECT_EQ((*other)[10].text, asFirst ? "42777.7777777778" : "23333.3333333333");
    }
}

TEST(GearTable, ListsKeepTheirOrder)
{
    calc::TableRequest r;
    // Neither list is sorted, so a table that sorted its input would fail. The clutch bells form
    // the outer loop.
    r.clutchBells = {19, 16};
    r.spurGears = {48, 44, 60};
    r.rpm = 20000;
    const calc::Sheet s = calc::gearTable(toInputs(kKorvellT1), r);
    std::vector<std::string> pairs;
    for (const auto& row : s.rows)
        pairs.push_back(row[0].text + "/" + row[1].text);
    EXPECT_EQ(pairs, (std::vector<std::string>{"19/48", "19/44", "19/60", "16/48", "16/44", "16/60"}));
}

// Uniform setups and gears from a fixed seed; every quantity against the
// exact model: texts as the exact values print (but at a rounding boundary),
// ratios of tooth products bit for bit, top speeds as the window's model.
TEST(GearTerms, RandomSetupsAgainstTheExactModel)
{
    std::mt19937_64 rng(1211);
    int failures = 0;
    // The loop ends early once ten failures are counted, since one wrong formula would otherwise
    // fail in nearly every setup. The setup in progress is still checked to its end.
    for (int n = 0; n < 600 && failures < 10; ++n) {
        const DriveCase c = randomDriveCase(rng);
        const calc::DriveInputs in = toInputs(c);
        // Values in braces are evaluated from left to right, so the clutch bell is always drawn
        // first and the seed gives the same gears with every compiler.
        const calc::Gear g{pick(rng, calc::kClutchBellRange), pick(rng, calc::kSpurGearRange)};
        // The two engine speeds are drawn apart from the setup's own, so a function that took the
        // rpm from the setup instead of its argument would be caught.
        const std::int32_t rpm = pick(rng, calc::kEngineRpmRange);
        const std::int32_t shiftRpm = pick(rng, calc::kEngineRpmRange);
        const calc::Gear first = calc::firstGear(in), second = calc::secondGear(in);

        const exact::GearModel m = exact::gearModel(c, g.clutchBell, g.spurGear);
        // The gap written as one quotient of tooth products: 48 * 18 = 864 over 16 * 44 = 704 for
        // the preset. Its inverse gives the rpm after the shift, and 100 * (864 - 704) / 864 =
        // 18.5 the drop.
        const std::int64_t gapNum = std::int64_t{first.spurGear} * second.clutchBell;
        const std::int64_t gapDen = std::int64_t{first.clutchBell} * second.spurGear;
        // Unlike the other model values, this one repeats the window's own roundings. It therefore
        // already fits 64 bits and is compared below without roundTo.
        const exact::Dyadic topSpeed = exact::windowTopSpeed(c, g.clutchBell, g.spurGear, rpm);
        // Rows marked true are quotients of integers and must be correct to the last bit. The
        // rollouts contain pi and the speeds go through several steps, so those rows are held only
        // to their printed text here.
        const struct {
            const char* what;
            calc::ext got;
            exact::Dyadic value;
            bool roundedOnce; // an integer quotient: the value itself is exact::roundTo(value, 64)
        } quantities[] = {
            {"gearbox ratio", calc::gearboxRatio(g), m.gearboxRatio, true},
            {"rear final ratio", calc::rearFinalRatio(in, g), m.rearFinalRatio, true},
            {"front final ratio", calc::frontFinalRatio(in, g), m.frontFinalRatio, true},
            {"rear rollout", calc::rearRollout(in, g), m.rearRollout, false},
            {"front rollout", calc::frontRollout(in, g), m.frontRollout, false},
            {"ratio gap", calc::ratioGap(first, second), exact::precise(gapNum, gapDen), true},
            {"rpm after shift", calc::rpmAfterShift(first, second, shiftRpm),
             exact::precise(std::int64_t{shiftRpm} * gapDen, gapNum), true},
            {"rpm drop", calc::rpmDropPercent(first, second), exact::precise(100 * (gapNum - gapDen), gapNum), true},
            {"top speed", calc::topSpeedKmh(in, g, rpm), topSpeed, false},
            {"top speed mph", calc::kmhToMph(calc::topSpeedKmh(in, g, rpm)),
             exact::preciseQuotient(topSpeed, exact::decimalRounded("1.609344", exact::kPreciseBits)), false},
        };
        for (const auto& q : quantities) {
            // An empty string means that the text agrees; otherwise it says what was found and
            // what was expected.
            const std::string mismatch = exact::generalTextMismatch(calc::numberText(q.got), q.value);
            if (!mismatch.empty()) {
                ++failures;
                ADD_FAILURE() << describe(c) << " gear " << g.clutchBell << '/' << g.spurGear << ": " << q.what
                              << " is " << mismatch;
            }
            // This can fail where the text still agrees, because fifteen digits do not show the
            // last bits. A quantity that fails both checks counts twice.
            if (q.roundedOnce && q.got != exact::toLongDouble(exact::roundTo(q.value, exact::kExtendedBits))) {
                ++failures;
                ADD_FAILURE() << describe(c) << ": " << q.what << " is not the exact quotient rounded once";
            }
        }
        // The window's top speed bit for bit.
        if (calc::topSpeedKmh(in, g, rpm) != exact::toLongDouble(topSpeed)) {
            ++failures;
            ADD_FAILURE() << describe(c) << ": top speed differs from the window's";
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(GearTerms, SignedDrivePercentageFollowsTheWindowsBranches)
{
    // A want of 0 marks a row without a fixed number of its own, which is compared with the model
    // only. With all pulleys at 20 the belts cancel and the tyres decide: 60.0 / 48.0 = 1.25 gives
    // exactly -25, while 60.0 / 75.0 = 0.8 has no exact binary form and gives only nearly 20.
    const struct {
        const char* what;
        DriveCase c;
        calc::ext want;
    } cases[] = {
        {"more rear drive", kKorvellT1, 0},
        {"equal drive", {20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 600, 600, 40000, 0}, 0},
        {"a quarter more front drive", {20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 480, 600, 40000, 0}, -25},
        {"a fifth more rear drive, rounded", {20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 750, 600, 40000, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const calc::ext got = calc::signedDrivePercentage(toInputs(c.c));
        EXPECT_EQ(got, exact::toLongDouble(exact::windowSignedDrivePercentage(c.c)));
        if (c.want != 0) {
            EXPECT_EQ(got, c.want);
        }
        // At equal drive, negating the percentage would produce -0, which compares equal to 0.
        // Only the sign bit can reveal it.
        EXPECT_FALSE(calc::signBit(got) && got == 0) << "no negative zero";
    }
    EXPECT_GT(calc::signedDrivePercentage(toInputs(kKorvellT1)), 0.18_ext);
    // The index ties this check to the last row of the table, so rows added or moved above have to
    // keep it in step.
    EXPECT_NEAR(calc::roundedToDouble(calc::signedDrivePercentage(toInputs(cases[3].c))), 20, 1e-12);
}

TEST(GearTerms, TyreTenthsAndWholeRpmRefuseOtherValues)
{
    // A tyre size made from tenths must convert back to the same integer, here also at 300 and
    // 850.
    EXPECT_EQ(calc::tyreTenths(calc::tyreFromTenths(619)), 619);
    EXPECT_EQ(calc::tyreTenths(calc::tyreFromTenths(300)), 300);
    EXPECT_EQ(calc::tyreTenths(calc::tyreFromTenths(850)), 850);
    EXPECT_THROW(calc::tyreTenths(61.9), std::invalid_argument); // a widened double is not 61.9
    // This is 619.5 tenths, so no whole number of tenths matches it.
    EXPECT_THROW(calc::tyreTenths(61.95_ext), std::invalid_argument);
    EXPECT_THROW(calc::tyreTenths(NAN), std::invalid_argument);
    EXPECT_EQ(calc::wholeRpm(40000), 40000);
    EXPECT_THROW(calc::wholeRpm(40000.5_ext), std::invalid_argument);
    // The value is whole but does not fit 32 bits, so being an integer is not enough to be
    // accepted.
    EXPECT_THROW(calc::wholeRpm(1e12_ext), std::invalid_argument);
}

TEST(GearTerms, ZeroTeethFailAsFloatErrors)
{
    calc::DriveInputs in = toInputs(kKorvellT1);
    // The clutch bell is the first member and the divisor of the gearbox ratio, so this is 40 / 0.
    EXPECT_THROW(calc::gearboxRatio({0, 40}), calc::FloatError);
    // The middle rear pulley divides in the rear final ratio (47 / 24 in the preset), so the call
    // fails although both gears have teeth.
    in.mid_pulley_rear = 0;
    EXPECT_THROW(calc::rearFinalRatio(in, {16, 48}), calc::FloatError);
    // The first gear's clutch bell is a factor of the gap's denominator, which becomes 0 * 44.
    EXPECT_THROW(calc::ratioGap({0, 48}, {18, 44}), calc::FloatError);
}

} // namespace
