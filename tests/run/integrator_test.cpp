// The integrator against motions known in closed form: every time to a
// distance within 1e-9 s and every distance at a time within 1e-9 m.

#include "run/integrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using run::ext;

// A motion with one smooth acceleration, stopped at each distance and each
// time asked for, and at a standstill.
struct Motion {
    std::function<ext(ext)> accelOf; // of speed
    std::vector<ext> distances, times;
    std::vector<ext> timeAt, distanceAt;
    std::size_t nextD = 0, nextT = 0;
    run::Point last{};

    ext accel(ext, ext, ext v) const { return accelOf(v); }
    std::size_t eventCount() const { return 3; }
    bool curved(std::size_t) const { return false; }
    bool linear(std::size_t i, ext& c0, ext& ct, ext& cx, ext& cv) const
    {
        // Distance, time, standstill; with nothing left to look for, none.
        c0 = ct = cx = cv = 0;
        if (i == 0 && nextD < distances.size())
            c0 = distances[nextD], cx = -1;
        else if (i == 1 && nextT < times.size())
            c0 = times[nextT], ct = -1;
        else if (i == 2)
            cv = 1;
        else
            c0 = 1;
        return true;
    }
    ext event(std::size_t i, ext t, ext x, ext v) const
    {
        if (i == 0)
            return nextD < distances.size() ? distances[nextD] - x : ext(1);
        if (i == 1)
            return nextT < times.size() ? times[nextT] - t : ext(1);
        return v;
    }
    bool atEvent(const run::Point& p)
    {
        last = p;
        if (nextD < distances.size() && p.x >= distances[nextD] - ext(1e-10L)) {
            // To first order from where the event stopped.
            timeAt.push_back(p.t - (p.x - distances[nextD]) / p.v);
            ++nextD;
        }
        if (nextT < times.size() && p.t >= times[nextT] - ext(1e-10L)) {
            distanceAt.push_back(p.x + p.v * (times[nextT] - p.t));
            ++nextT;
        }
        return (nextD < distances.size() || nextT < times.size()) && p.v > ext(1e-12L);
    }
    void atStep(const run::Step&, ext) {}
};

struct ClosedForm {
    const char* name;
    ext v0;
    std::function<ext(ext)> accel;
    std::function<ext(ext)> timeToDistance, distanceAtTime;
    std::vector<ext> distances, times;
};

std::vector<ClosedForm> cases()
{
    std::vector<ClosedForm> all;
    {
        const ext a = 3.25L, v0 = 2;
        all.push_back({"constant force", v0, [=](ext) { return a; },
                       [=](ext d) { return (std::sqrt(v0 * v0 + 2 * a * d) - v0) / a; },
                       [=](ext t) { return v0 * t + a * t * t / 2; }, {0.5L, 5, 20, 40}, {0.1L, 1, 3}});
    }
    {
        // m dv/dt = F - k v²: v = vt tanh(t / tau + phi).
        const ext m = 1.75L, force = 19.3L, k = 0.0072L, v0 = 6.9L;
        const ext vt = std::sqrt(force / k), tau = m / std::sqrt(force * k), phi = std::atanh(v0 / vt);
        all.push_back({"force with quadratic drag", v0, [=](ext v) { return (force - k * v * v) / m; },
                       [=](ext d) { return tau * (std::acosh(std::cosh(phi) * std::exp(d / (vt * tau))) - phi); },
                       [=](ext t) { return vt * tau * std::log(std::cosh(t / tau + phi) / std::cosh(phi)); },
                       {1, 10, 30, 40, 400}, {0.5L, 2, 10}});
    }
    {
        // m v dv/dt = P: v² = v0² + 2 P t / m.
        const ext m = 2.5L, power = 450, v0 = 1;
        all.push_back({"constant power", v0, [=](ext v) { return power / (m * v); },
                       [=](ext d) {
                           const ext v = std::cbrt(v0 * v0 * v0 + 3 * power * d / m);
                           return m * (v * v - v0 * v0) / (2 * power);
                       },
                       [=](ext t) {
                           const ext v = std::sqrt(v0 * v0 + 2 * power * t / m);
                           return m * (v * v * v - v0 * v0 * v0) / (3 * power);
                       },
                       {0.25L, 5, 40}, {0.05L, 0.5L, 2}});
    }
    {
        // dv/dt = -(alpha + beta v²) from 22 m/s until the car stands.
        const ext alpha = 0.02L * 9.80665L, beta = 0.0072L / 1.75L, v0 = 22;
        const ext omega = std::sqrt(alpha * beta), theta0 = std::atan(v0 * std::sqrt(beta / alpha));
        all.push_back({"coast-down against rolling and drag", v0, [=](ext v) { return -(alpha + beta * v * v); },
                       [=](ext d) { return (theta0 - std::acos(std::cos(theta0) * std::exp(beta * d))) / omega; },
                       [=](ext t) { return std::log(std::cos(theta0 - omega * t) / std::cos(theta0)) / beta; },
                       {1, 40, 200, 290}, {0.5L, 5, 30}});
    }
    return all;
}

