/*
 * Checks the texts that recalculate() hands to a sink against literal expected strings. A worked
 * example supplies the baseline inputs and its seventeen texts; a table of variants then changes
 * some inputs and states which texts must differ. Texts are addressed by position, the numeric
 * value of Result, so the baseline list, the recorded texts and the enum must keep one order.
 * Separate tests cover repeated calls, equal gear pairs and the conversion of tyre sizes from
 * tenths.
 */
#include "calc/drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calc/inputs.h"
#include "recording_sink.h"
#include "ext_literal.h"

namespace {

using calc::DriveInputs;
using calc::Result;
using calc::tyreFromTenths;

// The first preset with 40000 rpm and 5% more rear drive wanted.
DriveInputs workedExample()
{
    // Given by position: six pulleys, two klokgear and two bakgear counts, rear tyre, front tyre,
    // rpm, wanted drive. The tyres are 61.0 and 60.0, hence the split of 1 mm.
    return {35, 19, 22, 21, 24, 47, 18, 16, 44, 48, tyreFromTenths(610), tyreFromTenths(600), 40000, 5};
}

// Indexed by Result. The fifth and sixth texts are pulley_rear (47T) and then mid_pulley_rear
// (24T), the reverse of their order in the inputs. The numbers hang together: (1 - 0.998137) * 100
// gives 0.19, and 60 / 0.998137 * 0.95 gives 57.11.
const std::vector<std::string> kWorkedExampleTexts = {
    "35T", "19T", "22T", "21T", "47T", "24T", "18T", "16T", "44T", "48T",
    "This results in 0.19% more rear drive",
    "0.998137108792847",
    "1 mm",
    "For 5% more reardrive",
    "Required Front Tire Size 57.11mm",
    "96.0780459660328",
    "78.2858152315823",
};

std::vector<std::string> run(const DriveInputs& in, const char* sep = ".")
{
    RecordingSink sink;
    calc::recalculate(in, sink, sep);
    // A text that is missing, repeated or out of order would shift the positions the callers
    // compare by, so the order is checked here for every run. The check does not stop the test;
    // the texts are still returned.
    EXPECT_EQ(sink.order(), firstResults(calc::kResultCount)) << "texts not set once each in table order";
    return sink.texts();
}

TEST(Recalculate, WorkedExampleSetsAllSeventeenTextsInOrder)
{
    EXPECT_EQ(run(workedExample()), kWorkedExampleTexts);
}

TEST(Recalculate, TwiceOnTheSameInputsGivesTheSameTexts)
{
    // Both calls write to one sink, which collects 2 * 17 = 34 texts. A second half that differs
    // would mean that something carried over from the first call.
    RecordingSink sink;
    calc::recalculate(workedExample(), sink, ".");
    calc::recalculate(workedExample(), sink, ".");
    const std::vector<std::string> all = sink.texts();
    // Has to stop the test on a wrong size, because the iterator arithmetic below relies on 34
    // elements.
    ASSERT_EQ(all.size(), 34u);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 17), kWorkedExampleTexts);
    EXPECT_EQ(std::vector<std::string>(all.begin() + 17, all.end()), kWorkedExampleTexts);
}

// Cases given as changes to the worked example and the texts they must show.
// Where restUnchanged is set, every other text must read as in the worked
// example (tooth-count texts following the inputs).
struct Variant {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they work on
    // the inputs passed in.
    void (*change)(DriveInputs&);
    const char* sep;
    bool restUnchanged;
    // Texts that replace those of the worked example. When restUnchanged is false, the texts after
    // the tooth counts are compared only if they are listed here.
    std::vector<std::pair<Result, std::string>> expected;
};

// Sets the six pulleys in the order of the input fields, with mid before rear.
void setPulleys(DriveInputs& in, int f, int ic, int oc, int side, int mid, int rear)
{
    in.frontpulley = f;
    in.innercrossover = ic;
    in.outercrossover = oc;
    in.side_pulley_rear = side;
    in.mid_pulley_rear = mid;
    in.pulley_rear = rear;
}

