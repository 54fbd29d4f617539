// Pulley solving: the tolerance edge with decimal wants, the order of equal
// drives, the nearest when nothing matches, the window's texts per row, and
// a plain search over every combination to compare with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "calc/drive.h"
#include "calc/gearing.h"
#include "calc/inputs.h"
#include "calc/presets.h"
#include "calc/solve.h"
#include "drive_case.h"
#include "exact_arith.h"
#include "reference_drive.h"
#include "ext_literal.h"

namespace {

using calc::Input;
using exact::DriveCase;

// The tests hand a setup and a request to calc::solve() and check the answer against whole-number
// arithmetic that shares nothing with it. travelOf() turns a setup into two integer products,
// distanceOf() turns those into a fraction, and compare() and within() judge fractions by
// cross-multiplying, so no rounding can blur an edge or a tie. plainSearch() builds on these to
// list and sort every combination, and expectSameAsPlainSearch() sets its counts and rows against
// the solver's. The setups here are shared by the tests and chosen for known drive ratios.
const DriveCase kKorvellT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 610, 600, 40000, 5};
const DriveCase kEqual{20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 600, 600, 40000, 0}; // drive ratio exactly 1
// Drive ratios 600/640 = 0.9375 (6.25 % more rear drive), 680/640 = 1.0625
// (6.25 % more front) and 640/600 (6.666... % more front).
const DriveCase kRear625{20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 640, 600, 40000, 0};
const DriveCase kFront625{20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 640, 680, 40000, 0};
// The percentage is -6.666..., which no want in hundredths can hit: -666 misses by two thirds of a
// hundredth and -667 by one third, so both need a tolerance of 1.
const DriveCase kFrontThirds{20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 600, 640, 40000, 0};

// Indexed by the value of calc::Input, so the order must be that of the six pulleys there.
std::int32_t DriveCase::*const kCaseField[6] = {&DriveCase::frontpulley,      &DriveCase::innercrossover,
                                                &DriveCase::outercrossover,   &DriveCase::side_pulley_rear,
                                                &DriveCase::mid_pulley_rear, &DriveCase::pulley_rear};

// Both ends are included, so range(5, 80) has 76 values. from must not exceed to.
std::vector<std::int32_t> range(std::int32_t from, std::int32_t to)
{
    std::vector<std::int32_t> v(static_cast<std::size_t>(to - from + 1));
    std::iota(v.begin(), v.end(), from);
    return v;
}

calc::SolveRequest request(std::int32_t wantHundredths, std::int32_t toleranceHundredths,
                           std::vector<calc::PulleyChoice> vary, std::size_t limit = 20)
{
    calc::SolveRequest r;
    r.wantHundredths = wantHundredths;
    r.toleranceHundredths = toleranceHundredths;
    r.vary = std::move(vary);
    r.limit = limit;
    return r;
}

// Front and rear travel as whole products, straight from the definition.
struct Travel {
    // 64 bits would hold these products, but compare() multiplies values derived from them, which
    // can reach about 10^23.
    __int128 front, rear;
};
// For kKorvellT1 front is 600 * 19 * 21 * 47 = 11,251,800 and rear is 610 * 35 * 22 * 24 =
// 11,272,800, a drive ratio of about 0.9981 or 0.19 % more rear drive. The first factor is widened
// before multiplying, so the whole product is done in 128 bits.
Travel travelOf(const DriveCase& c)
{
    return {__int128{c.frontTenths} * c.innercrossover * c.side_pulley_rear * c.pulley_rear,
            __int128{c.rearTenths} * c.frontpulley * c.outercrossover * c.mid_pulley_rear};
}

// |100 (1 - front / rear) - want / 100| as a fraction over 100 * rear.
struct Distance {
    // under is positive because tyres and pulleys are, and the cross-multiplying below relies on
    // that.
    __int128 over, under;
};
Distance distanceOf(const DriveCase& c, std::int32_t wantHundredths)
{
    const Travel t = travelOf(c);
    // The difference multiplied by 100 * rear, which leaves whole numbers. For kRear625 and a want
    // of 610, with the common factor 8000 taken out, it is 10000 * 40 - 610 * 640 = 9600 over
    // 64000, which is 0.15.
    const __int128 x = 10000 * (t.rear - t.front) - __int128{wantHundredths} * t.rear;
    return {x < 0 ? -x : x, 100 * t.rear};
}
// Gives -1, 0 or 1. Equal fractions with different denominators count as equal, which is what
// makes a tie exact.
int compare(const Distance& a, const Distance& b)
{
    const __int128 l = a.over * b.under, r = b.over * a.under;
    return (l > r) - (l < r);
}
bool within(const Distance& d, std::int32_t toleranceHundredths)
{
    // The edge itself is inside. With 9600 over 64000, tolerance 15 compares 960000 with 960000
    // and passes, while 14 compares it with 896000 and fails.
    return d.over * 100 <= __int128{toleranceHundredths} * d.under;
}

