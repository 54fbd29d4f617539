#pragma once

// Dormand–Prince 5(4) with adaptive steps, its continuous extension of
// order 4, and every event located on it: the integrator of a run.
//
// The state is a distance x and a speed v along time t, with dx/dt = v and
// dv/dt = a(t, x, v). A system gives a smooth a within its current phase and
// event functions that are positive inside the phase; the driver steps until
// one of them reaches zero, finds where on the step's continuous extension,
// and hands that state to the
// system, which starts its next phase (or ends the integration). The
// integration goes on from the state the continuous extension gives there.
//
//   struct System {
//       ext accel(ext t, ext x, ext v) const;             // in the current phase
//       std::size_t eventCount() const;
//       ext event(std::size_t i, ext t, ext x, ext v) const; // > 0 inside the phase
//       bool curved(std::size_t i) const; // may turn back within a step: looked for inside it too
//       // Where an event is c0 + ct t + cx x + cv v, its zero is found by
//       // Newton's method on the continuous extension:
//       bool linear(std::size_t i, ext& c0, ext& ct, ext& cx, ext& cv) const;
//       bool atEvent(const Point& p);                       // next phase; false ends
//       void atStep(const Step& s, ext upTo); // each step taken, as far as theta upTo
//   };

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "calc/ext.h"

namespace run {

using calc::ext;
// Built where long double is the x87's format only (the software form
// builds calc/ alone), so the library functions take ext as it is.
static_assert(calc::kHardwareExt);

struct Point {
    ext t, x, v;
};

struct Tolerance {
    ext relative = 1e-12L, absolute = 1e-12L;
    ext firstStep = 1e-3L, longestStep = 0.5L;
    std::size_t mostSteps = 1000000;
};

// One step from start to end, with its continuous extension.
struct Step {
    Point start, end;
    ext h = 0;
    ext aStart = 0, aEnd = 0;
    ext rx[5]{}, rv[5]{}; // continuous extension of x and v

    // The state at start.t + theta * h, theta in [0, 1].
    Point at(ext theta) const
    {
        const ext u = 1 - theta;
        const ext x = rx[0] + theta * (rx[1] + u * (rx[2] + theta * (rx[3] + u * rx[4])));
        const ext v = rv[0] + theta * (rv[1] + u * (rv[2] + theta * (rv[3] + u * rv[4])));
        return {start.t + theta * h, x, v};
    }

