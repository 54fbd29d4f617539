// The best shift: the crossing cases one by one, the setup's figures, where
// to set the spring, overflow, and random tables against an independent
// dense scan of the two wheel forces.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "calc/decimaltext.h"
#include "calc/fperror.h"
#include "calc/inputs.h"
#include "engine/bestshift.h"
#include "engine/examples.h"
#include "table.h"

namespace {

using engine::Crossing;
using engine::Rational;
using engine::ShiftKind;

// 1st: bell 16, spur 48; 2nd: bell 16, spur 24: q = 1/2. Rear pulleys 24
// and 47, rear tyre 61.0 mm.
calc::DriveInputs halfStep()
{
    // The initializer is positional and puts 2nd before 1st in both pairs: bells 16 and 16, then
    // spurs 24 and 48. So 2nd reduces by 24 / 16 = 1.5 and 1st by 48 / 16 = 3, which gives q = 1.5
    // / 3 = 1/2. Swapping the two spurs would still compile but make 2nd the shorter gear.
    return {35, 19, 22, 21, 24, 47, 16, 16, 24, 48, calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0};
}

TEST(Crossings, EachCaseFoundExactly)
{
    // Expected rpm are engine rpm in 1st. D is 1st's pull less 2nd's at the same road speed, where
    // 2nd turns at n / 2: T(n) - T(n / 2) / 2 for a torque table, P(n) - P(n / 2) for a power
    // table. It exists only while both gears are on the table, so a table from 10000 to 40000 is
    // compared from 20000 to 40000.
    const struct {
        const char* what;
        engine::Engine e;
        std::vector<Crossing> expected;
    } cases[] = {
        // T = 2.5 - n / 20000; D = 1.25 - 3n / 80000 = 0 at 100000 / 3.
        {"inside a segment", table({{"10000", "2"}, {"40000", "0.5"}}),
         {{Rational(100000, 3), Rational(100000, 3), ShiftKind::crossing}}},
        // Power: P(n) = P(n / 2) at 40000, not a corner of either curve.
        {"power table", table({{"10000", "100"}, {"30000", "300"}, {"50000", "100"}}, "W"),
         {{40000, 40000, ShiftKind::crossing}}},
        // D(30000) = 3 - T(15000) / 2 = 0: at the table's point.
        {"at a breakpoint of 1st's curve", table({{"10000", "7"}, {"30000", "3"}, {"40000", "1"}}),
         {{30000, 30000, ShiftKind::breakpoint}}},
        // 2nd reaches the table's 20000 at 40000 in 1st, where they cross.
        {"at a breakpoint of 2nd's curve", table({{"10000", "5"}, {"20000", "4"}, {"50000", "1"}}),
         {{40000, 40000, ShiftKind::breakpoint}}},
        {"none: flat torque", table({{"10000", "1"}, {"40000", "1"}}), {{40000, 40000, ShiftKind::highest}}},
        {"none, up to the rev limit", table({{"10000", "1"}, {"40000", "1"}}, "Nm", "35000.5"),
         {{Rational(70001, 2), Rational(70001, 2), ShiftKind::highest}}},
        {"2nd stronger from the start", table({{"10000", "10"}, {"20000", "1"}, {"40000", "0.2"}}),
         {{20000, 20000, ShiftKind::lowest}}},
        // 2nd stronger at first, 1st again at the top.
        {"lowest, then 1st again", table({{"10000", "10"}, {"20000", "1"}, {"40000", "0.9"}}),
         {{20000, 20000, ShiftKind::lowest}, {40000, 40000, ShiftKind::highest}}},
        // A dip: 1st falls behind at 270000/13, leads again from 1580000/61
        // and falls behind for good at 1550000/41.
        {"several", table({{"10000", "2.8"}, {"15000", "0.2"}, {"20000", "1.5"}, {"25000", "0.2"}, {"30000", "2.6"},
                           {"35000", "1.0"}, {"40000", "0.3"}}),
         {{Rational(270000, 13), Rational(270000, 13), ShiftKind::crossing},
          {Rational(1550000, 41), Rational(1550000, 41), ShiftKind::crossing}}},
        // Flat power from 20000 to 60000: equal from 40000 (2nd at 20000) to
        // 60000, then 1st falls off.
        {"plateau", table({{"10000", "50"}, {"20000", "100"}, {"60000", "100"}, {"70000", "20"}}, "W"),
         {{40000, 60000, ShiftKind::plateau}}},
        // Equal over the whole common range up to the end of the curve.
        {"plateau to the end", table({{"10000", "100"}, {"40000", "100"}}, "W"),
         {{20000, 40000, ShiftKind::plateau}}},
        // Touching without falling behind is no crossing.
        {"touch", table({{"10000", "100"}, {"20000", "200"}, {"40000", "200"}, {"50000", "300"}}, "W"),
         {{50000, 50000, ShiftKind::highest}}},
        // 2nd never on the curve before the end.
        {"no common range", table({{"30000", "1"}, {"40000", "1"}}), {}},
        // The common range is one rpm.
        {"one rpm in common", table({{"20000", "1"}, {"40000", "1"}}), {{40000, 40000, ShiftKind::highest}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The ratio goes in directly, without a setup, so the result depends on the table and q
        // alone. The results are exact fractions, which is why they are compared without a
        // tolerance.
        const std::vector<Crossing> found = engine::crossings(c.e, Rational(1, 2));
        // Asserted, not just expected: the loop indexes both lists by the same i and would run
        // past the end of the shorter one.
        ASSERT_EQ(found.size(), c.expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].low, c.expected[i].low) << i;
            EXPECT_EQ(found[i].high, c.expected[i].high) << i;
            EXPECT_EQ(found[i].kind, c.expected[i].kind) << i;
        }
    }
    // The plateau's shift is its middle.
    EXPECT_EQ((Crossing{40000, 60000, ShiftKind::plateau}.rpm()), 50000);
}

TEST(BestShift, GivesTheSetupsFigures)
{
    // With q = 1/2 this line crosses at 100000 / 3, as worked out in the first crossing case; the
    // figures below follow from that one rpm.
    const engine::Engine e = table({{"10000", "2"}, {"40000", "0.5"}});
    // The last argument is the present shift rpm. 35000 lies above the best shift, so the
    // difference checked below is positive.
    const engine::BestShiftAnswer a = engine::bestShift(e, halfStep(), 35000);
    ASSERT_FALSE(calc::hasError(a.findings));
    EXPECT_TRUE(a.findings.empty());
    // The shift is optional and is dereferenced on the next line, so a missing one has to end the
    // test here.
    ASSERT_TRUE(a.shift);
    const engine::BestShift& b = *a.shift;
    EXPECT_EQ(b.rpm, Rational(100000, 3));
    EXPECT_EQ(calc::roundedText(b.rpm, 0), "33333");
    // At the same road speed 2nd turns at q times 1st's rpm: 100000 / 3 · 1/2 = 50000 / 3.
    EXPECT_EQ(b.rpmInSecond, Rational(50000, 3));
    // 100000/3 rpm · π · 61 mm / 5.875 · 60 / 10^6 = 976π/47 km/h.
    EXPECT_EQ(b.speedKmh, (engine::PiMultiple{Rational(976, 47), 1}));
    // 976 / 47 is about 20.766, and times π about 65.238, so two decimals give 65.24.
    EXPECT_EQ(engine::roundedText(b.speedKmh, 2), "65.24");
    // The difference is present less best: 35000 - 100000 / 3 = 5000 / 3. A positive figure means
    // the present shift is later than the best one.
    EXPECT_EQ(b.fromCurrent, Rational(5000, 3));
    EXPECT_EQ(calc::signedRoundedText(b.fromCurrent, 0), "+1667");
    EXPECT_EQ(b.kind, ShiftKind::crossing);
}

TEST(BestShift, NotesAndRefusals)
{
    // The messages are compared word for word and in order, so a change of wording or of the order
    // of two notes has to be made here too. The rows marked true are refusals; the others are
    // notes that come along with a shift.
    const struct {
        const char* what;
        engine::Engine e;
        calc::DriveInputs in;
        bool error;
        std::vector<std::string> findings;
    } cases[] = {
        {"none", table({{"10000", "1"}, {"40000", "1"}}), halfStep(), false,
         {"1st gear pulls harder than 2nd up to the highest rpm (40,000 rpm): shift there"}},
        {"several", table({{"10000", "2.8"}, {"15000", "0.2"}, {"20000", "1.5"}, {"25000", "0.2"}, {"30000", "2.6"},
                           {"35000", "1.0"}, {"40000", "0.3"}}),
         halfStep(), false,
         {"1st gear's force falls below 2nd's more than once (a dip in the curve): also at 20,769 rpm; the last, "
          "37,805 rpm, is given"}},
        {"lowest, then 1st again", table({{"10000", "10"}, {"20000", "1"}, {"40000", "0.9"}}), halfStep(), false,
         {"1st gear pulls harder than 2nd up to the highest rpm (40,000 rpm): shift there",
          "1st gear's force falls below 2nd's more than once (a dip in the curve): also at 20,000 rpm, where 2nd "
          "reaches the curve; the last, 40,000 rpm, is given"}},
        {"plateau", table({{"10000", "50"}, {"20000", "100"}, {"60000", "100"}, {"70000", "20"}}, "W"), halfStep(),
         false,
         {"1st and 2nd gear pull equally from 40,000 rpm to 60,000 rpm: every shift there is as fast; the middle is "
          "given"}},
        {"lowest", table({{"10000", "10"}, {"20000", "1"}, {"40000", "0.2"}}), halfStep(), false,
         {"2nd gear pulls harder than 1st as soon as it is on the curve: shift at 20,000 rpm, where 2nd turns at "
          "the table's first point (10,000 rpm)"}},
        {"2nd as tall as 1st",
         table({{"10000", "1"}, {"40000", "1"}}),
         {35, 19, 22, 21, 24, 47, 16, 16, 48, 48, calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0},
         true,
         {"2nd gear (clutch bell 16, spur 48) is as tall as 1st gear (clutch bell 16, spur 48): there is no best "
          "shift between them"}},
        {"2nd shorter than 1st",
         table({{"10000", "1"}, {"40000", "1"}}),
         {35, 19, 22, 21, 24, 47, 16, 18, 50, 48, calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0},
         true,
         {"2nd gear (clutch bell 16, spur 50) is shorter than 1st gear (clutch bell 18, spur 48): there is no best "
          "shift up to it"}},
        {"no teeth",
         table({{"10000", "1"}, {"40000", "1"}}),
         {35, 19, 22, 21, 24, 47, 16, 0, 24, 48, calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0},
         true,
         {"1st gear (clutch bell 0, spur 48): a gear needs teeth"}},
        {"no common range", table({{"30000", "1"}, {"40000", "1"}}), halfStep(), true,
         {"at the highest rpm in 1st (40,000 rpm) 2nd gear turns at 20,000 rpm, below the table's first point "
          "(30,000 rpm): the two gears share no part of the curve"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::BestShiftAnswer a = engine::bestShift(c.e, c.in, 38000);
        // One flag drives both checks: a finding that is an error goes with no shift, while mere
        // notes leave the shift in place.
        EXPECT_EQ(calc::hasError(a.findings), c.error);
        EXPECT_EQ(a.shift.has_value(), !c.error);
        // Only the texts are gathered, so a failure prints the sentences themselves and the whole
        // list is compared at once, including its length.
        std::vector<std::string> said;
        for (const calc::Finding& f : a.findings)
            said.push_back(f.message);
        EXPECT_EQ(said, c.findings);
    }
}

TEST(BestShift, ExampleEngineOnAT1Setup)
{
    // 1st 16/48, 2nd 18/44: q = 22/27.
    const calc::DriveInputs in{35, 19, 22, 21, 24, 47, 18, 16, 44, 48,
                               calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0};
    // The spurs are 44 and 48, the bells 18 and 16: q = (44 / 18) / (48 / 16) = 704 / 864 = 22/27.
    EXPECT_EQ(engine::speedRatio(in), Rational(22, 27));
    // The example engines have no exact expected figure here. The test only asks that the best
    // shift falls strictly between 38000 and 44000 rpm, so an edited or added example has to stay
    // inside that band on this setup.
    for (const engine::Engine& e : engine::exampleEngines()) {
        SCOPED_TRACE(e.name());
        const engine::BestShiftAnswer a = engine::bestShift(e, in, 38000);
        ASSERT_TRUE(a.shift);
        EXPECT_GT(a.shift->rpm, 38000);
        EXPECT_LT(a.shift->rpm, 44000);
    }
}

TEST(BestShift, HugeDecimalsOverflowAsFloatErrors)
{
    // Nine decimals everywhere at awkward rpm, short enough for the reader
    // (its peaks fit) yet the crossings' exact products leave 128 bits: an
    // error, never a wrong answer.
    const engine::Engine e = table({{"1.000000007", "99999999.999999999"},
                                    {"2.000000011", "0.000000001"},
                                    {"99999998.999999997", "99999999.999999998"},
                                    {"99999999.999999999", "0.000000003"}});
    // The four tooth counts below are different primes, so the ratio made of their products does
    // not reduce. That keeps the numbers in the crossing fractions long, which is what drives them
    // past 128 bits.
    calc::DriveInputs in = halfStep();
    in.klokgear1 = 997;
    in.bakgear1 = 991;
    in.klokgear2 = 983;
    in.bakgear2 = 1999;
    // The overflow leaves bestShift as an exception. It is not turned into a finding, so a caller
    // has to be ready for both.
    EXPECT_THROW(engine::bestShift(e, in, 38000), calc::FloatError);
}

// The scaled whole numbers and the reduced ratios find the same crossings.
TEST(Crossings, BothWaysAgreeOnRandomTables)
{
    // The fixed seed repeats the same draws from run to run. The standard fixes the generator's
    // output but not that of the distributions, so another standard library may draw other tables;
    // the checks therefore rest on no particular table.
    std::mt19937_64 rng(7);
    // The value starts at 1 because a power table refuses zero. The coin has four sides, so a test
    // for 0 succeeds about once in four.
    std::uniform_int_distribution<int> count(2, 40), step(1, 4000), value(1, 99999), decimals(0, 4), coin(0, 3);
    std::uniform_int_distribution<int> bell(12, 22), spur(40, 60);
    int compared = 0;
    for (int trial = 0; trial < 500; ++trial) {
        engine::EngineText t;
        t.name = "random";
        // The unit goes round by trial number instead of being drawn, so eight entries of the list
        // each get their share of the tables.
        t.unit = engine::unitKey(engine::kUnits[trial % 8]);
        // rpm in hundredths, written with two decimals or as whole rpm.
        const bool rpmDecimals = coin(rng) == 0;
        const int valueDecimals = decimals(rng);
        // h counts hundredths of an rpm. The whole-rpm branch loses nothing by dividing, since the
        // start and the steps are then multiples of 100.
        const auto rpmText = [&](std::int64_t h) {
            return rpmDecimals ? calc::decimalText(h, 2) : std::to_string(h / 100);
        };
        // The first point lies between 3001 and 7000 rpm: 300000 hundredths plus 1 to 4000 whole
        // rpm.
        std::int64_t rpm = 300000 + std::int64_t{step(rng)} * 100;
        const int n = count(rng);
        std::int64_t last = rpm;
        for (int i = 0; i < n; ++i) {
            t.points.push_back({rpmText(rpm), calc::decimalText(value(rng), valueDecimals)});
            // Taken before rpm moves on, so after the loop it holds the last point in the table
            // and not the one that would have followed.
            last = rpm;
            // The added 100 hundredths keep neighbouring points more than 1 rpm apart. That makes
            // the rpm rise from point to point, and leaves room for a rev limit half an rpm below
            // the last one.
            rpm += std::int64_t{step(rng)} * (rpmDecimals ? 1 : 100) + 100;
        }
        if (coin(rng) == 0)
            t.revLimit = calc::decimalText(last - 50, 2); // inside the last segment
        const engine::Parsed parsed = engine::parseEngine(t);
        // The refusal is only dereferenced when the assertion fails, which is when there is one to
        // describe.
        ASSERT_TRUE(parsed.engine) << engine::describe(*parsed.refusal);
        // Values in braces are evaluated from left to right, so bell is drawn before spur. With
        // plain function arguments the order would be open and the draws could differ between
        // compilers.
        const calc::Gear first{bell(rng), spur(rng)}, second{bell(rng), spur(rng)};
        // Without a taller 2nd there is no shift up to look for. Both gears are drawn alike, so
        // about half of the trials end here.
        if (calc::shiftDirection(first, second) <= 0)
            continue;
        // q is 2nd's reduction over 1st's, (spur2 / bell2) / (spur1 / bell1), multiplied out to
        // one fraction: bells 16 and 16 with spurs 48 and 40 give 640 / 768 = 5/6.
        const Rational q(std::int64_t{second.spurGear} * first.clutchBell,
                         std::int64_t{second.clutchBell} * first.spurGear);
        // Both ways are called directly, because crossings() gives a single answer and would not
        // show which of them it came from.
        const std::vector<Crossing> a = engine::detail::crossingsScaled(*parsed.engine, q);
        const std::vector<Crossing> b = engine::detail::crossingsRational(*parsed.engine, q);
        ASSERT_EQ(a.size(), b.size()) << trial;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].low, b[i].low) << trial;
            EXPECT_EQ(a[i].high, b[i].high) << trial;
            EXPECT_EQ(a[i].kind, b[i].kind) << trial;
        }
        ++compared;
    }
    // Somewhat under 250 of the 500 trials are expected to have a taller 2nd. The bound catches a
    // change to the draw that would leave the comparison nearly empty.
    EXPECT_GT(compared, 200);
}