// A combination exactly on the edge is in; a hundredth less tolerance, or
// a want a hundredth farther away, and it is out. From above and below, for
// more rear and more front drive, and a percentage with no decimal end.
TEST(Solve, ToleranceEdgeIsExact)
{
    // The want may also lie on the other side of zero: kRear625 has 6.25 %, so a want of -625 is
    // exactly 1250 hundredths away.
    const struct {
        DriveCase setup;
        std::int32_t want, tolerance;
        std::uint64_t matches;
    } cases[] = {
        {kRear625, 610, 15, 1}, {kRear625, 610, 14, 0}, {kRear625, 609, 15, 0},
        {kRear625, 635, 10, 1}, {kRear625, 636, 10, 0}, {kRear625, 635, 9, 0},
        {kRear625, 625, 0, 1},  {kRear625, 624, 0, 0},  {kRear625, -625, 1250, 1}, {kRear625, -625, 1249, 0},
        {kFront625, -610, 15, 1}, {kFront625, -640, 15, 1}, {kFront625, -609, 15, 0}, {kFront625, -641, 15, 0},
        {kFront625, -625, 0, 1},
        {kFrontThirds, -666, 1, 1}, {kFrontThirds, -667, 1, 1}, {kFrontThirds, -667, 0, 0},
        {kFrontThirds, -665, 1, 0}, {kFrontThirds, -665, 2, 1},
        {kEqual, 0, 0, 1},        {kEqual, 1, 0, 0},        {kEqual, -1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.setup) + " want " + std::to_string(c.want) + " tolerance " +
                     std::to_string(c.tolerance));
        // The one value offered is the setup's own front pulley, so the only combination is the
        // setup itself and the case depends on nothing but want and tolerance.
        const calc::SolveResult r =
            calc::solve(toInputs(c.setup), request(c.want, c.tolerance, {{Input::frontpulley, {20}}}));
        EXPECT_EQ(r.combinations, 1u);
        EXPECT_EQ(r.matches, c.matches);
        // With no match the solver still returns a row and marks it as the nearest.
        EXPECT_EQ(r.nearest, c.matches == 0);
        ASSERT_EQ(r.rows.size(), 1u); // the row itself, or as the nearest
        EXPECT_EQ(r.rows[0].values[0], 20);
    }
}

