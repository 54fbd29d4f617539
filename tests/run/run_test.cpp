// Runs down a straight: closed forms through the whole model, the events,
// and runs against a plain fixed-step integration written here, halving its
// step until it settles.

#include "run/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_support.h"

namespace {

using run::ext;
using runtest::korvellT1;
using runtest::setupOf;
using runtest::smallEngine;

constexpr ext kTwoPi = 2 * 3.14159265358979323846264338327950288L;

// The model again, as plainly as it can be said: each gear's engine speed,
// its torque from the table, the blend, the tyres' limit.
struct Reference {
    // Held by reference, so the setup has to outlive the Reference made from it.
    const run::RunSetup& s;
    ext shiftStart = -1;
    bool held = false; // at the rev limit, holding the speed

    // Linear interpolation between the two points around n: with smallEngine, 22500 rpm lies
    // halfway between 0.21 and 0.24 and gives 0.225 N·m. Above the rev limit there is no torque.
    // Below the first point the first segment would simply be extended, but accel never asks for
    // less than the lock-up speed.
    ext torque(ext n) const
    {
        const auto& c = s.engine;
        if (n > c.highestRpm)
            return 0;
        for (std::size_t j = 0; j + 1 < c.rpm.size(); ++j)
            if (n <= c.rpm[j + 1]) {
                const ext value =
                    c.values[j] + (c.values[j + 1] - c.values[j]) * (n - c.rpm[j]) / (c.rpm[j + 1] - c.rpm[j]);
                // Power in W: P = T · 2π · n / 60.
                return c.quantity == run::CurveQuantity::torque ? value : value / (kTwoPi * n / 60);
            }
        return 0;
    }

    // Sums the wheel force and the engine's inertia over both gears, each weighted by its share of
    // the drive, then subtracts the resistance and applies the tyres' limit. It depends on
    // shiftStart and held as well as on its arguments, so these must not change within a step.
    ext accel(ext t, ext v) const
    {
        if (held)
            return 0;
        const run::CarPhysics& p = s.physics;
        ext share = 0;
        // The share of 2nd gear grows linearly from 0 to 1 over the shift time: a quarter of the
        // way through, 1st drives with 0.75 and 2nd with 0.25. A shift time of zero goes straight
        // to 1, which also avoids dividing by zero.
        if (shiftStart >= 0)
            share = p.shiftTimeS > 0 ? std::clamp((t - shiftStart) / p.shiftTimeS, ext(0), ext(1)) : ext(1);
        const ext ratio[2] = {s.drive.firstRatio, s.drive.secondRatio};
        ext wheel = 0, inertia = 0;
        for (int k = 0; k < 2; ++k) {
            const ext w = k == 0 ? 1 - share : share;
            // Engine turns per wheel turn over the tyre radius: torque times this is force at the
            // road.
            const ext g = ratio[k] / s.drive.tyreRadiusM;
            const ext n = v * ratio[k] * 60 / (kTwoPi * s.drive.tyreRadiusM);
            // Until the clutch locks, the engine is taken to turn at the lock-up speed whatever
            // the road speed. Its torque is then read there, and since it does not speed up with
            // the car its inertia adds nothing.
            const bool locked = n >= p.clutchLockRpm;
            wheel += w * p.efficiency * torque(locked ? n : p.clutchLockRpm) * g;
            // Seen from the road, the engine's inertia acts as extra mass: J · g² in kg, scaled by
            // the efficiency like the force.
            inertia += w * (locked ? p.engineInertiaKgM2 * g * g * p.efficiency : 0);
        }
        // Weight plus downforce in N. A negative downforce area lifts the car instead, which
        // lowers both the grip and the rolling resistance.
        const ext normal = p.massKg * 9.80665L + p.airDensityKgM3 * p.downforceAreaM2 / 2 * v * v;
        const ext resist = p.rollingResistance * normal + p.airDensityKgM3 * p.dragAreaM2 / 2 * v * v;
        // The force the tyres pass on is the wheel force less what spinning up the engine takes,
        // wheel - inertia · a. Putting a = (wheel - resist) / (mass + inertia) into that gives
        // this quotient. Without inertia it is just the wheel force.
        const ext tyre = (p.massKg * wheel + inertia * resist) / (p.massKg + inertia);
        // A grip of 0 switches the limit off. At the limit the road force is already what remains
        // after the engine's inertia, so only the car's mass is divided by.
        if (p.grip > 0 && tyre > p.grip * normal)
            return (p.grip * normal - resist) / p.massKg;
        return (wheel - resist) / (p.massKg + inertia);
    }