// Trailing zeros make the scaled numbers overflow where the reduced ratios
// fit: the answer is still the one of the plain table.
TEST(Crossings, FallBackToReducedRatiosWhereScaledOnesOverflow)
{
    // The dip table from the crossing cases, chosen because it has more than one crossing to get
    // right.
    const engine::Engine plain = table({{"10000", "2.8"}, {"15000", "0.2"}, {"20000", "1.5"}, {"25000", "0.2"},
                                        {"30000", "2.6"}, {"35000", "1.0"}, {"40000", "0.3"}});
    engine::EngineText t = engine::textOf(plain);
    // The rpm texts are whole, so they get a decimal point and nine zeros. The values already have
    // one decimal, so eight zeros bring them to nine as well; a value written without a point
    // would instead be multiplied by 10^8.
    for (auto& p : t.points) {
        p.rpm += ".000000000";
        p.value += "00000000";
    }
    const engine::Engine padded = *engine::parseEngine(t).engine;
    // Equality goes by the numbers and not by how they are written. This also proves that the
    // padding changed no value, without which the comparison below would mean nothing.
    EXPECT_EQ(padded, plain);
    // Gears of 100,000-odd teeth: whole numbers the setup takes.
    calc::DriveInputs in = halfStep();
    in.klokgear2 = 99991, in.bakgear2 = 199999, in.klokgear1 = 99989, in.bakgear1 = 150001;
    const Rational q = engine::speedRatio(in);
    // Shows that the scaled way really does overflow on this input. If it ever stopped doing so,
    // the test would still pass below without reaching the fallback.
    EXPECT_THROW(engine::detail::crossingsScaled(padded, q), calc::FloatError);
    // The reference comes from the table without padding, by the way that does not scale, so it
    // shares neither the long texts nor the overflow with the result under test.
    const std::vector<Crossing> expected = engine::detail::crossingsRational(plain, q);
    ASSERT_EQ(expected.size(), 3u);
    // The public function has to absorb the FloatError seen above and still return all three
    // crossings.
    const std::vector<Crossing> found = engine::crossings(padded, q);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i].rpm(), expected[i].rpm());
}