// The window's texts, the exact ratio, and the exact percentage and distance
// each rounded once.
TEST(Solve, RowsCarryTheWindowsTextsAndExactValues)
{
    const calc::SolveRequest req =
        request(500, 25, {{Input::frontpulley, range(30, 40)}, {Input::pulley_rear, range(40, 55)}}, 30);
    const calc::SolveResult r = calc::solve(toInputs(kKorvellT1), req);
    // Without this an empty result would skip the loop and pass.
    ASSERT_FALSE(r.rows.empty());
    EXPECT_FALSE(r.nearest);
    for (const calc::SolveRow& row : r.rows) {
        DriveCase c = kKorvellT1;
        // A row's values stand in the order in which the request named the pulleys.
        c.frontpulley = row.values[0];
        c.pulley_rear = row.values[1];
        SCOPED_TRACE(describe(c));
        const auto texts = exact::referenceTexts(c, ".");
        EXPECT_EQ(row.drive, texts[static_cast<std::size_t>(calc::Result::drive)]);
        EXPECT_EQ(row.finalratio, texts[static_cast<std::size_t>(calc::Result::finalratio)]);
        // Compared without any margin: the solver's ratio must be the very double that the
        // independent model reaches after its own roundings.
        EXPECT_EQ(row.driveRatio, calc::roundedToDouble(exact::toLongDouble(exact::referenceQuantities(c).driveRatio)));
        const Travel t = travelOf(c);
        // Front and rear are compared one by one, so the fraction has to be the plain products,
        // not reduced by a common factor.
        EXPECT_EQ(row.fraction.front, t.front);
        EXPECT_EQ(row.fraction.rear, t.rear);
        // The window's ratio is the exact one within its roundings.
        const calc::ext exactRatio = calc::fromInt128(t.front) / calc::fromInt128(t.rear);
        // The ratio has been through several roundings on its way, so a few units in the last
        // place are allowed; neighbouring doubles just below 1 are about 1.1e-16 apart.
        EXPECT_NEAR(row.driveRatio, calc::roundedToDouble(exactRatio), 1e-15);
        // The products stay near 10^7 for these ranges, so they fit in 64 bits even when
        // multiplied by 100.
        const auto front = static_cast<std::int64_t>(t.front), rear = static_cast<std::int64_t>(t.rear);
        EXPECT_EQ(row.drivePercentage,
                  exact::toLongDouble(exact::divideRounded(exact::fromInt(100 * (rear - front)), exact::fromInt(rear),
                                                           exact::kExtendedBits)));
        // under already contains the factor 100, so over / under is in percentage points and is
        // rounded just once.
        const Distance d = distanceOf(c, req.wantHundredths);
        EXPECT_EQ(row.distance, exact::toLongDouble(exact::divideRounded(exact::fromInt(static_cast<std::int64_t>(d.over)),
                                                                         exact::fromInt(static_cast<std::int64_t>(d.under)),
                                                                         exact::kExtendedBits)));
        // Each comparison adds 1 when the pulley differs from the setup's 35 or 47.
        EXPECT_EQ(row.changed, (row.values[0] != 35) + (row.values[1] != 47));
        EXPECT_EQ(row.teethFromSetup, std::abs(row.values[0] - 35) + std::abs(row.values[1] - 47));
        // The gearing with these pulleys: 1st gear 16/48, 2nd 18/44 over the rear belt.
        EXPECT_EQ(row.firstRearFinalRatio, calc::ext(48 * c.pulley_rear) / (16 * c.mid_pulley_rear));
        EXPECT_EQ(row.secondRearFinalRatio, calc::ext(44 * c.pulley_rear) / (18 * c.mid_pulley_rear));
        // The window's top speeds, as its texts print them.
        EXPECT_EQ(calc::numberText(row.firstTopSpeedKmh), texts[static_cast<std::size_t>(calc::Result::speed2)]);
        // The numbers run crosswise: first gear uses klokgear2 and bakgear2 and so belongs to
        // speed2, second gear to speed1.
        EXPECT_EQ(calc::numberText(row.secondTopSpeedKmh), texts[static_cast<std::size_t>(calc::Result::speed1)]);
    }
    const calc::Sheet s = calc::solveSheet(req, r);
    // Only the varied pulleys get a column, in request order and ahead of the results.
    EXPECT_EQ(s.names(), (std::vector<std::string>{"frontpulley", "pulley_rear", "drive_ratio", "drive",
                                                   "first_rear_final_ratio", "second_rear_final_ratio",
                                                   "first_top_speed_kmh", "second_top_speed_kmh"}));
    EXPECT_EQ(calc::solveSheet(req, r, calc::SpeedUnit::mph).names().back(), "second_top_speed_mph");
    ASSERT_EQ(s.rows.size(), r.rows.size());
    EXPECT_EQ(s.rows[0][0].text, std::to_string(r.rows[0].values[0]));
    EXPECT_EQ(s.rows[0][2].text, r.rows[0].finalratio);
    EXPECT_TRUE(s.rows[0][2].number);
    // The drive column holds words, so it is not marked as a number and sortRows() would refuse
    // it.
    EXPECT_FALSE(s.rows[0][3].number);
}

// Rows whose drive is exactly the same are ordered by what a racer changes:
// the setup's own pulleys first, then the fewest changed, then the teeth
// nearest the setup's, then the tooth counts.
TEST(Solve, EqualDrivesOrderedBySetupThenChanges)
{
    // The preset Korvell T1: front 35 with rear middle 24; every pair with
    // the product 840 gives the same drive.
    ASSERT_EQ(calc::presetName(0), "Korvell T1");
    const calc::PresetRow& p = *calc::presetRow(0);
    // The preset row has its columns in another order than DriveCase: the gears come from 8 to 11,
    // and p[7] goes before p[6] because DriveCase takes the rear tyre first.
    const DriveCase preset{p[0], p[1], p[2], p[3], p[4], p[5], p[8], p[9], p[10], p[11], p[7], p[6], 40000, 0};
    ASSERT_EQ(preset.frontpulley, 35);
    ASSERT_EQ(preset.mid_pulley_rear, 24);
    const calc::SolveRequest req =
        request(0, 25, {{Input::frontpulley, range(5, 80)}, {Input::mid_pulley_rear, range(5, 80)}}, 8);
    const calc::SolveResult r = calc::solve(toInputs(preset), req);
    ASSERT_EQ(r.rows.size(), 8u);
    std::vector<std::vector<std::int32_t>> same;
    // The tolerance also lets in rows with a slightly different drive, so only the tied ones are
    // picked out, in the order they came.
    for (const calc::SolveRow& row : r.rows)
        if (row.values[0] * row.values[1] == 840)
            same.push_back({row.values[0], row.values[1]});
    ASSERT_GE(same.size(), 2u);
    EXPECT_EQ(same[0], (std::vector<std::int32_t>{35, 24}));
    // 40/21 is 8 teeth from the setup, 30/28 nine, 42/20 eleven.
    const std::vector<std::vector<std::int32_t>> expected{{35, 24}, {40, 21}, {30, 28}, {42, 20}, {28, 30}, {24, 35}};
    // The limit of 8 is shared with other drives and may cut the tied group short, so only as many
    // expected pairs are compared as were found.
    EXPECT_EQ(same, std::vector<std::vector<std::int32_t>>(expected.begin(),
                                                            expected.begin() + static_cast<std::ptrdiff_t>(same.size())));

    // Front and inner crossover pulley cancel: every equal pair gives equal
    // drive; unchanged first, then by teeth from the setup (20/20), then
    // ascending in the order the pulleys were named.
    const calc::SolveResult tie = calc::solve(
        toInputs(kEqual), request(0, 0, {{Input::innercrossover, {40, 18, 22, 20, 30}},
                                         {Input::frontpulley, {22, 20, 40, 30, 18}}}));
    std::vector<std::int32_t> inner;
    for (const calc::SolveRow& row : tie.rows) {
        EXPECT_EQ(row.values[0], row.values[1]);
        inner.push_back(row.values[0]);
    }
    // 20 changes nothing. 18 and 22 each move both pulleys by 2, 4 teeth in all, and the lower
    // count goes first; 30 is 20 teeth away and 40 is 40.
    EXPECT_EQ(inner, (std::vector<std::int32_t>{20, 18, 22, 30, 40}));
    // Of the 25 combinations only the five equal pairs have a ratio of exactly 1, and the
    // tolerance is zero.
    EXPECT_EQ(tie.matches, 5u);
}

