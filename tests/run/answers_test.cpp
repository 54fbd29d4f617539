// What a run answers: its sheets, two runs side by side, and a parameter
// fitted to a measurement.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "run/calibrate.h"
#include "run/compare.h"
#include "run/sheets.h"
#include "run_support.h"

namespace {

using run::ext;
using runtest::korvellT1;
using runtest::setupOf;

// Checks the sheets' cells against the run they were made from, by value and by text, so a sheet
// that reordered, rounded or dropped a result would show.
TEST(Sheets, ArrivalsAndTrace)
{
    const run::RunSetup s = setupOf(korvellT1(), runtest::smallEngine(), 33000);
    run::RunRequest request;
    request.trace = true;
    // 5000 m can't be covered in the 5 s allowed below, as that would need 1000 m/s. So the run
    // ends on its time limit and the sixth arrival stays unreached, which the last row's checks
    // need.
    request.distancesM = {5, 10, 20, 30, 40, 5000};
    request.longestS = 5;
    const run::RunResult r = run::simulate(s, request);
    EXPECT_EQ(r.ending, run::Ending::timeLimit);
    const calc::Sheet arrivals = run::arrivalSheet(r, calc::SpeedUnit::kmh);
    EXPECT_EQ(arrivals.names(),
              (std::vector<std::string>{"distance_m", "time_s", "speed_kmh", "engine_rpm", "gear", "limit"}));
    ASSERT_EQ(arrivals.rows.size(), 6u);
    EXPECT_EQ(arrivals.rows[3][0].text, "30");
    // The cell keeps the time at full precision, and only its text goes through numberText.
    EXPECT_EQ(arrivals.rows[3][1].value, r.arrivals[3].at.t);
    EXPECT_EQ(arrivals.rows[3][1].text, calc::numberText(r.arrivals[3].at.t));
    EXPECT_EQ(arrivals.rows[3][2].value, run::kmhOfMs(r.arrivals[3].at.v));
    EXPECT_EQ(arrivals.rows[5][1].text, "not reached");
    // An unreached distance is marked as text, not as a number, so it can't be taken for a time.
    EXPECT_FALSE(arrivals.rows[5][1].number);
    const calc::Sheet mph = run::arrivalSheet(r, calc::SpeedUnit::mph);
    EXPECT_EQ(mph.columns[2].name, "speed_mph");

    const calc::Sheet trace = run::traceSheet(r, calc::SpeedUnit::kmh);
    EXPECT_EQ(trace.names(), (std::vector<std::string>{"time_s", "distance_m", "speed_kmh", "engine_rpm", "gear",
                                                       "second_share", "force_n", "acceleration_ms2", "limit"}));
    ASSERT_EQ(trace.rows.size(), r.trace.size());
    for (const auto& row : trace.rows)
        EXPECT_TRUE(row[8].text == "engine" || row[8].text == "grip" || row[8].text == "rev limit") << row[8].text;
    EXPECT_EQ(run::eventSheet(r, calc::SpeedUnit::kmh).rows.size(), r.events.size());
    EXPECT_EQ(run::limitSheet(r).rows.size(), r.limits.size());
    // A fraction is shown only where there is one: 12.5 keeps its decimal, while 30 gets no ".0".
    EXPECT_EQ(run::distanceText(12.5L), "12.5 m");
    EXPECT_EQ(run::distanceText(30), "30 m");
}

TEST(Compare, Sentences)
{
    run::Gain g;
    g.distanceM = 30;
    g.aReached = g.bReached = true;
    g.seconds = 0.0424L;
    g.metres = 0.312L;
    // Positive gains put B ahead. Seconds are shown to three decimals and metres to two: 0.0424
    // becomes 0.042 and 0.312 becomes 0.31.
    EXPECT_EQ(run::gainSentence(g), "B is 0.042 s and 0.31 m ahead at 30 m");
    // With both signs turned, the first name leads and the figures still read as positive.
    g.seconds = -g.seconds;
    g.metres = -g.metres;
    EXPECT_EQ(run::gainSentence(g, "Mine", "Saved"), "Mine is 0.042 s and 0.31 m ahead at 30 m");
    // Both figures would show as zero (0.000 s and 0.00 m), so the sentence calls the two level
    // although B is ahead by a hair.
    g.seconds = 0.0004L;
    g.metres = 0.004L;
    EXPECT_EQ(run::gainSentence(g), "A and B are level at 30 m");
    // The reached flags come before the gains: the seconds and metres set above are still there
    // but no longer count.
    g.aReached = false;
    EXPECT_EQ(run::gainSentence(g), "only B gets to 30 m");
    g.bReached = false;
    EXPECT_EQ(run::gainSentence(g), "neither gets to 30 m");
}

// The distance at which a run's time is t, by bisection on whole runs.
ext distanceAtTime(const run::RunSetup& s, ext entry, ext t)
{
    // The answer must lie within 0 to 200 m, and the run must reach each distance tried, first of
    // all 100 m. A hundred halvings leave a span of about 1.6e-28 m, far below the 1e-8 the metres
    // are compared to.
    ext lo = 0, hi = 200;
    for (int i = 0; i < 100; ++i) {
        const ext mid = (lo + hi) / 2;
        (*run::timeToDistance(s, entry, mid) < t ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

TEST(Compare, GainsInSecondsAndMetres)
{
    calc::DriveInputs tall = korvellT1();
    tall.bakgear2 = 44; // a taller 1st gear
    run::RunSetup a = setupOf(korvellT1(), runtest::tableOf(40), 34000);
    run::RunSetup b = setupOf(tall, runtest::tableOf(40), 34000);
    // Both cars get the same raised grip, so the gearing is the only difference between them and
    // the tyres hide less of it.
    a.physics.grip = b.physics.grip = 1.8L;
    run::RunRequest request;
    request.entrySpeedMs = run::msOfKmh(20);
    const run::Comparison c = run::compareRuns(a, b, request);
    // The request sets no distances, so the five compared here are the ones used by default.
    ASSERT_EQ(c.gains.size(), 5u);
    bool someAhead = false;
    for (const run::Gain& g : c.gains) {
        ASSERT_TRUE(g.aReached && g.bReached);
        const ext ta = *run::timeToDistance(a, request.entrySpeedMs, g.distanceM);
        const ext tb = *run::timeToDistance(b, request.entrySpeedMs, g.distanceM);
        EXPECT_NEAR(double(g.seconds), double(ta - tb), 1e-12);
        // Metres: how far behind the other is when the leader gets there.
        const ext behind = g.seconds > 0 ? g.distanceM - distanceAtTime(a, request.entrySpeedMs, tb)
                                         : -(g.distanceM - distanceAtTime(b, request.entrySpeedMs, ta));
        // Looser than the 1e-12 for seconds, because this distance comes from a search over whole
        // runs and not from one subtraction.
        EXPECT_NEAR(double(g.metres), double(behind), 1e-8) << double(g.distanceM);
        EXPECT_EQ(g.seconds > 0, g.metres > 0);
        someAhead = someAhead || std::fabs(double(g.seconds)) > 1e-3;
    }
    // Without this, two runs level at every distance would pass the checks above and prove little.
    EXPECT_TRUE(someAhead);
    const calc::Sheet sheet = run::comparisonSheet(c);
    EXPECT_EQ(sheet.names(),
              (std::vector<std::string>{"distance_m", "time_a_s", "time_b_s", "gain_s", "gain_m", "sentence"}));
    EXPECT_EQ(sheet.rows[3][5].text, run::gainSentence(c.gains[3]));

    const run::Comparison same = run::compareRuns(a, a, request);
    for (const run::Gain& g : same.gains)
        EXPECT_EQ(run::gainSentence(g), "A and B are level at " + run::distanceText(g.distanceM));
}

TEST(Calibrate, GripFromATimedDistance)
{
    const run::RunSetup s = setupOf(korvellT1(), runtest::tableOf(40), 34000);
    run::RunSetup slippery = s;
    slippery.physics.grip = 0.9L;
    // The measurement is made by the model itself with μ at 0.9, so the fit, starting from a setup
    // at 1.1, has a known answer to find.
    const ext measured = *run::timeToDistance(slippery, run::msOfKmh(10), 20);
    const run::Fit f = run::fitGripToTime(s, run::msOfKmh(10), 20, measured);
    EXPECT_EQ(f.parameter, run::Parameter::grip);
    EXPECT_NEAR(double(f.fitted), 0.9, 1e-9);
    EXPECT_EQ(f.before, s.physics.grip);
    EXPECT_NEAR(double(f.change), -0.2, 1e-9);
    // The change is relative to the value before: -0.2 / 1.1 is -0.1818, the -18.18 % of the
    // sentence below.
    EXPECT_NEAR(double(f.relativeChange), -0.2 / 1.1, 1e-9);
    // The fitted μ in thousandths: 0.9 gives 900.
    EXPECT_EQ(f.value, 900);
    EXPECT_EQ(run::fitSentence(f), "tyre friction coefficient μ fitted to 0.900, from 1.100 (-0.200, -18.18 %)");

    // A grip of 0 means no grip limit, so this is the shortest time the engine allows.
    const ext unlimited = [&] {
        run::RunSetup u = s;
        u.physics.grip = 0;
        return *run::timeToDistance(u, run::msOfKmh(10), 20);
    }();
    EXPECT_THROW(run::fitGripToTime(s, run::msOfKmh(10), 20, unlimited - 0.01L), std::invalid_argument);
    // Even the exact unlimited time is refused, since every μ high enough would give it and none
    // could be singled out.
    EXPECT_THROW(run::fitGripToTime(s, run::msOfKmh(10), 20, unlimited), std::invalid_argument);
    // A car too weak to reach its grip limit: no μ to fit.
    run::RunSetup weak = s;
    for (ext& t : weak.engine.values)
        t *= 0.2L;
    const ext itsTime = *run::timeToDistance(weak, run::msOfKmh(10), 20);
    EXPECT_THROW(run::fitGripToTime(weak, run::msOfKmh(10), 20, itsTime), std::invalid_argument);
}

TEST(Calibrate, RollingResistanceFromATopSpeed)
{
    run::RunSetup s = setupOf(korvellT1(), runtest::tableOf(40), 34000);
    s.physics.dragAreaM2 = 0.08L;
    s.physics.grip = 1.8L;
    const ext top = run::msOfKmh(90);
    const run::Fit f = run::fitRollingToTopSpeed(s, top);
    EXPECT_EQ(f.parameter, run::Parameter::rollingResistance);
    EXPECT_GT(f.fitted, 0);
    EXPECT_FALSE(f.gripLimited);
    // A long run with the fitted value settles at the measured speed.
    s.physics.rollingResistance = f.fitted;
    run::RunRequest longRun;
    longRun.distancesM = {3000};
    // At 90 km/h, 25 m/s, 3000 m takes about 120 s, so the run gets there well before this limit.
    longRun.longestS = 600;
    const run::RunResult r = run::simulate(s, longRun);
    ASSERT_TRUE(r.arrivals[0].reached);
    EXPECT_NEAR(double(r.arrivals[0].at.v), double(top), 1e-6);
    // No acceleration left shows that the car has settled at the speed and is not just passing
    // through it.
    EXPECT_NEAR(double(r.arrivals[0].at.accel), 0, 1e-6);

    // Beyond the rev limit in 2nd, and where drag alone is more than the engine.
    EXPECT_THROW(run::fitRollingToTopSpeed(s, 40000 / run::rpmPerMs(s.drive, 2) + 0.1L), std::invalid_argument);
    // The drag force at a given speed grows with this area, so 0.2 gives 2.5 times the drag of
    // 0.08 and leaves nothing for rolling resistance to take up.
    s.physics.dragAreaM2 = 0.2L;
    EXPECT_THROW(run::fitRollingToTopSpeed(s, top), std::invalid_argument);
    // Where the tyres' limit is less than the drive force, the limit holds the car.
    s.physics.dragAreaM2 = 0.08L;
    // The setup is changed in place from case to case, so the drag area has to go back to 0.08
    // before this one.
    s.physics.grip = 1.1L;
    const run::Fit held = run::fitRollingToTopSpeed(s, run::msOfKmh(70));
    EXPECT_TRUE(held.gripLimited);
    EXPECT_NE(run::fitSentence(held).find("; the tyres' grip holds the car at that speed"), std::string::npos);
    // The value fitted under the grip limit must also hold the car at 70 km/h in a full run.
    s.physics.rollingResistance = held.fitted;
    const run::RunResult r2 = run::simulate(s, longRun);
    EXPECT_NEAR(double(r2.arrivals[0].at.v), double(run::msOfKmh(70)), 1e-6);
}

} // namespace