TEST(WhereToSet, LayshaftRegearAndPreload)
{
    const calc::Gear first{16, 48};
    // The layshaft turns at engine rpm times bell over spur: 39000 · 16 / 48 = 13000.
    EXPECT_EQ(engine::layshaftRpm(39000, first), 13000);
    // The same spring after 1st goes to 17/50: 13000 · 50 / 17.
    EXPECT_EQ(engine::shiftAfterRegear(39000, first, {17, 50}, engine::ShoesOn::layshaft), Rational(650000, 17));
    // With the shoes on the clutch they turn at engine rpm, so changing the gear leaves the shift
    // where it was.
    EXPECT_EQ(engine::shiftAfterRegear(39000, first, {17, 50}, engine::ShoesOn::clutch), 39000);
    // The preload goes with the square of the rpm: (37130 / 39000)^2 = (3713 / 3900)^2 = 13786369
    // / 15210000, about 0.906. The present rpm comes first here, whereas preloadSentence takes the
    // wanted rpm first.
    EXPECT_EQ(engine::preloadRatio(39000, 37130), Rational(13786369, 15210000));
    EXPECT_EQ(engine::preloadSentence(37130, 39000),
              "to shift at 37,130 rpm instead of 39,000, set the spring to 0.906 × its present preload");
    // The ratio is worked out from the exact 1000000.5 and not from the rounded 1,000,001 in the
    // sentence, which would give about 1002005.008. The rpm get thousands separators, the ratio
    // does not.
    EXPECT_EQ(engine::preloadSentence(Rational(2000001, 2), 999),
              "to shift at 1,000,001 rpm instead of 999, set the spring to 1002004.006 × its present preload");
}