// Nothing within the tolerance: the nearest combinations, in the same order,
// and a count of zero.
TEST(Solve, NearestWhenNothingMatches)
{
    // Even 40 teeth give only about 15 % more rear drive, far from the 25 % wanted.
    const calc::SolveRequest req = request(2500, 10, {{Input::pulley_rear, range(40, 50)}}, 3);
    const calc::SolveResult r = calc::solve(toInputs(kKorvellT1), req);
    EXPECT_EQ(r.matches, 0u);
    EXPECT_TRUE(r.nearest);
    ASSERT_EQ(r.rows.size(), 3u);
    // More rear drive needs a smaller rear pulley: the smallest come nearest.
    EXPECT_EQ(r.rows[0].values[0], 40);
    EXPECT_EQ(r.rows[1].values[0], 41);
    EXPECT_EQ(r.rows[2].values[0], 42);
    // The tolerance of 10 hundredths, as percentage points: the best row is still outside it.
    EXPECT_GT(r.rows[0].distance, 0.1_ext);
    EXPECT_LT(r.rows[0].distance, r.rows[1].distance);

    // One match: only it, not the nearest beside it.
    const calc::SolveResult one = calc::solve(toInputs(kRear625), request(625, 0, {{Input::frontpulley, range(5, 80)}}));
    // With front pulley 20 the drive is exactly 6.25 %. The 75 other values must not fill the
    // list, although the limit has room for them.
    EXPECT_EQ(one.matches, 1u);
    EXPECT_FALSE(one.nearest);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.rows[0].values[0], 20);
}

// The plain search: every combination, exact distances, sorted by the
// stated order.
struct Expected {
    // Tooth counts in the order of the request's pulleys.
    std::vector<std::vector<std::int32_t>> rows;
    std::uint64_t matches = 0;
    std::uint64_t combinations = 0;
};