// With wanted drive 0 the required front tyre is 60 / 0.998137 = 60.11; 3% more front drive
// multiplies that by 1.03, giving 61.92.
const Variant kVariants[] = {
    {"equal drive wanted", [](DriveInputs& in) { in.reardrive_button = 0; }, ".", true,
     {{Result::Label6, "For equal front- and reardrive"},
      {Result::needtire_front, "Required Front Tire Size 60.11mm"}}},
    {"3% more front drive wanted", [](DriveInputs& in) { in.reardrive_button = -3; }, ".", true,
     {{Result::Label6, "For 3% more frontdrive"}, {Result::needtire_front, "Required Front Tire Size 61.92mm"}}},
    {"comma separator only in the general number texts", [](DriveInputs&) {}, ",", true,
     {{Result::finalratio, "0,998137108792847"},
      {Result::speed1, "96,0780459660328"},
      {Result::speed2, "78,2858152315823"}}},
    {"split with one decimal", [](DriveInputs& in) { in.reartiresize = tyreFromTenths(670); in.fronttiresize = tyreFromTenths(619); },
     ".", false, {{Result::split, "5.1 mm"}}},
    {"split with one decimal, comma", [](DriveInputs& in) { in.reartiresize = tyreFromTenths(670); in.fronttiresize = tyreFromTenths(619); },
     ",", false, {{Result::split, "5,1 mm"}}},
    {"negative split", [](DriveInputs& in) { in.reartiresize = tyreFromTenths(600); in.fronttiresize = tyreFromTenths(625); },
     ".", false, {{Result::split, "-2.5 mm"}}},
    {"equal drive: front branch at a ratio of exactly 1",
     [](DriveInputs& in) {
         // Equal pulleys and equal tyres cancel to a ratio of exactly 1, which must take the front
         // drive wording. The speeds still differ because the gear pairs stay 18/44 and 16/48.
         setPulleys(in, 20, 20, 20, 20, 20, 20);
         in.reartiresize = in.fronttiresize = tyreFromTenths(600);
         in.reardrive_button = 0;
     },
     ".", false,
     {{Result::drive, "This results in 0.00% more front drive"},
      {Result::finalratio, "1"},
      {Result::split, "0 mm"},
      {Result::Label6, "For equal front- and reardrive"},
      {Result::needtire_front, "Required Front Tire Size 60.00mm"},
      {Result::speed1, "185.068367229653"},
      {Result::speed2, "150.79644737231"}}},
    // Exactly 1 on paper, one unit in the last place below 1 after the
    // roundings: the rear branch, while the ratio text still reads 1.
    {"ratio a hair below 1",
     [](DriveInputs& in) {
         // The pulleys give 6 * 20 * 20 / (5 * 15 * 20) = 1.6 and the tyres 37.5 / 60 = 0.625, so
         // the product is 1 on paper.
         setPulleys(in, 5, 6, 15, 20, 20, 20);
         in.reartiresize = tyreFromTenths(600);
         in.fronttiresize = tyreFromTenths(375);
     },
     ".", false,
     {{Result::drive, "This results in 0.00% more rear drive"}, {Result::finalratio, "1"}}},
    {"ratio below 1 by less than 0.005 percent",
     [](DriveInputs& in) {
         // 67 * 20 / (19 * 71) * 60.4 / 60 is about 0.99995. The difference of 0.0049% prints as
         // 0.00, yet the wording must still say rear.
         setPulleys(in, 19, 67, 71, 20, 20, 20);
         in.reartiresize = tyreFromTenths(600);
         in.fronttiresize = tyreFromTenths(604);
     },
     ".", false,
     {{Result::drive, "This results in 0.00% more rear drive"}, {Result::finalratio, "0.999950580677045"}}},
    {"extremes",
     [](DriveInputs& in) {
         // The ratio is (5/80)^3 * 30/85, about 8.6E-5, small enough for the exponent form. The
         // required tyre is 30 / ratio * 0.75 = 261120.
         setPulleys(in, 80, 5, 80, 5, 80, 5);
         in.reartiresize = tyreFromTenths(850);
         in.fronttiresize = tyreFromTenths(300);
         in.reardrive_button = 25;
         in.klokgear1 = 25;
         in.bakgear1 = 35;
         in.enginerpm = 60000;
     },
     ".", false,
     {{Result::drive, "This results in 99.99% more rear drive"},
      {Result::finalratio, "8.61672794117647E-5"},
      {Result::split, "55 mm"},
      {Result::Label6, "For 25% more reardrive"},
      {Result::needtire_front, "Required Front Tire Size 261120.00mm"},
      {Result::speed1, "10986.598308554"}}},
    {"mirror image of the extremes",
     [](DriveInputs& in) {
         // The ratio is (80/5)^3 * 85/30 = 11605.33, and the excess over 1 in percent is
         // 1160433.33. The required tyre, 85 / ratio * 1.25 = 0.0092, rounds up to 0.01.
         setPulleys(in, 5, 80, 5, 80, 5, 80);
         in.reartiresize = tyreFromTenths(300);
         in.fronttiresize = tyreFromTenths(850);
         in.reardrive_button = -25;
         in.klokgear2 = 10;
         in.bakgear2 = 60;
         in.enginerpm = 10000;
     },
     ".", false,
     {{Result::drive, "This results in 1160433.33% more front drive"},
      {Result::finalratio, "11605.3333333333"},
      {Result::split, "-55 mm"},
      {Result::Label6, "For 25% more frontdrive"},
      {Result::needtire_front, "Required Front Tire Size 0.01mm"},
      {Result::speed2, "0.589048622548086"}}},
};