// A crossing of ordinary decimals on a T1 setup whose exact rpm has a long
// denominator: its square once left 128 bits, and veltrane-calc shift ended
// on it. The ratio's text is still the exact square's (checked outside).
TEST(WhereToSet, PreloadForACrossingWithALongDenominator)
{
    // The rpm have three decimals and the values up to five, which is what makes the exact
    // crossing's fraction so long.
    const engine::Engine e = table({{"10556.557", "1"},     {"14046.979", "2"},  {"20983.661", "1.4"},
                                    {"30531.516", "1"},     {"30843.697", "1"},  {"34979.703", "0.4"},
                                    {"36745.446", "1.99"},  {"38190.481", "1.6147"}, {"40917.286", "2"},
                                    {"45020.488", "0.17898"}});
    const calc::DriveInputs in{35, 19, 22, 21, 24, 47, 18, 16, 44, 48,
                               calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0};
    const engine::BestShiftAnswer a = engine::bestShift(e, in, 40000);
    ASSERT_TRUE(a.shift);
    // The numerator, about 6.7 · 10^20, is too large for a 64-bit literal, so it is put together
    // in the fraction's own integer type. Its square would be about 4.5 · 10^41, while a signed
    // 128-bit number ends near 1.7 · 10^38.
    EXPECT_EQ(a.shift->rpm, Rational(Rational::Int(667533438842695) * 1000000 + 119, 15282571110666500));
    const Rational ratio = engine::preloadRatio(40000, a.shift->rpm);
    EXPECT_EQ(calc::roundedText(ratio, 3), "1.192");
    // Three decimals would hide a small error from an approximated square; fifteen pin the value
    // down much further.
    EXPECT_EQ(calc::roundedText(ratio, 15), "1.192430891075294");
    EXPECT_EQ(engine::preloadSentence(a.shift->rpm, 40000),
              "to shift at 43,679 rpm instead of 40,000, set the spring to 1.192 × its present preload");
}