// Scores every combination with exact fractions, keeps them all, sorts them by the full order and
// cuts the list at the end. It holds each combination in memory, so it suits searches of moderate
// size; the four whole ranges have a loop of their own.
Expected plainSearch(const DriveCase& setup, const calc::SolveRequest& req)
{
    struct Hit {
        Distance distance;
        int changed, teeth;
        std::vector<std::int32_t> values;
        bool within;
        Distance gearing; // |1st gear's rear final ratio - the setup's|, as a fraction
    };
    // Rear final ratio of 1st gear: spur * pulley_rear / (bell * mid_pulley_rear).
    auto gearingChange = [&setup](const DriveCase& c) {
        const __int128 s = setup.bakgear2, b = setup.klokgear2;
        // Both ratios over the common denominator b * mid * b * setup mid, so the change stays a
        // whole-number fraction. First gear is enough: second gear scales each change by the same
        // factor and would order the rows alike.
        const __int128 x = s * c.pulley_rear * b * setup.mid_pulley_rear - s * setup.pulley_rear * b * c.mid_pulley_rear;
        return Distance{x < 0 ? -x : x, b * c.mid_pulley_rear * b * setup.mid_pulley_rear};
    };
    std::vector<std::vector<std::int32_t>> lists;
    for (const calc::PulleyChoice& c : req.vary) {
        // A value listed twice must not count as two combinations, and std::unique drops only
        // neighbours, so the list is sorted first.
        std::vector<std::int32_t> v = c.values;
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        lists.push_back(v);
    }
    std::vector<Hit> hits;
    // One position per list, stepped like an odometer. Each list needs at least one value, since
    // it is read before any check.
    std::vector<std::size_t> index(lists.size(), 0);
    for (;;) {
        DriveCase c = setup;
        Hit h{{}, 0, 0, {}};
        for (std::size_t k = 0; k < lists.size(); ++k) {
            const std::int32_t v = lists[k][index[k]];
            // The pulley's number in calc::Input selects the matching field of the setup.
            auto field = kCaseField[static_cast<std::size_t>(req.vary[k].pulley)];
            // Both counts are measured against the setup, not against the combination being filled
            // in.
            h.changed += setup.*field != v;
            h.teeth += std::abs(setup.*field - v);
            c.*field = v;
            h.values.push_back(v);
        }
        h.distance = distanceOf(c, req.wantHundredths);
        h.within = within(h.distance, req.toleranceHundredths);
        h.gearing = gearingChange(c);
        hits.push_back(h);
        std::size_t k = 0;
        // Steps the first position; one that reaches the end of its list goes back to 0 and the
        // next is stepped. Lists of 2 and 3 values give (0,0), (1,0), (0,1), (1,1), (0,2), (1,2),
        // and then k runs past the last list and the loop ends.
        while (k < index.size() && ++index[k] == lists[k].size())
            index[k++] = 0;
        if (k == index.size())
            break;
    }
    // Settled before sorting, because the comparison has to follow one rule for all pairs.
    const bool anyWithin = std::any_of(hits.begin(), hits.end(), [](const Hit& h) { return h.within; });
    std::sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
        // Keeping the gearing: within the tolerance first, by the change of
        // the gearing; or, with none within, by distance and then by it.
        if (req.keepGearing && anyWithin) {
            // A combination outside the tolerance comes after all those inside, however little it
            // changes the gearing.
            if (a.within != b.within)
                return a.within;
            if (const int c = compare(a.gearing, b.gearing); c != 0)
                return c < 0;
        }
        if (const int c = compare(a.distance, b.distance); c != 0)
            return c < 0;
        // Only has an effect when nothing is within the tolerance; otherwise the gearing was
        // compared above and is equal here.
        if (req.keepGearing)
            if (const int c = compare(a.gearing, b.gearing); c != 0)
                return c < 0;
        if (a.changed != b.changed)
            return a.changed < b.changed;
        if (a.teeth != b.teeth)
            return a.teeth < b.teeth;
        // Combinations are distinct once duplicates are gone, so this last step leaves no ties and
        // std::sort need not be stable.
        return a.values < b.values;
    });
    Expected e;
    e.combinations = hits.size();
    for (const Hit& h : hits)
        e.matches += within(h.distance, req.toleranceHundredths);
    // Matches stand first in either order, so the first ones can be taken as they are. With 3
    // matches and a limit of 20 only 3 rows are shown; with none, up to 20 of the nearest.
    const std::size_t shown = e.matches == 0 ? req.limit : std::min<std::size_t>(req.limit, e.matches);
    for (std::size_t i = 0; i < hits.size() && i < shown; ++i)
        e.rows.push_back(hits[i].values);
    return e;
}

// Takes the first vary.size() values of each row, the ones that belong to varied pulleys, so that
// the lists have the same length as those of plainSearch().
std::vector<std::vector<std::int32_t>> solvedRows(const calc::SolveRequest& req, const calc::SolveResult& r)
{
    std::vector<std::vector<std::int32_t>> rows;
    for (const calc::SolveRow& row : r.rows)
        rows.emplace_back(row.values.begin(), row.values.begin() + static_cast<std::ptrdiff_t>(req.vary.size()));
    return rows;
}

// The counts are compared as well as the rows, since a search that skips combinations could still
// find the right first rows.
void expectSameAsPlainSearch(const DriveCase& setup, const calc::SolveRequest& req)
{
    const calc::SolveResult got = calc::solve(toInputs(setup), req);
    const Expected want = plainSearch(setup, req);
    EXPECT_EQ(got.combinations, want.combinations);
    EXPECT_EQ(got.matches, want.matches);
    EXPECT_EQ(got.nearest, want.matches == 0);
    EXPECT_EQ(solvedRows(req, got), want.rows);
}

