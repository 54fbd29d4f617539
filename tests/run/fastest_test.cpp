// The best shift and the ranking of gear pairs against brute force: every
// shift rpm on a fine grid run and the least time taken.

#include "run/fastest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "run_support.h"

namespace {

using run::ext;
using runtest::korvellT1;
using runtest::setupOf;

// The least time over shift rpms on a grid of `step` rpm, and where.
std::pair<ext, ext> bruteForce(run::RunSetup s, calc::Gear first, const run::Track& track, ext step)
{
    const ext lo = std::max(s.physics.clutchLockRpm, s.engine.rpm.front());
    ext best = 1e9L, at = lo;
    for (ext n = lo; n <= s.engine.highestRpm; n += step) {
        s.shiftLayshaftRpm = run::layshaftRpm(first, n);
        const ext t = *run::trackTime(s, track);
        if (t < best)
            best = t, at = n;
    }
    return {best, at};
}

TEST(FastestShift, AgainstAGridOfShifts)
{
    const calc::DriveInputs in = korvellT1();
    struct Case {
        const char* name;
        run::RunSetup setup;
        run::Track track;
    };
    run::RunSetup gripless = setupOf(in, runtest::tableOf(40), 0);
    gripless.physics.grip = 0;
    run::RunSetup eighth = setupOf(in, runtest::smallEngine(), 0);
    eighth.physics = run::carPhysics(run::kPhysicsPresets[1].values);
    const std::vector<Case> cases{
        {"1/10, 30 m from 25 km/h", setupOf(in, runtest::tableOf(40), 0), {{30, run::msOfKmh(25)}}},
        {"no grip limit, 40 m from standstill", gripless, {{40, 0}}},
        {"1/8, a track", eighth, {{30, run::msOfKmh(25)}, {12, run::msOfKmh(15)}}},
    };
    for (const Case& c : cases) {
        const run::ShiftAnswer a = run::fastestShift(c.setup, calc::firstGear(in), c.track, 33000);
        const auto [bruteTime, bruteRpm] = bruteForce(c.setup, calc::firstGear(in), c.track, 25);
        // Never slower than the grid's best, and the grid's best lies in the window.
        EXPECT_LE(a.timeS, bruteTime + 1e-9L) << c.name;
        EXPECT_GT(a.timeS, bruteTime - 1e-5L) << c.name;
        EXPECT_LE(a.windowLowRpm, bruteRpm) << c.name;
        EXPECT_GE(a.windowHighRpm, bruteRpm) << c.name;
        EXPECT_LE(a.windowLowRpm, a.rpm);
        EXPECT_GE(a.windowHighRpm, a.rpm);
        // The window's edges are where the time is the best plus 0.005 s.
        run::RunSetup s = c.setup;
        for (const auto& [edge, open] :
             {std::pair{a.windowLowRpm, a.windowOpenLow}, std::pair{a.windowHighRpm, a.windowOpenHigh}}) {
            s.shiftLayshaftRpm = run::layshaftRpm(calc::firstGear(in), edge);
            const ext t = *run::trackTime(s, c.track);
            EXPECT_LE(t, a.timeS + run::kShiftWindowS) << c.name;
            if (!open) {
                EXPECT_GT(t, a.timeS + run::kShiftWindowS - 1e-4L) << c.name;
            }
        }
        EXPECT_NEAR(double(a.layshaftRpm), double(run::layshaftRpm(calc::firstGear(in), a.rpm)), 1e-9);
    }
}

// A straight too short to reach any shift: every shift is as good, and the
// window is the whole range.
TEST(FastestShift, ShortStraightOpensTheWindow)
{
    const calc::DriveInputs in = korvellT1();
    const run::RunSetup s = setupOf(in, runtest::tableOf(40), 0);
    const run::ShiftAnswer a = run::fastestShift(s, calc::firstGear(in), {{1, 0}}, 33000);
    EXPECT_TRUE(a.windowOpenLow && a.windowOpenHigh);
    EXPECT_EQ(a.windowLowRpm, a.searchLowRpm);
    EXPECT_EQ(a.windowHighRpm, a.searchHighRpm);
}

// Where 1st gear's wheel force falls to 2nd's at the same road speed, to the
// rpm: T(n) G1 = T(n q) G2 with q = G2 / G1, the last such n.
std::optional<ext> crossing(const calc::DriveInputs& in, const run::TorqueCurve& engine)
{
    const run::Drivetrain d = run::drivetrainOf(in);
    const ext q = d.secondRatio / d.firstRatio;
    std::optional<ext> last;
    for (ext n = engine.rpm.front() / q; n <= engine.highestRpm; n += 1)
        if (run::torqueAt(engine, n) * d.firstRatio >= run::torqueAt(engine, n * q) * d.secondRatio)
            last = n;
    return last;
}

run::RankRequest smallTable(calc::GearSlot slot)
{
    run::RankRequest r;
    r.slot = slot;
    r.clutchBells = {14, 16, 18};
    r.spurGears = {44, 46, 48, 52};
    r.track = {{30, run::msOfKmh(25)}};
    return r;
}

TEST(Ranking, OrderAgainstBruteForce)
{
    const calc::DriveInputs in = korvellT1();
    const run::TorqueCurve engine = runtest::tableOf(12);
    // Grip enough for the gearing to matter on most pairs.
    run::CarPhysics physics = run::carPhysics(run::defaultPhysicsValues());
    physics.grip = 1.6L;
    for (const calc::GearSlot slot : {calc::GearSlot::first, calc::GearSlot::second}) {
        const run::RankRequest request = smallTable(slot);
        const run::Ranking r = run::rankPairs(in, physics, engine, request, [&](const calc::DriveInputs& pair) {
            return crossing(pair, engine);
        });
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.ranked.size() + r.refused.size(), 12u);
        std::map<std::pair<int, int>, ext> brute;
        for (const std::int32_t bell : request.clutchBells)
            for (const std::int32_t spur : request.spurGears) {
                calc::DriveInputs pair = in;
                (slot == calc::GearSlot::first ? pair.klokgear2 : pair.klokgear1) = bell;
                (slot == calc::GearSlot::first ? pair.bakgear2 : pair.bakgear1) = spur;
                if (calc::shiftDirection(calc::firstGear(pair), calc::secondGear(pair)) != 1)
                    continue;
                run::RunSetup s = setupOf(pair, engine, 0);
                s.physics = physics;
                brute[{bell, spur}] = bruteForce(s, calc::firstGear(pair), request.track, 50).first;
            }
        ASSERT_EQ(brute.size(), r.ranked.size());
        for (const run::RankedPair& p : r.refused)
            EXPECT_EQ(brute.count({p.gear.clutchBell, p.gear.spurGear}), 0u) << p.refusal;
        for (std::size_t i = 0; i < r.ranked.size(); ++i) {
            const run::RankedPair& p = r.ranked[i];
            const ext b = brute.at({p.gear.clutchBell, p.gear.spurGear});
            // Where the time is flat over a range of shifts (the shift comes
            // while the tyres are at their limit) with a dip of microseconds
            // beside it, the search may end on the flat.
            EXPECT_LE(p.timeS, b + 1e-5L);
            EXPECT_GT(p.timeS, b - 1e-4L);
            // Brute force orders them the same, up to what its grid cannot tell apart.
            if (i > 0) {
                const run::RankedPair& q = r.ranked[i - 1];
                EXPECT_LE(brute.at({q.gear.clutchBell, q.gear.spurGear}), b + 1e-4L);
            }
        }
    }
}

