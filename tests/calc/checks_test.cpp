// Requests that make no sense are errors, surprising answers are notes; each
// exactly at its edge.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calc/checks.h"
#include "drive_case.h"

namespace {

using exact::DriveCase;

// Tyre sizes count in tenths of a millimetre: 610 is a 61.0 mm rear tyre and 600 a 60.0 mm front
// one. The gear numbers 18, 16, 44, 48 pair up as 16/48 for 1st gear and 18/44 for 2nd. The tests
// below place their edges by these figures, so a changed number here moves the edges too.
const DriveCase kKorvellT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 610, 600, 40000, 0};

// Every pulley 20 teeth: the belts cancel, so the front tyre to fit new is
// (1 - want/100) * (rear - rear wear / 2) + front wear / 2 exactly.
DriveCase evenBelts(std::int32_t rearTenths, std::int32_t want)
{
    // A positive `want` asks for more rear drive and lowers the fitted front tyre, a negative one
    // raises it. The front tyre starts at 60.0 mm, far from both limits, so small wear on it
    // cannot add an error of its own.
    return {20, 20, 20, 20, 20, 20, 18, 16, 44, 48, rearTenths, 600, 40000, want};
}

// The field suffixes run against the gear order: the fields ending in 2 hold 1st gear, those
// ending in 1 hold 2nd. `c` is a copy, so the shared setup stays as it is.
DriveCase withGears(DriveCase c, std::int32_t bell1st, std::int32_t spur1st, std::int32_t bell2nd, std::int32_t spur2nd)
{
    c.klokgear2 = bell1st;
    c.bakgear2 = spur1st;
    c.klokgear1 = bell2nd;
    c.bakgear1 = spur2nd;
    return c;
}

// One row of a test table. The check is stored as a callable and runs only in `expectFindings`, so
// whatever it refers to must live until then.
struct Case {
    const char* what;
    std::function<std::vector<calc::Finding>()> check;
    int errors, notes;
    std::string fragment; // in the first finding; empty when there is none
};

// Compares the exact number of errors and of notes, so an extra finding fails a row just as a
// lacking one does. The expectations do not stop the test, and `what` tells which row failed.
void expectFindings(const Case& c)
{
    const std::vector<calc::Finding> found = c.check();
    int errors = 0, notes = 0;
    for (const calc::Finding& f : found) {
        (f.error ? errors : notes) += 1;
        EXPECT_FALSE(f.message.empty()) << c.what;
    }
    EXPECT_EQ(errors, c.errors) << c.what;
    EXPECT_EQ(notes, c.notes) << c.what;
    EXPECT_EQ(calc::hasError(found), c.errors > 0) << c.what;
    // Only the first finding is searched, so a row with several findings also fixes their order.
    // The test for an empty result keeps `front()` off an empty vector; the counts above have
    // already reported that case.
    if (!c.fragment.empty() && !found.empty()) {
        EXPECT_NE(found.front().message.find(c.fragment), std::string::npos)
            << c.what << ": " << found.front().message;
    }
}

// A gear's ratio is spur teeth over bell teeth, and the smaller ratio is the taller gear. In
// `shorter`, 1st is 35/25 = 1.4 and 2nd 44/18 = 2.444..., so the shift raises the engine speed. An
// equal ratio already earns a note, while 2.941... against 3 earns none.
TEST(Checks, Shift)
{
    const calc::DriveInputs t1 = toInputs(kKorvellT1);
    const calc::DriveInputs equal = toInputs(withGears(kKorvellT1, 16, 48, 16, 48));
    const calc::DriveInputs proportional = toInputs(withGears(kKorvellT1, 16, 48, 18, 54)); // same ratio, 3
    const calc::DriveInputs shorter = toInputs(withGears(kKorvellT1, 25, 35, 18, 44));
    const calc::DriveInputs barelyTaller = toInputs(withGears(kKorvellT1, 16, 48, 17, 50)); // 3 > 2.941...
    // These lambdas hold references to the inputs above, which works because the loop runs them
    // before the test returns.
    const Case cases[] = {
        {"at the engine speed", [&] { return calc::checkShift(t1, 40000); }, 0, 0, ""},
        {"below it", [&] { return calc::checkShift(t1, 10000); }, 0, 0, ""},
        {"one step above it", [&] { return calc::checkShift(t1, 40500); }, 1, 0,
         "a shift at 40500 rpm is above the setup's engine speed of 40000 rpm"},
        {"same gears", [&] { return calc::checkShift(equal, 40000); }, 0, 1, "is as tall as 1st gear"},
        {"same ratio from other teeth", [&] { return calc::checkShift(proportional, 40000); }, 0, 1, "as tall"},
        {"2nd shorter: the rpm rises", [&] { return calc::checkShift(shorter, 40000); }, 0, 1,
         "2nd gear (clutch bell 18, spur 44) is shorter than 1st gear (clutch bell 25, spur 35): the engine speed "
         "rises at the shift instead of dropping"},
        {"2nd barely taller", [&] { return calc::checkShift(barelyTaller, 40000); }, 0, 0, ""},
        {"both at once", [&] { return calc::checkShift(shorter, 60000); }, 1, 1, "above"},
    };
    for (const Case& c : cases)
        expectFindings(c);
}