    // Classical RK4 with a fixed step, but for the step in which the shift
    // starts, which is cut where it does (found by bisection); times to the
    // distances by cubic Hermite interpolation inside the step passing each.
    void rk4(ext t, ext x, ext v, ext h, ext& x1, ext& v1) const
    {
        // Distance needs no acceleration of its own: its slope is the speed, so the four stage
        // speeds serve as its four slopes. Nothing in the object changes, so the same step can be
        // tried again with other lengths.
        const ext a1 = accel(t, v);
        const ext v2 = v + h / 2 * a1, a2 = accel(t + h / 2, v2);
        const ext v3 = v + h / 2 * a2, a3 = accel(t + h / 2, v3);
        const ext v4 = v + h * a3, a4 = accel(t + h, v4);
        x1 = x + h / 6 * (v + 2 * v2 + 2 * v3 + v4);
        v1 = v + h / 6 * (a1 + 2 * a2 + 2 * a3 + a4);
    }

    // Gives the time to each distance in order, up to the first not reached within 60 s, so the
    // result can be shorter than the list asked for. The shift and limiter state is set afresh at
    // the start, which lets one object be run again with another step.
    std::vector<ext> times(ext v0, const std::vector<ext>& distances, ext step)
    {
        const ext vShift = run::shiftSpeedMs(s);
        shiftStart = v0 >= vShift ? ext(-1e9L) : ext(-1);
        held = false;
        std::vector<ext> out;
        ext t = 0, x = 0, v = v0;
        std::size_t next = 0;
        while (next < distances.size() && t < 60) {
            ext h = step, x1, vNew;
            rk4(t, x, v, h, x1, vNew);
            // In one gear, the rev limit holds the speed once reached.
            const bool inFirst = shiftStart < 0 && shiftStart > -2;
            const bool inSecond = shiftStart < -2 || (shiftStart >= 0 && t >= shiftStart + s.physics.shiftTimeS);
            // While the gears blend, neither flag is set and the limit moves out of reach at 1e9
            // m/s; the torque of each gear still drops to zero above its own limit.
            const ext vLimit = inFirst || inSecond ? s.engine.highestRpm / run::rpmPerMs(s.drive, inFirst ? 1 : 2)
                                                   : ext(1e9L);
            // A shift speed above the limit of 1st gear is never acted on, because the limiter
            // comes first. When the two are equal the shift wins, and limiting is ruled out for
            // that step.
            const bool shifting = inFirst && vNew >= vShift && vShift <= vLimit;
            const bool limiting = !held && !shifting && vNew >= vLimit;
            if (shifting || limiting) {
                const ext target = shifting ? vShift : vLimit;
                // Every trial starts again from the beginning of the step and changes only its
                // length. The target speed is not yet reached at lo and is reached at hi, and the
                // bisection keeps it so.
                ext lo = 0, hi = h;
                for (int i = 0; i < 100; ++i) {
                    const ext mid = (lo + hi) / 2;
                    rk4(t, x, v, mid, x1, vNew);
                    (vNew < target ? lo : hi) = mid;
                }
                // Taking the upper side means the speed has reached the target when the step ends.
                // The trial values must then be computed once more, since the last midpoint tried
                // may have been the other side.
                h = hi;
                rk4(t, x, v, h, x1, vNew);
            }
            // A loop and not a single test, because one step may pass several distances.
            while (next < distances.size() && x1 >= distances[next]) {
                ext lo = 0, hi = 1;
                for (int i = 0; i < 80; ++i) {
                    const ext u = (lo + hi) / 2;
                    // The cubic matches position and speed at both ends of the step: at u = 0 it
                    // gives x and at u = 1 it gives x1. The speeds are multiplied by h because u
                    // counts in steps, not seconds.
                    const ext h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
                    const ext h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
                    const ext xu = h00 * x + h10 * h * v + h01 * x1 + h11 * h * vNew;
                    (xu < distances[next] ? lo : hi) = u;
                }
                // Measured from the start of the step, so this has to come before t moves on.
                out.push_back(t + h * lo);
                ++next;
            }
            t += h;
            x = x1;
            v = vNew;
            // The force law changes only between steps, so all stages of the step just taken saw
            // the same one. The next step begins exactly at the shift, with the share of 2nd still
            // at 0.
            if (shifting)
                shiftStart = t;
            if (limiting)
                held = true;
        }
        return out;
    }