TEST(Ranking, ProgressAndCancel)
{
    const calc::DriveInputs in = korvellT1();
    const run::TorqueCurve engine = runtest::tableOf(12);
    const run::CarPhysics physics = run::carPhysics(run::defaultPhysicsValues());
    std::atomic<bool> cancel{false};
    std::vector<std::size_t> seen;
    const run::Ranking r = run::rankPairs(in, physics, engine, smallTable(calc::GearSlot::first), {}, &cancel,
                                          [&](std::size_t done, std::size_t total) {
                                              EXPECT_EQ(total, 12u);
                                              seen.push_back(done);
                                              if (done == 5)
                                                  cancel = true;
                                          });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(r.ranked.size() + r.refused.size(), 5u);
}

// The start changes where the search starts, not (beyond the flats' dips)
// where it ends.
TEST(Ranking, StartDoesNotChangeTheAnswer)
{
    const calc::DriveInputs in = korvellT1();
    const run::TorqueCurve engine = runtest::tableOf(12);
    const run::CarPhysics physics = run::carPhysics(run::defaultPhysicsValues());
    const run::Ranking a = run::rankPairs(in, physics, engine, smallTable(calc::GearSlot::first));
    const run::Ranking b = run::rankPairs(in, physics, engine, smallTable(calc::GearSlot::first),
                                          [](const calc::DriveInputs&) { return std::optional<ext>(36000); });
    ASSERT_EQ(a.ranked.size(), b.ranked.size());
    for (std::size_t i = 0; i < a.ranked.size(); ++i)
        EXPECT_NEAR(double(a.ranked[i].timeS), double(b.ranked[i].timeS), 1e-5);
}

TEST(Ranking, WholeRangesAreTheGearTables)
{
    const run::RankRequest r = run::wholeRanges(calc::GearSlot::first, {{30, 0}});
    EXPECT_EQ(r.clutchBells.size() * r.spurGears.size(), 416u);
}

} // namespace
