// Pulley solving: the tolerance edge, the order of the rows, the window's
// texts per row, and a brute-force search over every combination.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "calc/drive.h"
#include "drive_case.h"
#include "calc/drivemath.h"
#include "calc/gearing.h"
#include "calc/inputs.h"
#include "reference_drive.h"
#include "calc/solve.h"
#include "workbench_model.h"

namespace {

using exact::DriveCase;
using calc::Input;

const DriveCase kKorvellT1{35, 19, 22, 21, 24, 47, 18, 16, 44, 48, 610, 600, 40000, 5};
const DriveCase kEqual{20, 20, 20, 20, 20, 20, 18, 16, 44, 48, 600, 600, 40000, 0}; // drive ratio exactly 1

std::int32_t DriveCase::*const kCaseField[6] = {&DriveCase::frontpulley,      &DriveCase::innercrossover,
                                                &DriveCase::outercrossover,   &DriveCase::side_pulley_rear,
                                                &DriveCase::mid_pulley_rear, &DriveCase::pulley_rear};

std::vector<std::int32_t> range(std::int32_t from, std::int32_t to)
{
    std::vector<std::int32_t> v(static_cast<std::size_t>(to - from + 1));
    std::iota(v.begin(), v.end(), from);
    return v;
}

calc::SolveRequest request(long double want, long double tolerance, std::vector<calc::PulleyChoice> vary,
                           std::size_t limit = 20)
{
    calc::SolveRequest r;
    r.want = want;
    r.tolerance = tolerance;
    r.vary = std::move(vary);
    r.limit = limit;
    return r;
}

// A combination exactly at the tolerance edge is in; one ulp less tolerance
// and it is out.
TEST(Solve, ToleranceEdgeIsInclusive)
{
    const long double below = std::nextafter(0.25L, 0.0L);
    const struct {
        const char* what;
        long double want, tolerance;
        std::uint64_t matches;
    } cases[] = {
        {"above the wanted drive", 0.25L, 0.25L, 1},
        {"below it", -0.25L, 0.25L, 1},
        {"an ulp short", 0.25L, below, 0},
        {"an ulp short, below", -0.25L, below, 0},
        {"exactly wanted, no tolerance", 0, 0, 1},
        {"off by the smallest step, no tolerance", std::nextafter(0.0L, 1.0L), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const calc::SolveResult r =
            calc::solve(toInputs(kEqual), request(c.want, c.tolerance, {{Input::frontpulley, {20}}}));
        EXPECT_EQ(r.combinations, 1u);
        EXPECT_EQ(r.matches, c.matches);
        EXPECT_EQ(r.rows.size(), c.matches);
    }
}

// The same with a percentage that is not a round number: want = P + 2^-10
// exactly, so the distance is exactly the tolerance.
TEST(Solve, ToleranceEdgeAtAnUnevenPercentage)
{
    const calc::DriveInputs in = toInputs(kKorvellT1);
    const long double p = calc::signedDrivePercentage(in);
    const long double tolerance = 1.0L / 1024;
    const long double want = p + tolerance;
    ASSERT_EQ(want - p, tolerance);
    const auto vary = std::vector<calc::PulleyChoice>{{Input::frontpulley, {35}}};
    EXPECT_EQ(calc::solve(in, request(want, tolerance, vary)).matches, 1u);
    EXPECT_EQ(calc::solve(in, request(want, std::nextafter(tolerance, 0.0L), vary)).matches, 0u);
    EXPECT_EQ(calc::solve(in, request(p - tolerance, tolerance, vary)).matches, 1u);
    EXPECT_EQ(calc::solve(in, request(std::nextafter(p - tolerance, -1.0L), tolerance, vary)).matches, 0u);
}

// Closest first; at equal distance fewer changed pulleys first; then the
// values in the order they were named.
TEST(Solve, OrderClosestThenFewestChanged)
{
    // Front and inner crossover pulley cancel: 20/20 and 40/40 both give
    // equal drive, the first without changing anything.
    const calc::SolveResult r = calc::solve(
        toInputs(kEqual),
        request(0, 0, {{Input::innercrossover, {40, 20}}, {Input::frontpulley, {20, 40}}}));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0].values[0], 20);
    EXPECT_EQ(r.rows[0].changed, 0);
    EXPECT_EQ(r.rows[1].values[0], 40);
    EXPECT_EQ(r.rows[1].values[1], 40);
    EXPECT_EQ(r.rows[1].changed, 2);