    // Starts from 1 ms and halves until no arrival moves by 1e-8 s or more. Table breakpoints, the
    // clutch locking, the grip limit and the end of the shift are not cut out of their steps, and
    // it is the halving that makes their error small. If nothing settles, the finest run, with a
    // step of about 2e-6 s, is returned.
    std::vector<ext> settled(ext v0, const std::vector<ext>& distances)
    {
        std::vector<ext> last = times(v0, distances, 1e-3L);
        for (ext h = 5e-4L; h > 1e-6L; h /= 2) {
            std::vector<ext> now = times(v0, distances, h);
            // Runs that reached different numbers of distances count as unsettled, and their times
            // are not compared.
            bool same = now.size() == last.size();
            for (std::size_t i = 0; same && i < now.size(); ++i)
                same = std::fabs(now[i] - last[i]) < 1e-8L;
            last = now;
            if (same)
                break;
        }
        return last;
    }
};

// Everything the closed forms leave out, left out: a flat table, grip off,
// no drag, no rolling resistance, no inertia, full efficiency, a clutch
// locked from standstill and a shift beyond the run.
run::RunSetup bare(ext torqueNm)
{
    run::RunSetup s = setupOf(korvellT1(), {{0, 1000000}, {torqueNm, torqueNm}, 1000000}, 900000);
    // Filled by position, so this line and the coast-down case below depend on the order of the
    // members of CarPhysics.
    s.physics = {1.75L, 0, 0, 0, 0, 1, 0, 0, 0, 1.2L};
    return s;
}

TEST(Run, ClosedFormsThroughTheModel)
{
    const std::vector<ext> distances{0.5L, 5, 10, 20, 30, 40};
    struct Case {
        const char* name;
        run::RunSetup setup;
        ext v0;
        std::function<ext(ext)> timeTo;
    };
    std::vector<Case> cases;
    {
        run::RunSetup s = bare(0.3L);
        const ext a = 0.3L * s.drive.firstRatio / s.drive.tyreRadiusM / s.physics.massKg;
        // The 3 and the 9 are the entry speed given just before and its square, and have to change
        // with it.
        cases.push_back({"constant force", s, 3, [=](ext d) { return (std::sqrt(9 + 2 * a * d) - 3) / a; }});
    }
    {
        run::RunSetup s = bare(0.3L);
        s.physics.dragAreaM2 = 0.012L;
        // The drag constant is half the air density times the drag area, 1.2 · 0.012 / 2 = 0.0072.
        // The force repeats the 0.3 N·m handed to bare.
        const ext force = 0.3L * s.drive.firstRatio / s.drive.tyreRadiusM, k = 1.2L * 0.012L / 2, m = 1.75L;
        const ext vt = std::sqrt(force / k), tau = m / std::sqrt(force * k), v0 = 4, phi = std::atanh(v0 / vt);
        cases.push_back({"force with quadratic drag", s, v0, [=](ext d) {
                             return tau * (std::acosh(std::cosh(phi) * std::exp(d / (vt * tau))) - phi);
                         }});
    }
    {
        // Entering far above the rev limit of either gear: no torque at all.
        run::RunSetup s = setupOf(korvellT1(), {{0, 1000}, {0.3L, 0.3L}, 1000}, 10);
        s.physics = {1.75L, 0.012L, 0, 0.02L, 0, 1, 0, 0, 0, 1.2L};
        // At 22 m/s the car slows by alpha + beta · 22² = 0.196 + 1.991 = 2.19 m/s². It would
        // stand after about 293 m, so the arc cosine stays in its domain for distances up to 40 m.
        const ext alpha = 0.02L * 9.80665L, beta = 1.2L * 0.012L / 2 / 1.75L, v0 = 22;
        const ext omega = std::sqrt(alpha * beta), theta0 = std::atan(v0 * std::sqrt(beta / alpha));
        cases.push_back({"coast-down against rolling and drag", s, v0, [=](ext d) {
                             return (theta0 - std::acos(std::cos(theta0) * std::exp(beta * d))) / omega;
                         }});
    }
    for (const Case& c : cases) {
        run::RunRequest r;
        r.entrySpeedMs = c.v0;
        r.distancesM = distances;
        const run::RunResult result = run::simulate(c.setup, r);
        for (const run::Arrival& a : result.arrivals) {
            ASSERT_TRUE(a.reached) << c.name;
            EXPECT_NEAR(double(a.at.t), double(c.timeTo(a.distanceM)), 1e-9) << c.name << " " << double(a.distanceM);
        }
    }
}

// Compares the arrivals of simulate with the settled reference. The tolerance of 5e-8 s leaves
// room for the 1e-8 s at which the reference stops halving.
void expectLikeReference(const run::RunSetup& s, ext v0, const char* what)
{
    const std::vector<ext> distances{2, 5, 10, 20, 30, 40};
    run::RunRequest r;
    r.entrySpeedMs = v0;
    r.distancesM = distances;
    const run::RunResult result = run::simulate(s, r);
    Reference ref{s};
    const std::vector<ext> expected = ref.settled(v0, distances);
    // A reference that ran into its 60 s limit comes back short, and must not be indexed below.
    ASSERT_EQ(expected.size(), distances.size()) << what;
    for (std::size_t i = 0; i < distances.size(); ++i) {
        ASSERT_TRUE(result.arrivals[i].reached) << what;
        EXPECT_NEAR(double(result.arrivals[i].at.t), double(expected[i]), 5e-8) << what << " at " << double(distances[i]);
    }
}

TEST(Run, AgainstStepHalving)
{
    const calc::DriveInputs in = korvellT1();
    expectLikeReference(setupOf(in, smallEngine(), 33000), 0, "1/10 from standstill");
    expectLikeReference(setupOf(in, smallEngine(), 33000), run::msOfKmh(25), "1/10 from 25 km/h");
    // Forty points put many breakpoints into the run, and the second preset brings a heavier car
    // of 2.5 kg.
    run::RunSetup eighth = setupOf(in, runtest::tableOf(40), 36000);
    eighth.physics = run::carPhysics(run::kPhysicsPresets[1].values);
    expectLikeReference(eighth, run::msOfKmh(15), "1/8 from 15 km/h");
    run::RunSetup gripless = setupOf(in, smallEngine(), 30000);
    gripless.physics.grip = 0;
    gripless.physics.shiftTimeS = 0;
    expectLikeReference(gripless, 0, "no grip limit, instant shift");
    // The same engine as a power table, straight in power between its points.
    run::TorqueCurve power = smallEngine();
    power.quantity = run::CurveQuantity::power;
    // At 30000 rpm, 0.25 N·m becomes 785.4 W. The reference divides by the same factor after
    // interpolating, so both engines agree at the points but differ between them.
    for (std::size_t i = 0; i < power.rpm.size(); ++i)
        power.values[i] *= kTwoPi * power.rpm[i] / 60;
    expectLikeReference(setupOf(in, power, 33000), run::msOfKmh(10), "power table");
    run::RunSetup lift = setupOf(in, smallEngine(), 36000);
    // Lift takes 1.2 · 0.01 / 2 = 0.006 N per (m/s)² off the load, about 0.74 N at the entry speed
    // of 40 km/h.
    lift.physics.downforceAreaM2 = -0.01L;
    expectLikeReference(lift, run::msOfKmh(40), "lifting body");
}

// The 2nd-gear shoes bite just as 1st gear reaches a breakpoint of the table.
TEST(RunEvents, ShiftExactlyAtABreakpoint)
{
    const calc::DriveInputs in = korvellT1();
    const run::RunSetup s = setupOf(in, smallEngine(), 30000);
    const run::RunResult r = run::simulate(s, {});
    const run::RunEvent* shift = r.first(run::EventKind::shiftStarted);
    ASSERT_NE(shift, nullptr);
    EXPECT_NEAR(double(shift->at.rpm), 30000, 1e-6);
    EXPECT_NEAR(double(shift->at.v), double(run::shiftSpeedMs(s)), 1e-9);
    const run::RunEvent* end = r.first(run::EventKind::shiftEnded);
    ASSERT_NE(end, nullptr);
    EXPECT_NEAR(double(end->at.t - shift->at.t), double(s.physics.shiftTimeS), 1e-12);
    // Two events fall on the same moment here, and the shift must still be reported just once.
    EXPECT_EQ(std::count_if(r.events.begin(), r.events.end(),
                            [](const run::RunEvent& e) { return e.kind == run::EventKind::shiftStarted; }),
              1);
    expectLikeReference(s, 0, "shift at a breakpoint");
}

// A clutch that locks only above anything 1st gear reaches on the way:
// the engine holds the lock-up speed all along, and with nothing against
// the car its force is constant.
TEST(RunEvents, ClutchThatNeverLocks)
{
    run::RunSetup s = bare(0);
    // Torque is level up to the lock-up speed, where the slipping engine stays, so 0.05 N·m is
    // what drives the car throughout.
    s.engine = {{10000, 39500, 40000}, {0.05L, 0.05L, 0.04L}, 40000};
    s.physics.clutchLockRpm = 39500;
    s.physics.engineInertiaKgM2 = 0.00001L; // left out while slipping
    const run::RunResult r = run::simulate(s, {});
    EXPECT_EQ(r.first(run::EventKind::clutchLocked), nullptr);
    const ext a = 0.05L * s.drive.firstRatio / s.drive.tyreRadiusM / s.physics.massKg;
    for (const run::Arrival& arrival : r.arrivals) {
        ASSERT_TRUE(arrival.reached);
        // From rest under constant acceleration d = a t² / 2, solved for t.
        EXPECT_NEAR(double(arrival.at.t), double(std::sqrt(2 * arrival.distanceM / a)), 1e-9);
        // Exact equality, because a slipping engine's speed is the setting itself and not worked
        // out from the road speed.
        EXPECT_EQ(arrival.at.rpm, 39500);
        EXPECT_EQ(arrival.at.gear, 1);
    }
    ASSERT_EQ(r.limits.size(), 1u);
    EXPECT_EQ(r.limits[0].limit, run::Limit::engine);
}

// The shift is set above the rev limit in 1st: the car reaches the limit
// and holds that speed to the end; 2nd gear never comes in.
TEST(RunEvents, CarThatNeverReachesTheShift)
{
    run::RunSetup s = setupOf(korvellT1(), smallEngine(), 41000);
    s.physics.dragAreaM2 = 0;
    s.physics.rollingResistance = 0;
    run::RunRequest request;
    request.distancesM = {5, 40, 60, 80};
    const run::RunResult r = run::simulate(s, request);
    EXPECT_EQ(r.first(run::EventKind::shiftStarted), nullptr);
    const run::RunEvent* limit = r.first(run::EventKind::revLimitReached);
    ASSERT_NE(limit, nullptr);
    const ext vmax = 40000 / run::rpmPerMs(s.drive, 1);
    EXPECT_NEAR(double(limit->at.v), double(vmax), 1e-9);
    const run::Arrival& a60 = r.arrivals[2];
    const run::Arrival& a80 = r.arrivals[3];
    ASSERT_TRUE(a60.reached && a80.reached);
    // The limit has to fall between 5 and 60 m, so that the stretch from 60 to 80 m compared below
    // is driven at constant speed.
    EXPECT_GT(limit->at.x, 5);
    EXPECT_LT(limit->at.x, 60);
    // Taking the difference of two arrivals cancels the time spent getting up to the limit.
    EXPECT_NEAR(double(a80.at.t - a60.at.t), double(20 / vmax), 1e-9);
    EXPECT_NEAR(double(a80.at.v), double(vmax), 1e-9);
    EXPECT_NEAR(double(a80.at.rpm), 40000, 1e-9);
    EXPECT_EQ(a80.at.limit, run::Limit::revLimit);
    EXPECT_EQ(r.limits.back().limit, run::Limit::revLimit);
    EXPECT_EQ(r.last.gear, 1);
}

// The shift set at the rev limit itself (where the best shift lies when 1st
// pulls harder all the way): the limiter holds the car while 2nd comes in,
// until 2nd's share alone speeds it up.
TEST(RunEvents, ShiftAtTheRevLimit)
{
    run::RunSetup s = setupOf(korvellT1(), smallEngine(), 40000);
    s.physics.grip = 0;
    run::RunRequest request;
    request.trace = true;
    // A point at least every millisecond, so that both parts of the blend, held and speeding up,
    // are sampled.
    request.traceIntervalS = 0.001L;
    const run::RunResult r = run::simulate(s, request);
    const run::RunEvent* limit = r.first(run::EventKind::revLimitReached);
    const run::RunEvent* shift = r.first(run::EventKind::shiftStarted);
    const run::RunEvent* left = r.first(run::EventKind::revLimitLeft);
    const run::RunEvent* end = r.first(run::EventKind::shiftEnded);
    ASSERT_TRUE(limit && shift && left && end);
    EXPECT_EQ(limit->at.t, shift->at.t);
    // 1st gear turns above its limit, with no torque, until it stops driving.
    EXPECT_EQ(left->at.t, end->at.t);
    std::size_t held = 0, faster = 0;
    // Only points strictly inside the shift are counted, sorted by whether the speed is still the
    // one at which the shift began.
    for (const run::CarState& c : r.trace)
        if (c.t > shift->at.t && c.t < end->at.t)
            ++(std::fabs(c.v - shift->at.v) < 1e-9L ? held : faster);
    EXPECT_GT(held, 0u);
    EXPECT_GT(faster, 0u);
    EXPECT_TRUE(r.arrivals.back().reached);
    EXPECT_GT(r.arrivals.back().at.v, shift->at.v);
}

// Entering faster than 2nd gear's rev limit: no torque until the drag has
// slowed the car to it, then the limiter holds it there.
TEST(RunEvents, EnteringAboveTheRevLimit)
{
    const run::RunSetup s = setupOf(korvellT1(), smallEngine(), 33000);
    const ext vmax = 40000 / run::rpmPerMs(s.drive, 2);
    run::RunRequest request;
    request.entrySpeedMs = vmax + 3;
    request.distancesM = {10, 200};
    const run::RunResult r = run::simulate(s, request);
    // Coasting down without torque and being held at the limit count as the same limit, so the
    // whole run is one stretch.
    ASSERT_EQ(r.limits.size(), 1u);
    EXPECT_EQ(r.limits[0].limit, run::Limit::revLimit);
    // The car enters already above the shift speed, so there is no shift to report.
    EXPECT_EQ(r.first(run::EventKind::shiftStarted), nullptr);
    EXPECT_LT(r.arrivals[0].at.v, vmax + 3);
    EXPECT_GT(r.arrivals[0].at.v, vmax);
    EXPECT_NEAR(double(r.arrivals[1].at.v), double(vmax), 1e-9);
    // Wider than the tolerance on speed, because the engine speed is the road speed multiplied by
    // a large factor.
    EXPECT_NEAR(double(r.arrivals[1].at.rpm), 40000, 1e-6);
}

// Downforce lifts the limit: grip-limited once the clutch locks, free again
// as the speed presses the tyres down.
TEST(RunEvents, GripCapEnteredAndLeft)
{
    run::TorqueCurve weak = smallEngine();
    // Brings the peak down from 0.25 to 0.1 N·m, weak enough for the tyres to hold again once
    // downforce has grown.
    for (ext& t : weak.values)
        t *= 0.4L;
    run::RunSetup s = setupOf(korvellT1(), weak, 38000);
    s.physics.grip = 0.75L;
    s.physics.downforceAreaM2 = 0.02L;
    s.physics.clutchLockRpm = 15000;
    const run::RunResult r = run::simulate(s, {});
    const run::RunEvent* in = r.first(run::EventKind::gripReached);
    const run::RunEvent* out = r.first(run::EventKind::gripLeft);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_LT(in->at.t, out->at.t);
    // At both ends of the stretch the tyres' force is the limit's.
    for (const run::RunEvent* e : {in, out}) {
        // Repeats the mass, air density, downforce area and grip of this setup. At 10 m/s the load
        // would be 17.16 + 1.2 = 18.36 N and the limit 0.75 of it, 13.77 N.
        const ext normal = 1.75L * 9.80665L + 1.2L * 0.02L / 2 * e->at.v * e->at.v;
        EXPECT_NEAR(double(e->at.forceN), double(0.75L * normal), 1e-6);
    }
    std::vector<run::Limit> seen;
    // Neighbouring stretches under the same limit are merged, so only the order of the limits is
    // tested.
    for (const run::LimitStretch& l : r.limits)
        if (seen.empty() || seen.back() != l.limit)
            seen.push_back(l.limit);
    EXPECT_EQ(seen, (std::vector<run::Limit>{run::Limit::engine, run::Limit::grip, run::Limit::engine}));
    expectLikeReference(s, 0, "grip in and out");
}

TEST(Run, TraceAndStretchesCoverTheRun)
{
    const run::RunSetup s = setupOf(korvellT1(), smallEngine(), 33000);
    run::RunRequest request;
    request.trace = true;
    request.traceIntervalS = 0.01L;
    const run::RunResult r = run::simulate(s, request);
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.front().t, 0);
    EXPECT_NEAR(double(r.trace.back().x), 40, 1e-9);
    for (std::size_t i = 1; i < r.trace.size(); ++i) {
        EXPECT_GE(r.trace[i].t, r.trace[i - 1].t);
        // The interval is an upper bound, since events add points in between; the small allowance
        // is for rounding in the times.
        EXPECT_LE(r.trace[i].t - r.trace[i - 1].t, 0.01L + 1e-12L);
    }
    ASSERT_FALSE(r.limits.empty());
    EXPECT_EQ(r.limits.front().fromT, 0);
    // Exact equality: each stretch begins at the very time the one before it ended, without gap or
    // overlap.
    for (std::size_t i = 1; i < r.limits.size(); ++i)
        EXPECT_EQ(r.limits[i].fromT, r.limits[i - 1].toT);
    EXPECT_NEAR(double(r.limits.back().toX), 40, 1e-9);
    // Every event is a point of the trace.
    for (const run::RunEvent& e : r.events)
        EXPECT_TRUE(std::any_of(r.trace.begin(), r.trace.end(), [&](const run::CarState& c) { return c.t == e.at.t; }))
            << run::eventName(e.kind);
}

