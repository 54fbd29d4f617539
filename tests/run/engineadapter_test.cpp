// The run's view of engine/'s engines: the same curve, the same crossing.

#include "run/engineadapter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/bestshift.h"
#include "engine/examples.h"
#include "run_support.h"

namespace {

using run::ext;

engine::Engine parsed(const engine::EngineText& t)
{
    const engine::Parsed p = engine::parseEngine(t);
    EXPECT_TRUE(p.engine.has_value()) << (p.refusal ? engine::describe(*p.refusal) : "");
    return *p.engine;
}

// The curve between and at the points, in N·m, as engine/ has it.
void expectSameCurve(const engine::Engine& e, const char* what)
{
    const run::TorqueCurve c = run::torqueCurveOf(e);
    // Compared exactly, since the end of the curve is handed over and not worked out again.
    EXPECT_EQ(c.highestRpm, e.highestRpm().value()) << what;
    ASSERT_EQ(c.rpm.size(), e.points().size()) << what;
    const ext lo = c.rpm.front(), hi = c.highestRpm;
    for (int i = 0; i <= 200; ++i) {
        // Steps through the range in 200 equal parts as exact fractions: from 12000 to 36000 rpm,
        // i = 100 gives 24000. The casts keep whole rpm only.
        const calc::Rational n = calc::Rational(static_cast<calc::Rational::Int>(lo)) +
                                 calc::Rational(static_cast<calc::Rational::Int>(hi - lo) * i, 200);
        const ext expected = e.torqueAt(n)->value();
        // The tolerance is relative to the torque and only a few rounding steps of a double wide.
        EXPECT_NEAR(double(run::torqueAt(c, n.value())), double(expected), 1e-15 * double(expected)) << what << " " << i;
    }
}

TEST(EngineAdapter, SameCurve)
{
    for (const engine::Engine& e : engine::exampleEngines())
        expectSameCurve(e, e.name().c_str());
    // The rev limit of 36000 falls between the points at 30000 and 38000, so the curve ends where
    // no point stands.
    expectSameCurve(parsed({"oz-in", "", "oz-in", {{"12000", "20"}, {"30000", "35.5"}, {"38000", "30"}}, "36000"}),
                    "oz-in with a rev limit");
    // Power has to be turned into torque first: 300 W at 12000 rpm, 1256.6 rad/s, is about 0.239
    // N·m.
    expectSameCurve(parsed({"power", "", "W", {{"12000", "300"}, {"30000", "800"}, {"38000", "900"}}, ""}),
                    "a power table");
}

TEST(EngineAdapter, CrossingIsTheBestShift)
{
    const calc::DriveInputs in = runtest::korvellT1();
    const engine::Engine& e = *engine::exampleEngine(".12 example");
    const std::optional<ext> n = run::crossingRpm(e, in);
    ASSERT_TRUE(n.has_value());
    // Exactly equal, so the run and the shift advice can't name two different crossings for one
    // engine.
    EXPECT_EQ(*n, engine::bestShift(e, in, 0).shift->rpm.value());
    calc::DriveInputs backwards = in;
    // Swapping both gears of each pair makes 1st the taller one. There is then no crossing, and
    // the answer is empty, not some rpm.
    std::swap(backwards.klokgear1, backwards.klokgear2);
    std::swap(backwards.bakgear1, backwards.bakgear2);
    EXPECT_FALSE(run::crossingRpm(e, backwards).has_value());
}

// With no grip limit, no inertia, no clutch, no drag and an instant shift,
// the fastest shift on a long straight is the crossing.
TEST(EngineAdapter, FastestShiftIsTheCrossingWhereTheModelsAgree)
{
    const calc::DriveInputs in = runtest::korvellT1();
    const engine::Engine& e = *engine::exampleEngine(".21 example");
    run::RunSetup s{run::carPhysics(run::defaultPhysicsValues()), run::torqueCurveOf(e), run::drivetrainOf(in), 0};
    s.physics = {1.75L, 0, 0, 0, 0, 1, 0, 10000, 0, 1.2L};
    const ext crossing = *run::crossingRpm(e, in);
    const run::ShiftAnswer a = run::fastestShift(s, calc::firstGear(in), {{200, 0}}, crossing);
    // Near its minimum the time hardly changes with the shift rpm, so a search on time fixes the
    // rpm only loosely, hence 2 rpm.
    EXPECT_NEAR(double(a.rpm), double(crossing), 2.0);
}

} // namespace