TEST(ForceSheet, BothGearsAtEveryCornerAndTheBestShift)
{
    const engine::Engine e = table({{"10000", "2"}, {"40000", "0.5"}});
    // The optional last argument is the best shift. It gets a row of its own, although 100000 / 3
    // is a corner of neither gear's curve.
    const calc::Sheet sheet = engine::forceSheet(e, halfStep(), calc::SpeedUnit::kmh, Rational(100000, 3));
    EXPECT_EQ(sheet.names(), (std::vector<std::string>{"road_speed_kmh", "first_gear_force_n", "second_gear_force_n"}));
    EXPECT_EQ(sheet.columns[1].unit, "N");
    // 1st: G1 = 5.875, 2nd: G2 = 2.9375; tyre radius 0.0305 m.
    const calc::ext g1 = 5.875L, g2 = 2.9375L, r = 0.0305L;
    // Road speed in 1st: rpm over the final ratio gives wheel turns per minute, π · 61 mm is the
    // way per turn, 60 makes it an hour and 10^6 turns mm into km.
    const auto kmh = [&](calc::ext rpm) { return rpm * calc::kExtPi * 61 / g1 * 60 / 1000000; };
    // The table's single segment as a formula: it falls 1.5 over 30000 rpm, which is 1 / 20000 per
    // rpm, so 10000 gives 2 and 40000 gives 0.5.
    const auto torque = [](calc::ext n) { return 2.5L - n / 20000; };
    // Rows are listed by the rpm that 1st turns or would turn at that road speed. 2nd runs from
    // 10000 to 40000 itself, which is 20000 to 80000 on this scale, so the first row belongs to
    // 1st alone and the last to 2nd alone.
    const struct {
        calc::ext firstRpm;
        bool first, second;
    } rows[] = {{10000, true, false}, {20000, true, true}, {100000.0L / 3, true, true}, {40000, true, true},
                {80000, false, true}};
    ASSERT_EQ(sheet.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const auto& row = sheet.rows[i];
        EXPECT_NEAR(static_cast<double>(row[0].value), static_cast<double>(kmh(rows[i].firstRpm)), 1e-9);
        // A cell holds a number only where its gear is on the curve at that speed. Otherwise it is
        // marked as no number, and its text is empty.
        EXPECT_EQ(row[1].number, rows[i].first);
        EXPECT_EQ(row[2].number, rows[i].second);
        if (rows[i].first) {
            EXPECT_NEAR(static_cast<double>(row[1].value), static_cast<double>(torque(rows[i].firstRpm) * g1 / r), 1e-9);
        }
        // 2nd's torque is read at half of 1st's rpm, because q = 1/2, and is multiplied by its own
        // smaller ratio.
        if (rows[i].second) {
            EXPECT_NEAR(static_cast<double>(row[2].value), static_cast<double>(torque(rows[i].firstRpm / 2) * g2 / r),
                        1e-9);
        }
        EXPECT_EQ(row[1].text, rows[i].first ? calc::numberText(row[1].value) : "");
    }
    // At the best shift both forces are one.
    EXPECT_NEAR(static_cast<double>(sheet.rows[2][1].value / sheet.rows[2][2].value), 1, 1e-15);
    // In mph, a power table: rows inside every segment.
    const engine::Engine p = table({{"10000", "500"}, {"30000", "900"}}, "W");
    // No best shift is passed here, so the row count below consists of corners and samples alone.
    const calc::Sheet mph = engine::forceSheet(p, halfStep(), calc::SpeedUnit::mph);
    EXPECT_EQ(mph.columns[0].name, "road_speed_mph");
    // One segment per gear gives two ends plus the samples between them, and there are two gears.
    EXPECT_EQ(mph.rows.size(), 2u * (2 + engine::kPowerSamples)); // none of the two gears shared
    EXPECT_NEAR(static_cast<double>(mph.rows.front()[0].value), static_cast<double>(kmh(10000) / 1.609344L), 1e-9);
}