TEST(Run, Refusals)
{
    const calc::DriveInputs in = korvellT1();
    // Each case starts from a fresh setup that is otherwise accepted and spoils one thing, so the
    // exception can be put down to that change alone.
    const auto refused = [&](const std::function<void(run::RunSetup&, run::RunRequest&)>& change, const char* why) {
        run::RunSetup s = setupOf(in, smallEngine(), 33000);
        run::RunRequest r;
        change(s, r);
        EXPECT_THROW(run::simulate(s, r), std::invalid_argument) << why;
    };
    // The table of smallEngine begins at 10000 rpm and ends at 40000, so this lock-up speed and
    // the rev limit in the next case each lie 1000 rpm outside it.
    refused([](run::RunSetup& s, run::RunRequest&) { s.physics.clutchLockRpm = 9000; }, "lock below the table");
    refused([](run::RunSetup& s, run::RunRequest&) { s.engine.highestRpm = 41000; }, "limit beyond the table");
    refused([](run::RunSetup& s, run::RunRequest&) { s.engine.rpm[3] = s.engine.rpm[2]; }, "repeated rpm");
    refused([](run::RunSetup& s, run::RunRequest&) { std::swap(s.drive.firstRatio, s.drive.secondRatio); },
            "2nd shorter than 1st");
    refused([](run::RunSetup&, run::RunRequest& r) { r.distancesM = {10, 5}; }, "distances descending");
    refused([](run::RunSetup&, run::RunRequest& r) { r.distancesM = {}; }, "no distance");
    refused([](run::RunSetup&, run::RunRequest& r) { r.entrySpeedMs = -1; }, "negative entry");
}