TEST(Solve, SameAsThePlainSearch)
{
    const std::vector<std::int32_t> all = range(5, 80);
    // In the case with ties and nothing within, inner 19 and 21 over outer 20 and 38 and 42 over
    // outer 40 are all exactly 5 points off. The limit of 3 keeps 19/20 and 21/20, one pulley and
    // one tooth away, then 38/40 at 38 teeth, and drops 42/40 at 42.
    const struct {
        const char* what;
        DriveCase setup;
        calc::SolveRequest req;
    } cases[] = {
        {"one pulley, whole range", kKorvellT1, request(300, 50, {{Input::innercrossover, all}}, 5)},
        {"one pulley, nothing near", kKorvellT1, request(-2500, 0, {{Input::side_pulley_rear, {5, 6, 7}}}, 2)},
        {"two whole ranges", kKorvellT1, request(500, 25, {{Input::frontpulley, all}, {Input::outercrossover, all}})},
        {"rear pulleys, more front drive", kKorvellT1,
         request(-1200, 50, {{Input::mid_pulley_rear, all}, {Input::pulley_rear, all}}, 7)},
        {"crossover pair, wide tolerance, long list", kKorvellT1,
         request(0, 300, {{Input::side_pulley_rear, all}, {Input::innercrossover, all}}, 200)},
        {"the edge from above, decimal want", kRear625,
         request(610, 15, {{Input::frontpulley, range(18, 22)}, {Input::pulley_rear, range(18, 22)}}, 50)},
        {"the edge from below, decimal want", kRear625,
         request(635, 10, {{Input::frontpulley, range(18, 22)}, {Input::pulley_rear, range(18, 22)}}, 50)},
        {"the edge, more front drive", kFront625,
         request(-640, 15, {{Input::innercrossover, range(15, 25)}, {Input::outercrossover, range(15, 25)}}, 50)},
        {"three pulleys in lists with duplicates", kKorvellT1,
         request(200, 10,
                 {{Input::pulley_rear, range(40, 60)}, {Input::frontpulley, {25, 45, 30, 25, 35, 45, 40}},
                  {Input::innercrossover, {15, 16, 17, 18, 19, 20, 21, 22, 23, 19, 19}}})},
        {"four pulleys, ties at equal drive", kEqual,
         request(0, 0, {{Input::frontpulley, range(10, 30)}, {Input::innercrossover, range(10, 30)},
                        {Input::outercrossover, {10, 20, 30}}, {Input::side_pulley_rear, {10, 20, 30}}}, 25)},
        {"four pulleys, ties beyond the limit", kEqual,
         request(0, 0, {{Input::frontpulley, range(10, 40)}, {Input::innercrossover, range(10, 40)},
                        {Input::mid_pulley_rear, {12, 18, 24, 36}}, {Input::pulley_rear, {12, 18, 24, 36}}}, 3)},
        {"four pulleys, none exactly", kKorvellT1,
         request(0, 0, {{Input::frontpulley, range(20, 40)}, {Input::innercrossover, range(10, 30)},
                        {Input::mid_pulley_rear, range(15, 30)}, {Input::pulley_rear, range(40, 50)}})},
        {"four pulleys, one value each but one", kKorvellT1,
         request(-250, 5, {{Input::frontpulley, {30}}, {Input::side_pulley_rear, {21}},
                           {Input::outercrossover, all}, {Input::pulley_rear, {50}}}, 4)},
        {"ties on both sides of the want, nothing within", kEqual,
         request(0, 0, {{Input::innercrossover, {19, 21, 38, 42}}, {Input::outercrossover, {20, 40}}}, 3)},
        {"ties on both sides of the want, within", kEqual,
         request(0, 500, {{Input::innercrossover, range(15, 25)}, {Input::pulley_rear, range(15, 25)},
                          {Input::outercrossover, range(18, 22)}}, 7)},
        {"want beyond all drive", kKorvellT1,
         request(1000000, 100, {{Input::frontpulley, range(5, 20)}, {Input::pulley_rear, range(5, 20)}}, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameAsPlainSearch(c.setup, c.req);
        // Keeping the gearing: the same matches, in another order.
        calc::SolveRequest keep = c.req;
        keep.keepGearing = true;
        // Stays in force with the trace above it, so a failure shows both the case and the mode.
        SCOPED_TRACE("keeping the gearing");
        expectSameAsPlainSearch(c.setup, keep);
    }
}

// Keeping the gearing: of the rows within the tolerance, the least change of
// the rear final ratio first, equal changes above and below the setup's
// alike; the setup's own rear pulleys, where they reach the drive, first.
TEST(Solve, KeepingTheGearingPutsTheLeastChangeFirst)
{
    // Korvell T1's rear belt 47/24; the drive from the front pulley.
    const calc::SolveRequest wide = request(300, 50, {{Input::frontpulley, range(5, 80)}, {Input::pulley_rear, range(40, 60)},
                                                      {Input::mid_pulley_rear, range(20, 28)}}, 400);
    // A copy that differs only in the flag, so any difference between the results comes from it.
    calc::SolveRequest keep = wide;
    keep.keepGearing = true;
    const calc::SolveResult plain = calc::solve(toInputs(kKorvellT1), wide);
    const calc::SolveResult kept = calc::solve(toInputs(kKorvellT1), keep);
    EXPECT_EQ(kept.matches, plain.matches);
    // The setup's rear belt can be kept here: front pulley 36 alone gives about 2.96 % more rear
    // drive, inside 2.5 to 3.5.
    ASSERT_FALSE(kept.rows.empty());
    // The first row keeps 47/24 (or its multiple 46/... none): the exact gearing.
    EXPECT_EQ(kept.rows.front().firstRearFinalRatio, calc::rearFinalRatio(toInputs(kKorvellT1), {16, 48}));
    // Changes never fall along the rows: |pr / mid - 47 / 24| as 24 pr - 47 mid over 24 mid.
    auto change = [](const calc::SolveRow& r) { return std::pair<long, long>{std::labs(24L * r.values[1] - 47L * r.values[2]), 24L * r.values[2]}; };
    for (std::size_t i = 1; i < kept.rows.size(); ++i) {
        const auto [an, ad] = change(kept.rows[i - 1]);
        const auto [bn, bd] = change(kept.rows[i]);
        // an / ad <= bn / bd multiplied out, which holds because both denominators are positive.
        EXPECT_LE(an * bd, bn * ad) << i;
    }
    // Without it, the first row changes the rear belt.
    EXPECT_NE(plain.rows.front().firstRearFinalRatio, kept.rows.front().firstRearFinalRatio);
}

// Random setups, wants, tolerances and lists (some with duplicates), one to
// four pulleys.
TEST(Solve, RandomRequestsSameAsThePlainSearch)
{
    // The seed is fixed, so runs with the same standard library repeat the same requests.
    // std::shuffle and the distribution may draw differently in another library.
    std::mt19937_64 rng(1212);
    auto pick = [&rng](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
    };
    for (int n = 0; n < 60; ++n) {
        DriveCase setup = randomDriveCase(rng);
        // Every third setup has equal pulleys and tyres: many exact ties.
        if (n % 3 == 0) {
            for (auto field : kCaseField)
                setup.*field = setup.frontpulley;
            setup.frontTenths = setup.rearTenths;
        }
        std::vector<std::size_t> pulleys{0, 1, 2, 3, 4, 5};
        // Taking the first few of a shuffled list gives distinct pulleys; solve() refuses one that
        // is named twice.
        std::shuffle(pulleys.begin(), pulleys.end(), rng);
        calc::SolveRequest req;
        req.wantHundredths = pick(-2500, 2500);
        // One request in four asks for an exact hit; the others allow up to 4 points.
        req.toleranceHundredths = pick(0, 3) == 0 ? 0 : pick(0, 400);
        req.limit = static_cast<std::size_t>(pick(1, 40));
        const int count = pick(1, 4);
        for (int k = 0; k < count; ++k) {
            std::vector<std::int32_t> values;
            if (pick(0, 1) == 0) {
                const std::int32_t lo = pick(5, 70);
                // With one or two pulleys a range may cover all 76 values, with three or four at
                // most 13. That limits plainSearch() to 13^4 = 28,561 stored combinations.
                values = range(lo, std::min(80, lo + pick(0, count <= 2 ? 75 : 12)));
            } else {
                // Independent picks, so the list comes unsorted and may repeat a value.
                for (int i = pick(1, 12); i > 0; --i)
                    values.push_back(pick(5, 80));
            }
            req.vary.push_back({static_cast<Input>(pulleys[static_cast<std::size_t>(k)]), values});
        }
        // Odd cases keep the gearing. The setups full of ties come at every third case, so they
        // meet both modes.
        req.keepGearing = n % 2 == 1;
        SCOPED_TRACE(describe(setup) + " case " + std::to_string(n) + (req.keepGearing ? ", keeping the gearing" : ""));
        expectSameAsPlainSearch(setup, req);
    }
}

// Four whole ranges, 33 million combinations: the count and the rows
// against a plain loop that keeps every match.
TEST(Solve, FourWholeRangesSameAsAPlainLoop)
{
    const DriveCase setup = kKorvellT1;
    const calc::SolveRequest req =
        request(500, 25, {{Input::frontpulley, range(5, 80)}, {Input::innercrossover, range(5, 80)},
                          {Input::outercrossover, range(5, 80)}, {Input::pulley_rear, range(5, 80)}});
    struct Hit {
        Distance distance;
        int changed, teeth;
        std::vector<std::int32_t> values;
    };
    std::vector<Hit> hits;
    // Widened once here, so that the products in the inner loop are done in 128 bits.
    const __int128 w = req.wantHundredths, t = req.toleranceHundredths;
    for (std::int32_t fp = 5; fp <= 80; ++fp)
        for (std::int32_t inner = 5; inner <= 80; ++inner)
            for (std::int32_t outer = 5; outer <= 80; ++outer)
                for (std::int32_t pr = 5; pr <= 80; ++pr) {
                    const __int128 front = __int128{setup.frontTenths} * inner * setup.side_pulley_rear * pr;
                    const __int128 rear = __int128{setup.rearTenths} * fp * outer * setup.mid_pulley_rear;
                    __int128 x = 10000 * (rear - front) - w * rear;
                    x = x < 0 ? -x : x;
                    // The distance is x / (100 * rear) and the tolerance t / 100, so the test is x
                    // <= t * rear. Misses leave before anything is stored, which keeps memory to
                    // the matches alone.
                    if (x > t * rear)
                        continue;
                    // Same pulley order as in the request and in own, so position k means the same
                    // pulley in all three.
                    const std::vector<std::int32_t> v{fp, inner, outer, pr};
                    const std::vector<std::int32_t> own{setup.frontpulley, setup.innercrossover,
                                                        setup.outercrossover, setup.pulley_rear};
                    Hit h{{x, 100 * rear}, 0, 0, v};
                    for (std::size_t k = 0; k < 4; ++k) {
                        h.changed += v[k] != own[k];
                        h.teeth += std::abs(v[k] - own[k]);
                    }
                    hits.push_back(h);
                }
    // The order without the gearing, ending in the tooth counts, which differ for any two hits.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (const int c = compare(a.distance, b.distance); c != 0)
            return c < 0;
        if (a.changed != b.changed)
            return a.changed < b.changed;
        if (a.teeth != b.teeth)
            return a.teeth < b.teeth;
        return a.values < b.values;
    });
    std::vector<std::vector<std::int32_t>> expected;
    for (std::size_t i = 0; i < hits.size() && i < req.limit; ++i)
        expected.push_back(hits[i].values);

    const calc::SolveResult got = calc::solve(toInputs(setup), req);
    // 76^4 is 33,362,176, which still fits in 32 unsigned bits.
    EXPECT_EQ(got.combinations, 76u * 76 * 76 * 76);
    EXPECT_EQ(got.matches, hits.size());
    EXPECT_EQ(solvedRows(req, got), expected);
}