    // 10% more front drive wanted, within 100 points: 22 teeth on the inner
    // crossover make the drive ratio 1.1, the closest; the rest by distance.
    const calc::SolveResult wide = calc::solve(
        toInputs(kEqual), request(-10, 100, {{Input::innercrossover, range(15, 25)}}, 50));
    ASSERT_EQ(wide.rows.size(), 11u);
    EXPECT_EQ(wide.rows[0].values[0], 22);
    for (std::size_t i = 1; i < wide.rows.size(); ++i)
        EXPECT_LE(std::fabs(wide.rows[i - 1].drivePercentage + 10), std::fabs(wide.rows[i].drivePercentage + 10));
}

// Every row shows the window's texts for the setup with its pulleys.
TEST(Solve, RowsCarryTheWindowsTexts)
{
    const calc::SolveRequest req =
        request(5, 0.25L, {{Input::frontpulley, range(30, 40)}, {Input::pulley_rear, range(40, 55)}}, 30);
    const calc::SolveResult r = calc::solve(toInputs(kKorvellT1), req);
    ASSERT_FALSE(r.rows.empty());
    for (const calc::SolveRow& row : r.rows) {
        DriveCase c = kKorvellT1;
        c.frontpulley = row.values[0];
        c.pulley_rear = row.values[1];
        const auto texts = exact::referenceTexts(c, ".");
        EXPECT_EQ(row.drive, texts[static_cast<std::size_t>(calc::Result::drive)]);
        EXPECT_EQ(row.finalratio, texts[static_cast<std::size_t>(calc::Result::finalratio)]);
        EXPECT_EQ(row.drivePercentage, exact::toLongDouble(exact::windowSignedDrivePercentage(c)));
        EXPECT_EQ(row.changed, (row.values[0] != 35) + (row.values[1] != 47));
    }
    const calc::Sheet s = calc::solveSheet(req, r);
    EXPECT_EQ(s.names(), (std::vector<std::string>{"frontpulley", "pulley_rear", "finalratio", "drive"}));
    ASSERT_EQ(s.rows.size(), r.rows.size());
    EXPECT_EQ(s.rows[0][0].text, std::to_string(r.rows[0].values[0]));
    EXPECT_EQ(s.rows[0][2].text, r.rows[0].finalratio);
    EXPECT_TRUE(s.rows[0][2].number);
    EXPECT_FALSE(s.rows[0][3].number);
}

// An independent search: every combination through the window's
// computation, each distance compared exactly, sorted by the stated order.
struct Expected {
    std::vector<std::vector<std::int32_t>> rows;
    std::uint64_t matches = 0;
};