// A car whose engine cannot beat its rolling resistance never leaves.
TEST(Run, CarThatCannotMove)
{
    run::RunSetup s = setupOf(korvellT1(), smallEngine(), 33000);
    // Half the weight, about 8.6 N for a car of 1.75 kg, set against an engine of 0.001 N·m.
    s.physics.rollingResistance = 0.5L;
    s.engine.values.assign(s.engine.values.size(), 0.001L);
    const run::RunResult r = run::simulate(s, {});
    EXPECT_EQ(r.ending, run::Ending::stopped);
    for (const run::Arrival& a : r.arrivals)
        EXPECT_FALSE(a.reached);
}

} // namespace

namespace {

// Random cars, engines, gears and shifts across the parameters' ranges: each
// run ends, refuses only with std::invalid_argument, and what it answers
// hangs together.
TEST(Run, RandomSetupsHangTogether)
{
    // A fixed seed lets a failing n be repeated. The standard fixes the generator's numbers but
    // not how the distribution uses them, so another standard library may draw other cars.
    std::mt19937_64 random(20270103);
    const auto uniform = [&](ext lo, ext hi) {
        return lo + (hi - lo) * ext(std::uniform_real_distribution<double>(0, 1)(random));
    };
    int ran = 0;
    for (int n = 0; n < 1000; ++n) {
        calc::DriveInputs in = korvellT1();
        // The cast cuts off the fraction, so 10 to 25.99 gives whole teeth from 10 to 25; with an
        // upper end of 25 the last value would hardly ever come up.
        in.klokgear2 = static_cast<std::int32_t>(uniform(10, 25.99L));
        in.bakgear2 = static_cast<std::int32_t>(uniform(35, 60.99L));
        in.klokgear1 = static_cast<std::int32_t>(uniform(10, 25.99L));
        in.bakgear1 = static_cast<std::int32_t>(uniform(35, 60.99L));
        run::TorqueCurve engine;
        const int points = static_cast<int>(uniform(2, 40.99L));
        ext rpm = uniform(1000, 12000);
        for (int i = 0; i < points; ++i) {
            engine.rpm.push_back(rpm);
            engine.values.push_back(uniform(0, 1));
            // At least 100 rpm is added each time, which keeps the table strictly ascending as
            // simulate requires.
            rpm += uniform(100, 4000);
        }
        // Between the middle point and the last, since a limit beyond the table is refused.
        engine.highestRpm = uniform(engine.rpm[points / 2], engine.rpm.back());
        if (n % 3 == 0)
            engine.quantity = run::CurveQuantity::power;
        run::PhysicsValues values{};
        for (std::size_t i = 0; i < run::kParameterCount; ++i) {
            const calc::RequestOption& o = run::kParameters[i].option;
            values[i] = static_cast<std::int32_t>(uniform(o.minimum, o.maximum + 0.99L));
        }
        // Up to a fifth beyond the table, so that some cars never reach their shift.
        run::RunSetup s = setupOf(in, engine, uniform(engine.rpm.front(), engine.rpm.back() * 1.2L));
        s.physics = run::carPhysics(values);
        // Replaces the drawn setting, which could lie below the table and be refused.
        s.physics.clutchLockRpm = uniform(engine.rpm.front(), engine.highestRpm);
        run::RunRequest request;
        request.entrySpeedMs = n % 2 ? ext(0) : uniform(0, 40);
        request.trace = n % 5 == 0;
        try {
            const run::RunResult r = run::simulate(s, request);
            ++ran;
            // Starting from 0 with a strict comparison also demands that the first arrival takes
            // some time.
            ext last = 0;
            for (const run::Arrival& a : r.arrivals) {
                if (!a.reached)
                    continue;
                EXPECT_GT(a.at.t, last) << n;
                EXPECT_GE(a.at.v, 0) << n;
                last = a.at.t;
            }
            if (!r.limits.empty()) {
                EXPECT_EQ(r.limits.front().fromT, 0) << n;
                EXPECT_EQ(r.limits.back().toT, r.last.t) << n;
            }
            // Equal times are allowed, because events can coincide, as the rev limit and the shift
            // do in ShiftAtTheRevLimit.
            for (std::size_t i = 1; i < r.events.size(); ++i)
                EXPECT_GE(r.events[i].at.t, r.events[i - 1].at.t) << n;
        } catch (const std::invalid_argument&) {
        }
    }
    // Refused setups pass silently, for example when 2nd gear comes out shorter than 1st. This
    // floor makes sure that enough of the 1000 cars were really driven.
    EXPECT_GT(ran, 300);
}

} // namespace