    // The derivatives of the state along theta: h, dx/dtheta, dv/dtheta.
    Point slope(ext theta) const
    {
        const ext u = 1 - theta;
        const auto d = [&](const ext* r) {
            const ext a = r[3] + u * r[4], da = -r[4];
            const ext b = r[2] + theta * a, db = a + theta * da;
            const ext c = r[1] + u * b, dc = -b + u * db;
            return c + theta * dc;
        };
        return {h, d(rx), d(rv)};
    }
};

namespace dp {
// The coefficients of the Dormand–Prince pair and of its dense output.
inline constexpr ext c2 = ext(1) / 5, c3 = ext(3) / 10, c4 = ext(4) / 5, c5 = ext(8) / 9;
inline constexpr ext a21 = ext(1) / 5;
inline constexpr ext a31 = ext(3) / 40, a32 = ext(9) / 40;
inline constexpr ext a41 = ext(44) / 45, a42 = ext(-56) / 15, a43 = ext(32) / 9;
inline constexpr ext a51 = ext(19372) / 6561, a52 = ext(-25360) / 2187, a53 = ext(64448) / 6561,
                     a54 = ext(-212) / 729;
inline constexpr ext a61 = ext(9017) / 3168, a62 = ext(-355) / 33, a63 = ext(46732) / 5247, a64 = ext(49) / 176,
                     a65 = ext(-5103) / 18656;
inline constexpr ext b1 = ext(35) / 384, b3 = ext(500) / 1113, b4 = ext(125) / 192, b5 = ext(-2187) / 6784,
                     b6 = ext(11) / 84;
inline constexpr ext e1 = ext(71) / 57600, e3 = ext(-71) / 16695, e4 = ext(71) / 1920, e5 = ext(-17253) / 339200,
                     e6 = ext(22) / 525, e7 = ext(-1) / 40;
inline constexpr ext d1 = ext(-12715105075) / 11282082432, d3 = ext(87487479700) / 32700410799,
                     d4 = ext(-10690763975) / 1880347072, d5 = ext(701980252875) / 199316789632,
                     d6 = ext(-1453857185) / 822651844, d7 = ext(69997945) / 29380423;
} // namespace dp

// One Dormand–Prince step of length h from p, where a0 = a(p). Returns the
// step and its error estimate relative to the tolerance (accept at <= 1).
template <class System>
Step dormandPrinceStep(const System& s, const Point& p, ext a0, ext h, const Tolerance& tol, ext& error)
{
    using namespace dp;
    // k for x is v, k for v is a.
    const ext kx1 = p.v, kv1 = a0;
    const ext kx2 = p.v + h * (a21 * kv1);
    const ext kv2 = s.accel(p.t + c2 * h, p.x + h * (a21 * kx1), kx2);
    const ext kx3 = p.v + h * (a31 * kv1 + a32 * kv2);
    const ext kv3 = s.accel(p.t + c3 * h, p.x + h * (a31 * kx1 + a32 * kx2), kx3);
    const ext kx4 = p.v + h * (a41 * kv1 + a42 * kv2 + a43 * kv3);
    const ext kv4 = s.accel(p.t + c4 * h, p.x + h * (a41 * kx1 + a42 * kx2 + a43 * kx3), kx4);
    const ext kx5 = p.v + h * (a51 * kv1 + a52 * kv2 + a53 * kv3 + a54 * kv4);
    const ext kv5 = s.accel(p.t + c5 * h, p.x + h * (a51 * kx1 + a52 * kx2 + a53 * kx3 + a54 * kx4), kx5);
    const ext kx6 = p.v + h * (a61 * kv1 + a62 * kv2 + a63 * kv3 + a64 * kv4 + a65 * kv5);
    const ext kv6 = s.accel(p.t + h, p.x + h * (a61 * kx1 + a62 * kx2 + a63 * kx3 + a64 * kx4 + a65 * kx5), kx6);
    Step step;
    step.start = p;
    step.h = h;
    step.aStart = a0;
    const ext x1 = p.x + h * (b1 * kx1 + b3 * kx3 + b4 * kx4 + b5 * kx5 + b6 * kx6);
    const ext v1 = p.v + h * (b1 * kv1 + b3 * kv3 + b4 * kv4 + b5 * kv5 + b6 * kv6);
    step.end = {p.t + h, x1, v1};
    const ext kx7 = v1, kv7 = s.accel(p.t + h, x1, v1);
    step.aEnd = kv7;

    const ext ex = h * (e1 * kx1 + e3 * kx3 + e4 * kx4 + e5 * kx5 + e6 * kx6 + e7 * kx7);
    const ext ev = h * (e1 * kv1 + e3 * kv3 + e4 * kv4 + e5 * kv5 + e6 * kv6 + e7 * kv7);
    const ext sx = tol.absolute + tol.relative * std::max(calc::absolute(p.x), calc::absolute(x1));
    const ext sv = tol.absolute + tol.relative * std::max(calc::absolute(p.v), calc::absolute(v1));
    error = std::max(calc::absolute(ex) / sx, calc::absolute(ev) / sv);

    const auto dense = [&](ext* r, ext y0, ext y1, ext k1, ext k3, ext k4, ext k5, ext k6, ext k7) {
        const ext diff = y1 - y0, bspl = h * k1 - diff;
        r[0] = y0;
        r[1] = diff;
        r[2] = bspl;
        r[3] = diff - h * k7 - bspl;
        r[4] = h * (d1 * k1 + d3 * k3 + d4 * k4 + d5 * k5 + d6 * k6 + d7 * k7);
    };
    dense(step.rx, p.x, x1, kx1, kx3, kx4, kx5, kx6, kx7);
    dense(step.rv, p.v, v1, kv1, kv3, kv4, kv5, kv6, kv7);
    return step;
}

namespace detail {

// Where on the step event i first reaches zero, between theta lo (positive)
// and hi (not positive): the Illinois form of regula falsi. It ends at a
// point past the zero where the estimate stands still; the system allows
// for an event found a hair after where it is, far finer than the
// continuous extension is exact.
template <class System>
ext crossing(const System& s, const Step& step, std::size_t i, ext lo, ext glo, ext hi, ext ghi)
{
    int side = 0;
    for (int k = 0; k < 100 && hi - lo > ext(1e-15L); ++k) {
        const ext m = hi - ghi * (hi - lo) / (ghi - glo);
        const ext mid = (m > lo && m < hi) ? m : (lo + hi) / 2;
        const Point q = step.at(mid);
        const ext g = s.event(i, q.t, q.x, q.v);
        if (g <= 0 && hi - mid < ext(1e-15L))
            return mid;
        if (g > 0) {
            lo = mid;
            glo = g;
            if (side == -1)
                ghi /= 2;
            side = -1;
        } else {
            hi = mid;
            ghi = g;
            if (side == 1)
                glo /= 2;
            side = 1;
        }
        if (g == 0)
            break;
    }
    return hi;
}

// The same for an event linear in the state, by Newton's method kept inside
// the bracket; the regula falsi where that does not settle.
template <class System>
ext linearCrossing(const System& s, const Step& step, std::size_t i, ext g0, ext g1)
{
    ext c0, ct, cx, cv;
    if (!s.linear(i, c0, ct, cx, cv))
        return crossing(s, step, i, ext(0), g0, ext(1), g1);
    const auto g = [&](ext theta) {
        const Point q = step.at(theta);
        return c0 + ct * q.t + cx * q.x + cv * q.v;
    };
    ext lo = 0, hi = 1, theta = g0 / (g0 - g1);
    for (int k = 0; k < 12; ++k) {
        const ext value = g(theta);
        (value > 0 ? lo : hi) = theta;
        const Point d = step.slope(theta);
        const ext derivative = ct * d.t + cx * d.x + cv * d.v;
        ext next = derivative != 0 ? theta - value / derivative : (lo + hi) / 2;
        if (!(next >= lo && next <= hi))
            next = (lo + hi) / 2;
        if (calc::absolute(next - theta) < ext(1e-17L)) {
            // A point just past the zero.
            for (const ext past : {next, next + ext(1e-16L), next + ext(1e-15L)})
                if (past <= hi && g(past) <= 0)
                    return past;
            break;
        }
        theta = next;
    }
    return crossing(s, step, i, ext(0), g0, ext(1), g1);
}

} // namespace detail

// Integrates the system from p until it ends the integration at an event.
// std::runtime_error where the steps shrink to nothing or run out.
template <class System>
void integrate(System& s, Point p, const Tolerance& tol = {})
{
    ext a = s.accel(p.t, p.x, p.v);
    ext h = tol.firstStep;
    constexpr ext kSamples[] = {ext(1) / 2, 1};
    int stuck = 0;
    for (std::size_t n = 0; n < tol.mostSteps; ++n) {
        h = std::min(h, tol.longestStep);
        ext error = 0;
        Step step = dormandPrinceStep(s, p, a, h, tol, error);
        if (!(error <= 1)) {
            if (!calc::isFinite(error))
                throw std::runtime_error("the run's arithmetic failed (an infinite or undefined acceleration)");
            h *= std::max(ext(0.2L), ext(0.9L) * ext(std::pow(static_cast<float>(error), -0.2f)));
            if (h < ext(1e-15L) * std::max(ext(1), calc::absolute(p.t)))
                throw std::runtime_error("the run's steps shrank to nothing");
            continue;
        }
        const ext grow =
            error == 0 ? ext(5) : std::min(ext(5), ext(0.9L) * ext(std::pow(static_cast<float>(error), -0.2f)));

        // Where on the step the first event reaches zero (theta, 2 for none):
        // straight events looked at at its end, curved ones inside it too.
        const std::size_t events = s.eventCount();
        ext first = 2;
        bool anyCurved = false;
        for (std::size_t i = 0; i < events; ++i) {
            if (s.curved(i)) {
                anyCurved = true;
                continue;
            }
            const ext g = s.event(i, step.end.t, step.end.x, step.end.v);
            if (g > 0)
                continue;
            // A start a hair outside (where the last event left it) counts
            // as inside.
            ext g0 = s.event(i, p.t, p.x, p.v);
            if (!(g0 > 0))
                g0 = calc::absolute(g0) + calc::absolute(g);
            first = std::min(first, detail::linearCrossing(s, step, i, g0, g));
        }
        if (anyCurved) {
            for (std::size_t i = 0; i < events; ++i) {
                if (!s.curved(i))
                    continue;
                ext lo = 0, glo = s.event(i, p.t, p.x, p.v);
                if (!(glo > 0))
                    glo = ext(1e-30L);
                for (const ext theta : kSamples) {
                    if (lo >= first)
                        break;
                    const Point q = theta == 1 ? step.end : step.at(theta);
                    const ext g = s.event(i, q.t, q.x, q.v);
                    if (g <= 0) {
                        first = std::min(first, detail::crossing(s, step, i, lo, glo, theta, g));
                        break;
                    }
                    lo = theta;
                    glo = g;
                }
            }
        }
        if (first > 1) {
            stuck = 0;
            s.atStep(step, ext(1));
            p = step.end;
            a = step.aEnd;
            h *= grow;
            continue;
        }
        // The step up to the event, cut from this one: the state there is
        // the continuous extension's, within the tolerance.
        if (first > 0) {
            s.atStep(step, first);
            p = step.at(first);
        }
        // Events that keep coming without time passing: phases that disagree.
        if (first * h > ext(1e-15L) * std::max(ext(1), calc::absolute(p.t)))
            stuck = 0;
        else if (++stuck > 64)
            throw std::logic_error("the run's events do not settle");
        if (!s.atEvent(p))
            return;
        a = s.accel(p.t, p.x, p.v);
        h = std::max(h, tol.firstStep);
    }
    throw std::runtime_error("the run took more steps than allowed");
}

} // namespace run