Expected bruteForce(const DriveCase& setup, const calc::SolveRequest& req)
{
    struct Hit {
        exact::Dyadic distance;
        int changed;
        std::vector<std::int32_t> values;
    };
    std::vector<Hit> hits;
    std::vector<std::size_t> index(req.vary.size(), 0);
    const exact::Dyadic want = exact::fromLongDouble(req.want);
    const exact::Dyadic tolerance = exact::fromLongDouble(req.tolerance);
    for (;;) {
        DriveCase c = setup;
        std::vector<std::int32_t> values;
        int changed = 0;
        for (std::size_t k = 0; k < req.vary.size(); ++k) {
            const std::int32_t v = req.vary[k].values[index[k]];
            auto field = kCaseField[static_cast<std::size_t>(req.vary[k].pulley)];
            changed += setup.*field != v;
            c.*field = v;
            values.push_back(v);
        }
        const calc::DriveInputs in = toInputs(c);
        const double ratio = calc::math::travels(in, calc::math::beltRatios(in)).ratio;
        long double p = calc::math::drivePercentage(ratio);
        if (ratio >= 1)
            p = -p;
        // Only distances near the tolerance need the exact comparison.
        if (std::fabs(p - req.want) <= req.tolerance * 1.001L + 1e-12L) {
            exact::Dyadic d = exact::subtract(exact::fromLongDouble(p), want);
            if (d.negative)
                d = exact::negate(d);
            if (exact::compare(d, tolerance) <= 0)
                hits.push_back({d, changed, values});
        }
        std::size_t k = 0;
        while (k < index.size() && ++index[k] == req.vary[k].values.size())
            index[k++] = 0;
        if (k == index.size())
            break;
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (const int c = exact::compare(a.distance, b.distance); c != 0)
            return c < 0;
        if (a.changed != b.changed)
            return a.changed < b.changed;
        return a.values < b.values;
    });
    Expected e;
    e.matches = hits.size();
    for (std::size_t i = 0; i < hits.size() && i < req.limit; ++i)
        e.rows.push_back(hits[i].values);
    return e;
}

std::vector<std::vector<std::int32_t>> solvedRows(const calc::SolveRequest& req, const calc::SolveResult& r)
{
    std::vector<std::vector<std::int32_t>> rows;
    for (const calc::SolveRow& row : r.rows)
        rows.emplace_back(row.values.begin(), row.values.begin() + static_cast<std::ptrdiff_t>(req.vary.size()));
    return rows;
}