TEST(Integrator, ClosedForms)
{
    for (const ClosedForm& c : cases()) {
        Motion m;
        m.accelOf = c.accel;
        m.distances = c.distances;
        m.times = c.times;
        run::integrate(m, {0, 0, c.v0});
        ASSERT_EQ(m.timeAt.size(), c.distances.size()) << c.name;
        ASSERT_EQ(m.distanceAt.size(), c.times.size()) << c.name;
        for (std::size_t i = 0; i < c.distances.size(); ++i)
            EXPECT_NEAR(double(m.timeAt[i]), double(c.timeToDistance(c.distances[i])), 1e-9)
                << c.name << " at " << double(c.distances[i]) << " m";
        for (std::size_t i = 0; i < c.times.size(); ++i)
            EXPECT_NEAR(double(m.distanceAt[i]), double(c.distanceAtTime(c.times[i])), 1e-9)
                << c.name << " at " << double(c.times[i]) << " s";
    }
}

// The coast-down's standstill is an event too: where and when the car stops.
TEST(Integrator, LocatesTheStandstill)
{
    const ext alpha = 0.02L * 9.80665L, beta = 0.0072L / 1.75L, v0 = 22;
    const ext omega = std::sqrt(alpha * beta), theta0 = std::atan(v0 * std::sqrt(beta / alpha));
    Motion m;
    m.accelOf = [=](ext v) { return -(alpha + beta * v * v); };
    m.distances = {1e6L};
    run::integrate(m, {0, 0, v0});
    const run::Point end = m.last;
    EXPECT_NEAR(double(end.t), double(theta0 / omega), 1e-9);
    EXPECT_NEAR(double(end.x), double(-std::log(std::cos(theta0)) / beta), 1e-9);
    EXPECT_NEAR(double(end.v), 0, 1e-9);
}

// The continuous extension agrees with the step's end and, inside, with the
// motion to its order.
TEST(Integrator, ContinuousExtension)
{
    const ext a = -2.5L;
    Motion m;
    m.accelOf = [=](ext v) { return a * v; }; // v = v0 e^(a t)
    run::Tolerance tol;
    ext error = 0;
    const run::Step s = run::dormandPrinceStep(m, {0, 0, 3}, a * 3, 0.01L, tol, error);
    const run::Point end = s.at(1);
    EXPECT_EQ(end.x, s.end.x);
    EXPECT_EQ(end.v, s.end.v);
    for (const ext theta : {ext(0.1L), ext(0.5L), ext(0.9L)}) {
        const run::Point q = s.at(theta);
        EXPECT_NEAR(double(q.v), double(3 * std::exp(a * q.t)), 1e-10);
        EXPECT_NEAR(double(q.x), double(3 * (std::exp(a * q.t) - 1) / a), 1e-10);
    }
}

} // namespace