TEST(Recalculate, VariantsOfTheWorkedExample)
{
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.what);
        DriveInputs in = workedExample();
        v.change(in);
        // Starts from the baseline, then overwrites the ten tooth counts from the changed inputs,
        // then the texts the case states. Stated texts come last and so win.
        std::vector<std::string> expected = kWorkedExampleTexts;
        // Tooth-count texts follow the inputs; the rest is in the case.
        const std::int32_t teeth[10] = {in.frontpulley, in.innercrossover, in.outercrossover, in.side_pulley_rear,
                                        in.pulley_rear,  in.mid_pulley_rear, in.klokgear1,    in.klokgear2,
                                        in.bakgear1,     in.bakgear2};
        for (int i = 0; i < 10; ++i)
            expected[static_cast<std::size_t>(i)] = std::to_string(teeth[i]) + "T";
        for (const auto& [which, text] : v.expected)
            expected[static_cast<std::size_t>(which)] = text;
        const std::vector<std::string> got = run(in, v.sep);
        // Stops here on a length mismatch, so the loop below can index both lists.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const auto which = static_cast<Result>(i);
            const bool stated = std::any_of(v.expected.begin(), v.expected.end(),
                                            [which](const auto& e) { return e.first == which; });
            // Other texts may move with the inputs while expected still holds the baseline value
            // for them, so they are left out unless the case vouches for them.
            if (v.restUnchanged || stated || i < 10) {
                EXPECT_EQ(got[i], expected[i]) << calc::resultName(which);
            }
        }
    }
}

TEST(Recalculate, EqualGearPairsGiveEqualSpeedTexts)
{
    // No speeds are stated: with identical pairs the two speed texts must agree, whatever the
    // value. A mix-up of the pairs' fields inside one speed would show as a difference.
    const int pairs[][2] = {{10, 35}, {18, 44}, {25, 60}, {13, 57}, {25, 35}};
    for (const auto& p : pairs) {
        DriveInputs in = workedExample();
        in.klokgear1 = in.klokgear2 = p[0];
        in.bakgear1 = in.bakgear2 = p[1];
        RecordingSink sink;
        calc::recalculate(in, sink, ".");
        // Ends the test on a missing text before the pointers are dereferenced below.
        ASSERT_NE(sink.text(Result::speed1), nullptr);
        ASSERT_NE(sink.text(Result::speed2), nullptr);
        EXPECT_EQ(*sink.text(Result::speed1), *sink.text(Result::speed2)) << p[0] << "/" << p[1];
    }
}

TEST(TyreFromTenths, IsTheExtendedValueNearestTheDecimal)
{
    // Compared for exact equality, since 61.9 has no finite binary form and a conversion through a
    // rounded 0.1 could land one unit off. 30 and 85 are whole and representable exactly.
    const struct {
        std::int32_t tenths;
        calc::ext nearest;
    } cases[] = {{619, 61.9_ext}, {300, 30.0_ext}, {850, 85.0_ext}, {671, 67.1_ext}, {333, 33.3_ext}, {847, 84.7_ext}};
    for (const auto& c : cases)
        EXPECT_EQ(tyreFromTenths(c.tenths), c.nearest) << c.tenths;
}

} // namespace