TEST(Checks, Wear)
{
    // Wear is given in tenths of a millimetre over the whole run, and a negative value makes the
    // tyre grow. The returned lambda copies its captures, the setup behind `d` included, so a
    // temporary from `evenBelts` may be gone by the time the check runs.
    auto wear = [](const DriveCase& d, std::int32_t front, std::int32_t rear, std::int32_t steps = 10) {
        return [=] { return calc::checkWear(toInputs(d), calc::wearOverRun(front, rear, steps)); };
    };
    // Errors concern a tyre's size at the end of the run, notes the front tyre to fit new. The
    // rows for the second kind keep both worn tyres in range, so that the note stands alone: a
    // 30.2 mm rear tyre with 0.2 mm wear ends at exactly 30.0 mm. The last row works out as 0.99 *
    // (30.0 + 0.2) + 0.1 = 29.998, shown as 29.99.
    const Case cases[] = {
        {"ordinary wear", wear(kKorvellT1, 10, 10), 0, 0, ""},
        {"no wear", wear(kKorvellT1, 0, 0), 0, 1, "no wear on either tyre"},
        {"no steps", wear(kKorvellT1, 10, 10, 0), 1, 0, "a run of 0 steps"},
        {"front worn to 30.0 mm exactly", wear(kKorvellT1, 300, 0), 0, 0, ""},
        {"front worn below 30.0 mm", wear(kKorvellT1, 301, 0), 1, 0,
         "front wear of 30.1 mm leaves a 29.9 mm front tyre at the end of the run; tyres are 30.0 to 85.0 mm"},
        {"rear worn below 30.0 mm", wear(kKorvellT1, 0, 311), 1, 0, "rear wear of 31.1 mm leaves a 29.9 mm rear tyre"},
        {"a tyre that grows past 85.0 mm", wear(kKorvellT1, -251, 0), 1, 0, "leaves a 85.1 mm front tyre"},
        // Front tyre to fit new, with even belts: (1 - n/100) * (rear - rw/2) + fw/2.
        {"fit exactly 85.0 mm", wear(evenBelts(850, 0), 0, 2), 0, 0, ""}, // 85.1 - 0.1
        {"fit 85.1 mm", wear(evenBelts(850, 0), 2, 0), 0, 1,
         "the front tyre to fit new, 85.10 mm, lies outside the tyre range of 30.0 to 85.0 mm"},
        {"fit 85.85 mm for 1 % more front drive", wear(evenBelts(850, -1), 2, 2), 0, 1, "85.85 mm"},
        {"fit exactly 30.0 mm, the front growing", wear(evenBelts(302, 0), -2, 2), 0, 0, ""}, // 30.1 - 0.1
        // Outside the range the figure is rounded away from it: never onto the bound.
        {"fit 29.899 mm for 1 % more rear drive", wear(evenBelts(302, 1), 2, 2), 0, 1, "new, 29.89 mm, lies"},
        {"fit 29.998 mm, nearest would say 30.00", wear(evenBelts(300, 1), 2, -4), 0, 1, "new, 29.99 mm, lies"},
    };
    for (const Case& c : cases)
        expectFindings(c);
}