TEST(Solve, SameAsABruteForceSearch)
{
    const std::vector<std::int32_t> all = range(5, 80);
    const struct {
        const char* what;
        DriveCase setup;
        calc::SolveRequest req;
    } cases[] = {
        {"two whole ranges", kKorvellT1,
         request(5, 0.25L, {{Input::frontpulley, all}, {Input::outercrossover, all}})},
        {"rear pulleys, more front drive", kKorvellT1,
         request(-12, 0.5L, {{Input::mid_pulley_rear, all}, {Input::pulley_rear, all}}, 7)},
        {"crossover pair, wide tolerance, long list", kKorvellT1,
         request(0, 3, {{Input::side_pulley_rear, all}, {Input::innercrossover, all}}, 200)},
        {"three pulleys in lists", kKorvellT1,
         request(2, 0.1L,
                 {{Input::pulley_rear, range(40, 60)}, {Input::frontpulley, range(25, 45)},
                  {Input::innercrossover, {15, 16, 17, 18, 19, 20, 21, 22, 23}}})},
        {"four pulleys, ties at equal drive", kEqual,
         request(0, 0, {{Input::frontpulley, range(10, 30)}, {Input::innercrossover, range(10, 30)},
                        {Input::outercrossover, {10, 20, 30}}, {Input::side_pulley_rear, {10, 20, 30}}}, 25)},
        {"four pulleys, tolerance zero off equality", kKorvellT1,
         request(0, 0, {{Input::frontpulley, range(20, 40)}, {Input::innercrossover, range(10, 30)},
                        {Input::mid_pulley_rear, range(15, 30)}, {Input::pulley_rear, range(40, 50)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const calc::SolveResult got = calc::solve(toInputs(c.setup), c.req);
        const Expected want = bruteForce(c.setup, c.req);
        std::uint64_t combinations = 1;
        for (const auto& v : c.req.vary)
            combinations *= v.values.size();
        EXPECT_EQ(got.combinations, combinations);
        EXPECT_EQ(got.matches, want.matches);
        EXPECT_EQ(solvedRows(c.req, got), want.rows);
    }
}

// Random setups and wanted drives, against the brute force.
TEST(Solve, RandomSetupsAgainstABruteForceSearch)
{
    std::mt19937_64 rng(1212);
    auto pick = [&rng](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
    };
    for (int n = 0; n < 12; ++n) {
        DriveCase setup = kKorvellT1;
        for (auto field : kCaseField)
            setup.*field = pick(5, 80);
        setup.rearTenths = pick(300, 850);
        setup.frontTenths = pick(300, 850);
        std::vector<std::size_t> pulleys{0, 1, 2, 3, 4, 5};
        std::shuffle(pulleys.begin(), pulleys.end(), rng);
        calc::SolveRequest req;
        req.want = pick(-25, 25);
        req.tolerance = pick(0, 20) / 8.0L;
        req.limit = static_cast<std::size_t>(pick(1, 40));
        for (int k = 0; k < 3; ++k) {
            const std::int32_t lo = pick(5, 60);
            req.vary.push_back({static_cast<Input>(pulleys[static_cast<std::size_t>(k)]), range(lo, lo + pick(0, 20))});
        }
        const calc::SolveResult got = calc::solve(toInputs(setup), req);
        const Expected want = bruteForce(setup, req);
        EXPECT_EQ(got.matches, want.matches) << n;
        EXPECT_EQ(solvedRows(req, got), want.rows) << n;
    }
}

TEST(Solve, LimitKeepsTheBestAndCountsAll)
{
    const std::vector<calc::PulleyChoice> vary{{Input::frontpulley, range(5, 80)}, {Input::pulley_rear, range(5, 80)}};
    const calc::SolveResult all = calc::solve(toInputs(kKorvellT1), request(5, 2, vary, 100000));
    const calc::SolveResult one = calc::solve(toInputs(kKorvellT1), request(5, 2, vary, 1));
    ASSERT_GT(all.rows.size(), 1u);
    EXPECT_EQ(all.rows.size(), all.matches);
    EXPECT_EQ(one.matches, all.matches);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.rows[0].values, all.rows[0].values);
}

TEST(Solve, DuplicateValuesCountOnce)
{
    const calc::SolveResult r =
        calc::solve(toInputs(kEqual), request(0, 0, {{Input::frontpulley, {20, 20, 30, 20}}}));
    EXPECT_EQ(r.combinations, 2u);
    EXPECT_EQ(r.matches, 1u);
}

TEST(Solve, RefusesBadRequests)
{
    const calc::DriveInputs in = toInputs(kKorvellT1);
    const std::vector<std::int32_t> some{20, 30};
    const struct {
        const char* what;
        calc::SolveRequest req;
    } cases[] = {
        {"nothing varied", request(0, 0.25L, {})},
        {"five pulleys", request(0, 0.25L, {{Input::frontpulley, some}, {Input::innercrossover, some},
                                            {Input::outercrossover, some}, {Input::side_pulley_rear, some},
                                            {Input::pulley_rear, some}})},
        {"a pulley twice", request(0, 0.25L, {{Input::frontpulley, some}, {Input::frontpulley, some}})},
        {"not a pulley", request(0, 0.25L, {{Input::klokgear1, some}})},
        {"no values", request(0, 0.25L, {{Input::frontpulley, {}}})},
        {"a value too small", request(0, 0.25L, {{Input::frontpulley, {4, 20}}})},
        {"a value too large", request(0, 0.25L, {{Input::frontpulley, {81}}})},
        {"negative tolerance", request(0, -0.25L, {{Input::frontpulley, some}})},
        {"tolerance not a number", request(0, NAN, {{Input::frontpulley, some}})},
        {"want infinite", request(INFINITY, 0.25L, {{Input::frontpulley, some}})},
        {"limit zero", request(0, 0.25L, {{Input::frontpulley, some}}, 0)},
    };
    for (const auto& c : cases)
        EXPECT_THROW(calc::solve(in, c.req), std::invalid_argument) << c.what;
}

} // namespace