TEST(Solve, LimitKeepsTheBestAndCountsAll)
{
    // Two whole ranges make 5,776 combinations, so a limit of 100000 cuts nothing and the first
    // result holds every match.
    const std::vector<calc::PulleyChoice> vary{{Input::frontpulley, range(5, 80)}, {Input::pulley_rear, range(5, 80)}};
    const calc::SolveResult all = calc::solve(toInputs(kKorvellT1), request(500, 200, vary, 100000));
    const calc::SolveResult one = calc::solve(toInputs(kKorvellT1), request(500, 200, vary, 1));
    ASSERT_GT(all.rows.size(), 1u);
    EXPECT_EQ(all.rows.size(), all.matches);
    EXPECT_EQ(one.matches, all.matches);
    ASSERT_EQ(one.rows.size(), 1u);
    // Room for one row must still leave the best one, wherever in the search it turns up.
    EXPECT_EQ(one.rows[0].values, all.rows[0].values);
}

TEST(Solve, RefusesBadRequests)
{
    const calc::DriveInputs in = toInputs(kKorvellT1);
    const std::vector<std::int32_t> some{20, 30};
    // Each request breaks one rule and is otherwise valid. The values 4 and 81 lie just outside 5
    // to 80, and 4 stands next to a valid 20, so one bad value is enough.
    const struct {
        const char* what;
        calc::SolveRequest req;
    } cases[] = {
        {"nothing varied", request(0, 25, {})},
        {"five pulleys", request(0, 25, {{Input::frontpulley, some}, {Input::innercrossover, some},
                                         {Input::outercrossover, some}, {Input::side_pulley_rear, some},
                                         {Input::pulley_rear, some}})},
        {"a pulley twice", request(0, 25, {{Input::frontpulley, some}, {Input::frontpulley, some}})},
        {"not a pulley", request(0, 25, {{Input::klokgear1, some}})},
        {"no values", request(0, 25, {{Input::frontpulley, {}}})},
        {"a value too small", request(0, 25, {{Input::frontpulley, {4, 20}}})},
        {"a value too large", request(0, 25, {{Input::frontpulley, {81}}})},
        {"negative tolerance", request(0, -1, {{Input::frontpulley, some}})},
        {"limit zero", request(0, 25, {{Input::frontpulley, some}}, 0)},
    };
    for (const auto& c : cases)
        EXPECT_THROW(calc::solve(in, c.req), std::invalid_argument) << c.what;

    // A valid request, so that a refusal below can only come from the setup.
    const calc::SolveRequest fine = request(0, 25, {{Input::frontpulley, some}});
    calc::DriveInputs tyre = in;
    tyre.fronttiresize = calc::tyreFromTenths(299);
    EXPECT_THROW(calc::solve(tyre, fine), std::invalid_argument) << "tyre below its range";
    // Replaces the size set before, so one fault is tested at a time. 61.25 lies between 61.2 and
    // 61.3 and has no whole number of tenths.
    tyre.fronttiresize = 61.25_ext;
    EXPECT_THROW(calc::solve(tyre, fine), std::invalid_argument) << "tyre between tenths";
    // Copied from the valid inputs, not from the tyre case. The rear pulley is not varied by this
    // request, so it is its fixed value that has to be checked.
    calc::DriveInputs pulley = in;
    pulley.pulley_rear = 81;
    EXPECT_THROW(calc::solve(pulley, fine), std::invalid_argument) << "fixed pulley out of range";
}

} // namespace