// With a gear slot, each bell and spur pair stands in for that gear and is compared with the
// setup's other gear. Without a slot there is no shift to judge, so even widely spread ratios give
// no finding.
TEST(Checks, Table)
{
    const calc::DriveInputs t1 = toInputs(kKorvellT1); // 1st 16/48 (3), 2nd 18/44 (2.444...)
    auto table = [&](std::vector<std::int32_t> bells, std::vector<std::int32_t> spurs,
                     std::optional<calc::GearSlot> slot, std::int32_t shiftRpm) {
        // The request is local to this helper, so the returned lambda must hold its own copy; a
        // reference would dangle once the helper returns.
        calc::TableRequest r{std::move(bells), std::move(spurs), 40000, slot, shiftRpm};
        return [=] { return calc::checkTable(t1, r); };
    };
    // The rows count as not taller when the ratios are equal, too. In the last case the largest
    // ratio is 59/20 = 2.95, still under 1st gear's 3, so no row is counted.
    const Case cases[] = {
        {"no gear slot", table({10, 25}, {35, 60}, std::nullopt, 0), 0, 0, ""},
        {"no clutch bells", table({}, {44}, std::nullopt, 0), 1, 0, "no clutch bell"},
        {"no spur gears", table({16}, {}, std::nullopt, 0), 1, 0, "no spur gear"},
        {"shift at the table's engine speed", table({16}, {48}, calc::GearSlot::first, 40000), 0, 0, ""},
        {"shift above it", table({16}, {48}, calc::GearSlot::first, 40500), 1, 0,
         "a shift at 40500 rpm is above the table's engine speed of 40000 rpm"},
        // As 1st gear against 2.444...: only 18/45 (2.5) is shorter, 18/44 as tall.
        {"as 1st gear", table({18, 19}, {43, 44, 45}, calc::GearSlot::first, 30000), 0, 1,
         "in 5 of 6 rows the 2nd gear is not taller than the 1st"},
        // As 2nd gear against 3: 16/48 is as tall, 16/49 shorter, 17/48 taller.
        {"as 2nd gear", table({16, 17}, {48, 49}, calc::GearSlot::second, 30000), 0, 1, "in 2 of 4 rows"},
        {"every row taller", table({20, 25}, {50, 59}, calc::GearSlot::second, 30000), 0, 0, ""},
    };
    for (const Case& c : cases)
        expectFindings(c);
}

// Each faulty request breaks a single rule and must give exactly one error, with no notes beside
// it.
TEST(Checks, Solve)
{
    const calc::DriveInputs t1 = toInputs(kKorvellT1);
    auto solve = [&](std::vector<calc::PulleyChoice> vary, std::size_t limit = 20) {
        calc::SolveRequest r;
        r.vary = std::move(vary);
        r.limit = limit;
        return [=] { return calc::checkSolve(t1, r); };
    };
    using calc::Input;
    // The range rows pair a value on the limit with one just past it, 5 with 4 and 80 with 81. The
    // single error must name the outside value, which shows that the limits themselves are allowed
    // and that one bad value spoils the list.
    const Case cases[] = {
        {"one pulley", solve({{Input::frontpulley, {30, 35}}}), 0, 0, ""},
        {"four pulleys", solve({{Input::frontpulley, {30}}, {Input::innercrossover, {20}}, {Input::pulley_rear, {47}},
                                {Input::mid_pulley_rear, {24}}}), 0, 0, ""},
        {"nothing to vary", solve({}), 1, 0, "no pulley to vary"},
        {"five pulleys", solve({{Input::frontpulley, {30}}, {Input::innercrossover, {20}}, {Input::pulley_rear, {47}},
                                {Input::mid_pulley_rear, {24}}, {Input::outercrossover, {22}}}), 1, 0,
         "5 pulleys to vary: at most 4"},
        {"a pulley twice", solve({{Input::frontpulley, {30}}, {Input::frontpulley, {31}}}), 1, 0,
         "frontpulley is varied twice"},
        {"no pulley", solve({{Input::klokgear1, {16}}}), 1, 0, "klokgear1 is no pulley"},
        {"no values", solve({{Input::frontpulley, {}}}), 1, 0, "frontpulley has no values"},
        {"below the pulley range", solve({{Input::frontpulley, {4, 5}}}), 1, 0,
         "frontpulley 4 teeth is outside the pulley range of 5 to 80 teeth"},
        {"above it", solve({{Input::pulley_rear, {80, 81}}}), 1, 0, "pulley_rear 81 teeth"},
        {"limit 0", solve({{Input::frontpulley, {30}}}, 0), 1, 0, "a limit of 0"},
    };
    for (const Case& c : cases)
        expectFindings(c);
}

} // namespace