// ---- Random tables against an independent scan -----------------------------

// The table's own quantity at n, interpolated here again.
Rational interpolate(const std::vector<std::pair<Rational, Rational>>& pts, const Rational& n)
{
    // A point shared by two segments is taken from the first of them; both give the same value
    // there. The arithmetic is exact, so the signs and zeros tested below are not blurred by
    // rounding.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        if (pts[i].first <= n && n <= pts[i + 1].first)
            return pts[i].second + (pts[i + 1].second - pts[i].second) * (n - pts[i].first) /
                                       (pts[i + 1].first - pts[i].first);
    // Records a failure and carries on, since a function that returns a value cannot use the fatal
    // assertions. The 0 only satisfies the return type.
    ADD_FAILURE() << "off the table";
    return 0;
}

// The scan is built from the points as drawn and from its own interpolation, so it does not lean
// on the engine's curve code.
TEST(Crossings, RandomTablesAgreeWithADenseScanOfTheForces)
{
    std::mt19937_64 rng(20250103);
    int found = 0, multiple = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const bool power = trial % 2 == 1;
        // Steps of at least 500 rpm keep a rev limit 250 rpm below the last point inside the last
        // segment.
        std::uniform_int_distribution<int> count(2, 14), step(500, 6000), value(1, 4000);
        const int n = count(rng);
        engine::EngineText t;
        t.name = "random";
        t.unit = power ? "W" : "Nm";
        std::vector<std::pair<Rational, Rational>> pts;
        int rpm = 5000 + step(rng);
        for (int i = 0; i < n; ++i) {
            const int v = value(rng);
            // The same number goes into the text and into pts as a fraction, so the table under
            // test and the scan start from equal values: a drawn 1234 is "0.1234" and 1234 /
            // 10000.
            t.points.push_back({std::to_string(rpm), power ? std::to_string(v) : calc::decimalText(v, 4)});
            pts.emplace_back(rpm, power ? Rational(v) : Rational(v, 10000));
            rpm += step(rng);
        }
        // A third of the tables end at a rev limit inside their last segment.
        const Rational last = pts.back().first;
        const bool limited = trial % 3 == 0;
        // The last rpm is whole, so rounding to 0 decimals writes the limit exactly.
        if (limited)
            t.revLimit = calc::roundedText(last - 250, 0);
        const engine::Engine e = *engine::parseEngine(t).engine;
        std::uniform_int_distribution<int> bell(12, 22), spur(40, 60);
        const calc::Gear first{bell(rng), spur(rng)}, second{bell(rng), spur(rng)};
        if (calc::shiftDirection(first, second) <= 0)
            continue;
        const Rational q(std::int64_t{second.spurGear} * first.clutchBell,
                         std::int64_t{second.clutchBell} * first.spurGear);
        // 1st's force less 2nd's, over G1: V(n) - q^k V(qn).
        const auto d = [&](const Rational& x) {
            // Force at a given road speed is power over speed, so for a power table the gears'
            // ratios drop out and only the values are compared. For torque 2nd's value is weighted
            // by G2 / G1 = q. Within the range below, q · x also stays on the table.
            const Rational two = interpolate(pts, q * x);
            return interpolate(pts, x) - (power ? two : q * two);
        };
        // 2nd reaches the table's first point when 1st turns at that rpm over q, and 1st ends at
        // the limit or at the last point. Outside these bounds one gear is off the table and
        // interpolate would report a failure.
        const Rational low = pts.front().first / q, high = limited ? last - 250 : last;
        const std::vector<Crossing> c = engine::crossings(e, q);
        SCOPED_TRACE("trial " + std::to_string(trial));
        if (high < low) {
            EXPECT_TRUE(c.empty());
            continue;
        }
        ASSERT_FALSE(c.empty());
        // Counts the trials with a common range and, on the next line, those with more than one
        // crossing; both are checked at the end.
        found += 1;
        multiple += c.size() > 1;
        const Rational eps(1, 1000); // much nearer than the next corner
        for (std::size_t i = 0; i < c.size(); ++i) {
            // The crossings have to come in rising order without touching, which also rules out
            // the same one being reported twice.
            if (i > 0)
                EXPECT_LT(c[i - 1].high, c[i].low);
            // A shift at the top needs 1st still stronger there, and one at the bottom needs 2nd
            // already stronger. The other kinds need equal forces at both ends, with 1st ahead
            // just before and behind just after; the checks beside the range's own ends are left
            // out, as one gear would be off the table there.
            switch (c[i].kind) {
            case ShiftKind::highest: EXPECT_EQ(c[i].low, high); EXPECT_GT(d(high), 0); break;
            case ShiftKind::lowest: EXPECT_EQ(c[i].low, low); EXPECT_LT(d(low), 0); break;
            default:
                EXPECT_EQ(d(c[i].low), 0);
                EXPECT_EQ(d(c[i].high), 0);
                if (c[i].low > low) {
                    EXPECT_GT(d(c[i].low - eps), 0);
                }
                if (c[i].high < high) {
                    EXPECT_LT(d(c[i].high + eps), 0);
                }
            }
        }
        // Every fall of 1st's force below 2nd's between two samples of a
        // dense scan holds a crossing.
        const int samples = 400;
        Rational prev = low;
        int prevSign = d(low).sign();
        if (prevSign < 0) {
            EXPECT_EQ(c.front().kind, ShiftKind::lowest);
        }
        // prev is the last sample where the forces differed, and prevSign tells which gear was
        // ahead there.
        for (int k = 1; k <= samples; ++k) {
            const Rational x = low + (high - low) * Rational(k, samples);
            const int s = d(x).sign();
            // Both samples have a sign, so a crossing, whose ends are zeros of d, must lie
            // strictly between them. The whole of a plateau has to fit in as well.
            if (prevSign > 0 && s < 0) {
                bool inside = false;
                for (const Crossing& cr : c)
                    inside = inside || (prev < cr.low && cr.high < x);
                EXPECT_TRUE(inside) << "between " << calc::roundedText(prev, 3) << " and " << calc::roundedText(x, 3);
            }
            // Samples with equal forces are passed over. A plateau that covers several of them is
            // then still seen as one fall, from the last positive sample to the first negative
            // one.
            if (s != 0)
                prev = x, prevSign = s;
        }
        if (d(high).sign() > 0) {
            EXPECT_EQ(c.back().kind, ShiftKind::highest);
        }

        // A second formulation: the wheel forces themselves in extended, with
        // the gears' own ratios, are equal at an inner crossing.
        const calc::DriveInputs in{35, 19, 22, 21, 24, 47, second.clutchBell, first.clutchBell, second.spurGear,
                                   first.spurGear, calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 0};
        const engine::BestShiftAnswer a = engine::bestShift(e, in, 38000);
        ASSERT_TRUE(a.shift);
        // When there are several, the last crossing is the one given, and a plateau counts by its
        // middle, which is what rpm() returns.
        EXPECT_EQ(a.shift->rpm, c.back().rpm());
        // At the highest or lowest rpm the forces differ, so their equality is only tested where
        // the curves really meet.
        if (a.shift->kind == ShiftKind::crossing || a.shift->kind == ShiftKind::breakpoint) {
            const calc::ext g1 = calc::rearFinalRatio(in, first), g2 = calc::rearFinalRatio(in, second);
            const calc::ext n1 = a.shift->rpm.value(), n2 = n1 * g2 / g1;
            const auto torque = [&](calc::ext x) {
                std::size_t k = 0;
                // Stops at the last segment at the latest, so that k + 1 remains a valid point
                // even if rounding puts x slightly past the end.
                while (k + 2 < pts.size() && pts[k + 1].first.value() < x)
                    ++k;
                // This n1 is the upper end of the segment and hides the outer n1, which is the
                // engine rpm in 1st.
                const calc::ext n0 = pts[k].first.value(), n1 = pts[k + 1].first.value();
                const calc::ext v0 = pts[k].second.value(), v1 = pts[k + 1].second.value();
                const calc::ext v = v0 + (v1 - v0) * (x - n0) / (n1 - n0);
                // From P = T · 2πn / 60 follows T = 30 · P / (πn), with power in W and torque in
                // Nm.
                return power ? v * 30 / (calc::kExtPi * x) : v;
            };
            const calc::ext f1 = torque(n1) * g1, f2 = torque(n2) * g2;
            // The difference is taken relative to the force, so one tolerance serves the small
            // torque values and the large power values alike.
            EXPECT_NEAR(static_cast<double>((f1 - f2) / f1), 0, 1e-9);
        }
    }
    // The draw covers the cases that matter.
    EXPECT_GT(found, 100);
    // Without enough tables that cross more than once, the checks on order and on the last
    // crossing would hardly be exercised.
    EXPECT_GT(multiple, 5);
}

} // namespace
