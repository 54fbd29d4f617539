/*
 * Simulates a car accelerating down a straight, through clutch slip, a two-speed shift, the grip
 * limit and the rev limit. The Model's constructor checks the setup and reduces it to a few
 * coefficients; run() then picks the first Phase and hands the model to integrate(). Within a
 * Phase the force follows one set of smooth formulas, and its list of events names the boundaries
 * where they stop holding. When one comes, atEvent records what was reached, lets classify choose
 * the next Phase and tells the integrator whether to go on. The caller's RunResult is filled along
 * the way with arrivals, positions, events, limits and trace.
 */
#include "run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "calc/numfmt.h"
#include "integrator.h"

namespace run {

namespace {

constexpr ext kTwoPi = 2 * calc::kExtPi;
// How close a state lies to a boundary it has just been stopped at: events
// are located far closer than this, and distinct boundaries lie far apart.
constexpr ext kSnap = 1e-9L;

std::string number(ext v)
{
    return calc::generalText(v, ".");
}

// In slip the engine stays at the lock-up rpm and the force is constant; in locked its rpm follows
// the car's speed; above the highest rpm it gives no force at all.
enum class Regime { slip, locked, above };
// The stage moves forward only: classify has no path back to 1st gear, even if the car slows
// again. The blend is skipped when the shift time is zero.
enum class Stage { first, blend, second };

struct GearModel {
    ext rpmPerMs;  // engine rpm per m/s, clutch locked
    ext forcePerNm; // η G / r
    ext inertiaMass; // J (G / r)² η
};

// One gear's force law in one regime, already expressed in road speed so that the integrator's
// many calls need no table lookup. What a regime doesn't set stays zero, which is how the above
// regime ends up without force or inertia.
struct GearState {
    Regime regime = Regime::slip;
    int segment = 0; // of the torque curve, where locked
    ext f0 = 0, f1 = 0, fInv = 0; // wheel force f0 + f1 v + fInv / v
    ext inertiaMass = 0;
    ext lowV = 0, highV = 0; // the regime's speeds; lowV < 0 for none
};

// Event functions, positive inside the phase.
enum class Ev { speedAbove, speedBelow, timeAt, distanceAt, gripEnter, gripLeave, holdBelow, holdAbove };
struct EventFn {
    Ev kind;
    ext value = 0;
    // A breakpoint of the table inside a gear's locked range: passing it
    // changes that gear's segment and nothing else.
    int breakpointOf = -1;
};

// One set of formulas together with the events that end it. The longest list is ten: a blend with
// both gears locked has four speed boundaries, standstill, the shift's end, a grip event, the next
// distance, the next time and the longest time. Count again against the twelve slots before adding
// a kind, as add() takes the next slot without checking.
struct Phase {
    Stage stage = Stage::first;
    GearState gear[2];
    bool capped = false;
    bool hold = false;
    int holdGear = 0;
    std::array<EventFn, 12> events;
    std::size_t eventCount = 0;

    void add(Ev kind, ext value = 0, int breakpointOf = -1) { events[eventCount++] = {kind, value, breakpointOf}; }
};

// The events that have just come, where a value alone cannot tell which
// side of a limit the car is going to.
struct Hints {
    bool gripEnter = false, gripLeave = false, holdBelow = false, holdAbove = false;
};

// Serves a single run: the indices of the next distance, time and sample move forward and are not
// reset. It keeps references to the request and the result, so both must outlive it.
class Model {
public:
    Model(const RunSetup& setup, const RunRequest& request, RunResult& result)
        : request_(request), result_(result)
    {
        const CarPhysics& p = setup.physics;
        const TorqueCurve& c = setup.engine;
        checkTorqueCurve(c);
        const Drivetrain& d = setup.drive;
        // Written as !(x > 0) instead of x <= 0 so that a NaN is refused too.
        if (!(d.tyreRadiusM > 0) || !(d.firstRatio > 0) || !(d.secondRatio > 0) || !(d.layshaftPerAxle > 0))
            throw std::invalid_argument("the gearing must have positive ratios and tyre");
        if (!(d.secondRatio < d.firstRatio))
            throw std::invalid_argument("2nd gear is not taller than 1st: no shift to run");
        if (!(p.massKg > 0) || !(p.efficiency > 0) || p.efficiency > 1 || p.dragAreaM2 < 0 || p.grip < 0 ||
            p.rollingResistance < 0 || p.engineInertiaKgM2 < 0 || p.shiftTimeS < 0 || p.airDensityKgM3 < 0 ||
            p.clutchLockRpm < 0)
            throw std::invalid_argument("the car's physics are outside their ranges");
        // The torque at lock-up is read from the table, so this rpm has to lie within it. It must
        // also stay below the highest rpm, or the locked regime would have no speeds left.
        if (p.clutchLockRpm < c.rpm.front())
            throw std::invalid_argument("the clutch locks at " + number(p.clutchLockRpm) +
                                        " rpm, below the engine table's first " + number(c.rpm.front()) + " rpm");
        if (p.clutchLockRpm >= c.highestRpm)
            throw std::invalid_argument("the clutch locks at " + number(p.clutchLockRpm) +
                                        " rpm, not below the engine's highest " + number(c.highestRpm) + " rpm");
        mass_ = p.massKg;
        weight_ = p.massKg * kStandardGravity;
        // Half the density is folded in here, leaving a factor on v². With 1.2 kg/m³ and 0.012 m²
        // it is 0.0072, which makes 2.88 N at 20 m/s.
        drag_ = p.airDensityKgM3 * p.dragAreaM2 / 2;
        lift_ = p.airDensityKgM3 * p.downforceAreaM2 / 2;
        rolling_ = p.rollingResistance;
        grip_ = p.grip;
        lockRpm_ = p.clutchLockRpm;
        shiftTime_ = p.shiftTimeS;
        maxRpm_ = c.highestRpm;
        rpm_ = c.rpm;
        // Each segment's torque as a + b n + c / n.
        for (std::size_t j = 0; j + 1 < c.rpm.size(); ++j) {
            const ext slope = (c.values[j + 1] - c.values[j]) / (c.rpm[j + 1] - c.rpm[j]);
            // A torque table is linear in n, so c is 0: from 0.2 at 10000 rpm to 0.3 at 20000 the
            // slope is 0.00001 and a is 0.1. A power table is linear in power; dividing by the
            // angular speed n π / 30 turns its slope into the constant a and its intercept into c
            // / n, with b at 0.
            if (c.quantity == CurveQuantity::torque)
                segment_.push_back({c.values[j] - slope * c.rpm[j], slope, 0});
            else
                segment_.push_back({slope * 30 / calc::kExtPi, 0, (c.values[j] - slope * c.rpm[j]) * 30 / calc::kExtPi});
        }
        // The segments in use end at the highest rpm.
        segments_ = 0;
        // For rpm 10000, 20000, 30000, 40000 and a highest rpm of 25000 this counts two: the
        // second segment contains the limit and the third begins above it.
        while (segments_ + 1 < rpm_.size() && rpm_[segments_] < maxRpm_)
            ++segments_;
        // Needs segment_ and segments_ complete, since torqueAt walks them.
        lockTorque_ = torqueAt(lockRpm_);
        const ext ratios[2] = {d.firstRatio, d.secondRatio};
        for (int k = 0; k < 2; ++k) {
            const ext perR = ratios[k] / d.tyreRadiusM;
            // With ratio 5, radius 0.03 m, efficiency 0.9 and inertia 0.000004 kg·m², a gear turns
            // the engine about 1592 rpm per m/s, pushes 150 N per Nm and adds 0.1 kg of apparent
            // mass.
            gears_[k] = {ratios[k] * 60 / (kTwoPi * d.tyreRadiusM), p.efficiency * perR,
                         p.engineInertiaKgM2 * perR * perR * p.efficiency};
        }
        shiftV_ = shiftSpeedMs(setup);
        if (!(shiftV_ > 0))
            throw std::invalid_argument("the shift's layshaft speed must be positive");

        if (request.entrySpeedMs < 0 || !calc::isFinite(request.entrySpeedMs))
            throw std::invalid_argument("the entry speed must not be negative");
        if (request.distancesM.empty() || request.distancesM.size() > kMostDistances)
            throw std::invalid_argument("a run needs 1 to " + std::to_string(kMostDistances) + " distances");
        // Strict order lets the run watch just the next distance. Zero is refused here, while a
        // requested time may be zero and is then answered from the starting state.
        for (std::size_t i = 0; i < request.distancesM.size(); ++i)
            if (!(request.distancesM[i] > 0) || !calc::isFinite(request.distancesM[i]) ||
                (i > 0 && !(request.distancesM[i] > request.distancesM[i - 1])))
                throw std::invalid_argument("the distances must be positive and ascending");
        for (std::size_t i = 0; i < request.timesS.size(); ++i)
            if (!(request.timesS[i] >= 0) || !calc::isFinite(request.timesS[i]) ||
                (i > 0 && !(request.timesS[i] > request.timesS[i - 1])))
                throw std::invalid_argument("the times must not be negative and be ascending");
        if (!(request.longestS > 0) || request.traceIntervalS < 0)
            throw std::invalid_argument("the run's longest time must be positive");
    }

    void run()
    {
        Point p{0, 0, request_.entrySpeedMs};
        result_.arrivals.resize(request_.distancesM.size());
        for (std::size_t i = 0; i < request_.distancesM.size(); ++i)
            result_.arrivals[i].distanceM = request_.distancesM[i];
        result_.positions.resize(request_.timesS.size());
        for (std::size_t i = 0; i < request_.timesS.size(); ++i)
            result_.positions[i].timeS = request_.timesS[i];

        // A car entering at or above the shift speed starts in 2nd gear with no blend. This has to
        // be set before classify, which takes the stage from phase_ when there is no old phase.
        phase_.stage = p.v >= shiftV_ ? Stage::second : Stage::first;
        // At a boundary the choice of side needs the direction of travel, which is not known yet.
        // Speeding up is assumed first; if the resulting phase slows the car, the choice is made
        // again for slowing.
        classify(p, 1, nullptr);
        if (accel(p.t, p.x, p.v) < 0)
            classify(p, -1, nullptr);
        openStretch(p);
        recordTimes(p);
        if (request_.trace)
            pushTrace(state(p));
        // A standing car whose drive does not beat the resistance would stay put, so the run ends
        // here with its distances unreached.
        if (p.v <= 0 && accel(p.t, p.x, p.v) <= 0) {
            finish(p, Ending::stopped);
            return;
        }
        integrate(*this, p);
    }

    // The system the integrator drives.
    ext accel(ext t, ext, ext v) const
    {
        // At the rev limit the speed is held, whatever the formulas on either side would give.
        if (phase_.hold)
            return 0;
        return accelIn(phase_, t, v);
    }
    std::size_t eventCount() const { return phase_.eventCount; }
    ext event(std::size_t i, ext t, ext x, ext v) const { return eventValue(phase_, phase_.events[i], t, x, v); }
    // Gives an event as c0 + ct t + cx x + cv v where it has that form: reaching 20 m/s is 20 - v,
    // so c0 = 20 and cv = -1. The signs must agree with eventValue. The grip and hold events
    // depend on the force and return false; curved() names exactly those.
    bool linear(std::size_t i, ext& c0, ext& ct, ext& cx, ext& cv) const
    {
        const EventFn& e = phase_.events[i];
        c0 = e.value;
        ct = cx = cv = 0;
        switch (e.kind) {
        case Ev::speedAbove:
            cv = -1;
            return true;
        case Ev::speedBelow:
            c0 = -e.value;
            cv = 1;
            return true;
        case Ev::timeAt:
            ct = -1;
            return true;
        case Ev::distanceAt:
            cx = -1;
            return true;
        default:
            return false;
        }
    }
    bool curved(std::size_t i) const
    {
        const Ev k = phase_.events[i].kind;
        return k == Ev::gripEnter || k == Ev::gripLeave || k == Ev::holdBelow || k == Ev::holdAbove;
    }

    void atStep(const Step& s, ext upTo)
    {
        if (!request_.trace)
            return;
        // upTo is the part of the step that counts, less than 1 when the step was cut short. A
        // whole step uses its stored end instead of evaluating it again.
        const Point end = upTo == 1 ? s.end : s.at(upTo);
        if (request_.traceIntervalS > 0) {
            while (nextSample_ < end.t) {
                // Turns the sample's time into a fraction of this step. A sample exactly at the
                // step's start is passed over, as the previous push has already covered that time.
                if (nextSample_ > s.start.t)
                    pushTrace(state(s.at((nextSample_ - s.start.t) / s.h)));
                ++samples_;
                // Multiplied out from the count instead of added up, so rounding does not pile up
                // over a long trace.
                nextSample_ = ext(samples_) * request_.traceIntervalS;
            }
        }
        pushTrace(state(end));
    }

    // Returns true to go on in the new phase and false once the run has ended. The order matters:
    // arrivals and times are recorded while phase_ still describes the motion up to p, and their
    // indices must have moved on before the next event list is built.
    bool atEvent(const Point& p)
    {
        // Taken before the phase changes: it tells which way the speed was heading and corrects
        // the arrival's speed.
        const ext aBefore = accel(p.t, p.x, p.v);
        // Which events have come.
        Hints hints;
        std::size_t fired = 0, last = 0;
        for (std::size_t i = 0; i < phase_.eventCount; ++i) {
            const EventFn& e = phase_.events[i];
            // Events are positive inside the phase, so a value at or below a tiny tolerance has
            // come. Several can come at one point, hence the loop over the whole list.
            if (event(i, p.t, p.x, p.v) > kSnap * scaleOf(e))
                continue;
            ++fired;
            last = i;
            hints.gripEnter = hints.gripEnter || e.kind == Ev::gripEnter;
            hints.gripLeave = hints.gripLeave || e.kind == Ev::gripLeave;
            hints.holdBelow = hints.holdBelow || e.kind == Ev::holdBelow;
            hints.holdAbove = hints.holdAbove || e.kind == Ev::holdAbove;
        }
        if (recordArrivals(p, aBefore))
            return false;
        // A breakpoint alone: the next segment, the rest as it was.
        if (fired == 1 && phase_.events[last].breakpointOf >= 0) {
            const int k = phase_.events[last].breakpointOf;
            // Torque is continuous across a breakpoint and the inertia stays the same, so the grip
            // and rev limits need no new decision. If another event came with it, fired is above 1
            // and classify does the full work.
            const int step = phase_.events[last].kind == Ev::speedAbove ? 1 : -1;
            phase_.gear[k] = gearState(k, Regime::locked, phase_.gear[k].segment + step);
            // buildEvents appends, so the old list has to be emptied first.
            phase_.eventCount = 0;
            buildEvents(phase_);
            if (request_.record || request_.trace) {
                const CarState after = state(p);
                if (request_.record)
                    result_.events.push_back({EventKind::breakpoint, after});
                if (request_.trace)
                    pushTrace(after);
            }
            return true;
        }
        recordTimes(p);
        if (p.t >= request_.longestS * (1 - kSnap)) {
            finish(p, Ending::timeLimit);
            return false;
        }
        const Phase old = phase_;
        // A zero acceleration gives heading 0, which gearAt treats like speeding up.
        const int heading = aBefore > 0 ? 1 : aBefore < 0 ? -1 : 0;
        classify(p, heading, &old, hints);
        const bool stopped = p.v <= kSnap && accel(p.t, p.x, p.v) <= 0;
        if (request_.record || request_.trace) {
            const CarState after = state(p);
            noteChanges(old, after);
            if (stopped)
                result_.events.push_back({EventKind::stopped, after});
            // Limits are stored as stretches of time and distance; a changed limit closes the
            // current stretch and opens the next at the same point.
            if (after.limit != stretchLimit_) {
                closeStretch(p);
                openStretch(p);
            }
            if (request_.trace)
                pushTrace(after);
        }
        if (stopped) {
            finish(p, Ending::stopped);
            return false;
        }
        return true;
    }

private:
    const RunRequest& request_;
    RunResult& result_;
    ext mass_ = 0, weight_ = 0, drag_ = 0, lift_ = 0, rolling_ = 0, grip_ = 0;
    ext lockRpm_ = 0, shiftTime_ = 0, maxRpm_ = 0, lockTorque_ = 0, shiftV_ = 0;
    // Torque over one table segment as a + b n + c / n, with n in rpm; b and c are not both in
    // use, since one serves torque tables and the other power tables.
    struct Segment {
        ext a, b, c;
    };
    std::vector<ext> rpm_;
    std::vector<Segment> segment_;
    std::size_t segments_ = 0;
    GearModel gears_[2]{};
    Phase phase_;
    // Meaningful from the moment classify starts a blend; share() and the blend's end are reckoned
    // from it.
    ext shiftStart_ = 0;
    std::size_t nextDistance_ = 0, nextTime_ = 0;
    Limit stretchLimit_ = Limit::engine;
    ext stretchT_ = 0, stretchX_ = 0;
    std::uint64_t samples_ = 1;
    // Reads request_, which is declared first and so is already bound when this is initialised.
    ext nextSample_ = request_.traceIntervalS;

    ext torqueAt(ext n) const
    {
        std::size_t j = 0;
        while (j + 1 < segments_ && rpm_[j + 1] <= n)
            ++j;
        const Segment& g = segment_[j];
        return g.a + g.b * n + g.c / n;
    }

    // The part of the drive that 2nd gear carries: 20 ms into a 50 ms shift it is 0.4. The clamp
    // covers times a hair outside the blend. The division is sound because classify enters the
    // blend only for a shift time above zero.
    ext share(const Phase& ph, ext t) const
    {
        if (ph.stage == Stage::first)
            return 0;
        if (ph.stage == Stage::second)
            return 1;
        const ext s = (t - shiftStart_) / shiftTime_;
        return std::clamp(s, ext(0), ext(1));
    }

    ext normal(ext v) const { return weight_ + lift_ * v * v; }
    // With a negative downforce area the load can fall below zero at speed; the clamp keeps
    // rolling resistance from turning into a push.
    ext resistance(ext v) const { return rolling_ * std::max(normal(v), ext(0)) + drag_ * v * v; }

    // Wheel force and inertia mass of the gears in use, blended.
    void drive(const Phase& ph, ext t, ext v, ext& wheel, ext& inertia) const
    {
        const ext s = share(ph, t);
        const GearState& a = ph.gear[0];
        const GearState& b = ph.gear[1];
        wheel = 0;
        inertia = 0;
        // The check on fInv keeps a standing car, which is in slip, from dividing by a speed of
        // zero.
        const auto force = [v](const GearState& g) { return g.fInv == 0 ? g.f0 + g.f1 * v : g.f0 + g.fInv / v; };
        if (s < 1) {
            wheel += (1 - s) * force(a);
            inertia += (1 - s) * a.inertiaMass;
        }
        if (s > 0) {
            wheel += s * force(b);
            inertia += s * b.inertiaMass;
        }
    }

    // The tyres' force if they held: what the wheels push minus what speeding
    // up the engine takes.
    ext tyreForce(const Phase& ph, ext t, ext v) const
    {
        ext wheel, inertia;
        drive(ph, t, v, wheel, inertia);
        // The wheel force less what accelerating the engine's inertia uses up, with the
        // acceleration substituted. For mass 2, inertia 0.5, wheel force 10 and resistance 2 this
        // gives 21 / 2.5 = 8.4, the same as 2 × 3.2 + 2 from the acceleration 3.2.
        return (mass_ * wheel + inertia * resistance(v)) / (mass_ + inertia);
    }

    ext accelIn(const Phase& ph, ext t, ext v) const
    {
        // At the grip limit the tyres set the force, so neither the engine's push nor its inertia
        // enters and the car's mass alone is divided by.
        if (ph.capped)
            return (grip_ * std::max(normal(v), ext(0)) - resistance(v)) / mass_;
        ext wheel, inertia;
        drive(ph, t, v, wheel, inertia);
        return (wheel - resistance(v)) / (mass_ + inertia);
    }

    // The acceleration with the grip limit applied by value: for deciding.
    ext accelCapped(Phase ph, ext t, ext v) const
    {
        // ph is a copy, so the trial leaves the caller's phase alone. Clearing hold makes clear
        // that the question is how the car would move if it were not held.
        ph.capped = grip_ > 0 && tyreForce(ph, t, v) > grip_ * std::max(normal(v), ext(0));
        ph.hold = false;
        return accelIn(ph, t, v);
    }

    // Makes the tolerance relative for large values and absolute below 1: a distance of 40 m
    // counts as reached within 4e-8 m.
    ext scaleOf(const EventFn& e) const
    {
        switch (e.kind) {
        case Ev::speedAbove:
        case Ev::speedBelow:
            return std::max(ext(1), e.value);
        case Ev::timeAt:
        case Ev::distanceAt:
            return std::max(ext(1), e.value);
        case Ev::gripEnter:
        case Ev::gripLeave:
            return std::max(ext(1), weight_);
        case Ev::holdBelow:
        case Ev::holdAbove:
            return 1;
        }
        return 1;
    }

    ext eventValue(const Phase& ph, const EventFn& e, ext t, ext x, ext v) const
    {
        switch (e.kind) {
        case Ev::speedAbove:
            return e.value - v;
        case Ev::speedBelow:
            return v - e.value;
        case Ev::timeAt:
            return e.value - t;
        case Ev::distanceAt:
            return e.value - x;
        case Ev::gripEnter:
            return grip_ * normal(v) - tyreForce(ph, t, v);
        case Ev::gripLeave:
            return tyreForce(ph, t, v) - grip_ * normal(v);
        // Positive while the engine, still pulling at the top of its last segment, would speed the
        // car up. When this falls to zero the car can no longer keep the limit and drops below it.
        case Ev::holdBelow: {
            Phase below = ph;
            below.gear[ph.holdGear] = gearState(ph.holdGear, Regime::locked, static_cast<int>(segments_) - 1);
            return accelCapped(below, t, v);
        }
        // Positive while the car would slow without this gear's torque. When it reaches zero the
        // other gear pushes the car past this gear's highest rpm.
        case Ev::holdAbove: {
            Phase above = ph;
            above.gear[ph.holdGear] = gearState(ph.holdGear, Regime::above, static_cast<int>(segments_) - 1);
            return -accelCapped(above, t, v);
        }
        }
        return 1;
    }

    GearState gearState(int k, Regime r, int segment) const
    {
        const GearModel& g = gears_[k];
        GearState s;
        s.regime = r;
        s.segment = segment;
        const ext vmax = maxRpm_ / g.rpmPerMs;
        switch (r) {
        case Regime::slip:
            // The engine keeps one speed while the clutch slips, so its inertia takes no force and
            // inertiaMass stays 0. The lowV of -1 tells buildEvents that there is no lower
            // boundary.
            s.f0 = g.forcePerNm * lockTorque_;
            s.lowV = -1;
            s.highV = lockRpm_ / g.rpmPerMs;
            break;
        case Regime::locked: {
            const std::size_t j = static_cast<std::size_t>(segment);
            const Segment& t = segment_[j];
            // Replaces n by rpmPerMs × v in a + b n + c / n: the b term is multiplied by the
            // gearing and the c term divided by it.
            s.f0 = g.forcePerNm * t.a;
            s.f1 = g.forcePerNm * t.b * g.rpmPerMs;
            s.fInv = g.forcePerNm * t.c / g.rpmPerMs;
            s.inertiaMass = g.inertiaMass;
            // The segment holding the lock-up speed may begin below it, so its range is cut there;
            // the last segment in use is cut at the highest rpm in the same way.
            s.lowV = std::max(rpm_[j], lockRpm_) / g.rpmPerMs;
            s.highV = j + 1 == segments_ ? vmax : std::min(rpm_[j + 1], maxRpm_) / g.rpmPerMs;
            break;
        }
        case Regime::above:
            s.lowV = vmax;
            s.highV = std::numeric_limits<ext>::infinity();
            break;
        }
        return s;
    }

    // The regime of gear k at speed v; at a boundary, the side the car is
    // heading to.
    GearState gearAt(int k, ext v, int heading, int hint) const
    {
        const ext n = v * gears_[k].rpmPerMs;
        // Within the tolerance, 0.000014 rpm at a boundary of 14000, the rpm cannot say which side
        // the car is on, so the heading does. Without it a car just stopped at a boundary could be
        // put back into the regime it is leaving.
        const auto past = [&](ext boundary) {
            const ext tol = kSnap * boundary;
            if (n > boundary + tol)
                return true;
            if (n < boundary - tol)
                return false;
            return heading >= 0;
        };
        if (!past(lockRpm_))
            return gearState(k, Regime::slip, 0);
        if (past(maxRpm_))
            return gearState(k, Regime::above, static_cast<int>(segments_) - 1);
        // From the segment it was in: a located event moves it by one.
        std::size_t j = std::min(static_cast<std::size_t>(std::max(hint, 0)), segments_ - 1);
        // A speed slightly past or short of a breakpoint is settled by past(), so both directions
        // use the same tie rule.
        while (j > 0 && !past(rpm_[j]))
            --j;
        while (j + 1 < segments_ && past(rpm_[j + 1]))
            ++j;
        // The lock rpm may lie inside a later segment.
        while (j + 1 < segments_ && rpm_[j + 1] <= lockRpm_)
            ++j;
        return gearState(k, Regime::locked, static_cast<int>(j));
    }

    bool atLimit(int k, ext v) const
    {
        const ext n = v * gears_[k].rpmPerMs;
        return calc::absolute(n - maxRpm_) <= kSnap * maxRpm_;
    }

    // In the blend this is true for both gears, as each carries part of the drive.
    bool inUse(const Phase& ph, int k) const
    {
        return k == 0 ? ph.stage != Stage::second : ph.stage != Stage::first;
    }

    // Chooses the complete phase at p: first the stage, then both gears' regimes, then the rev
    // limit, then grip, and last the events. Later choices rest on earlier ones, so the order is
    // fixed. old is the phase just left, or null at the start; heading and hints settle cases
    // where p lies on a boundary.
    void classify(const Point& p, int heading, const Phase* old, Hints hints = {})
    {
        Phase ph;
        ph.stage = old ? old->stage : phase_.stage;
        // The tolerance accepts an event located a hair short of the shift speed. shiftStart_ is
        // set right here because share() needs it for the trial accelerations below.
        if (ph.stage == Stage::first && p.v >= shiftV_ * (1 - kSnap)) {
            shiftStart_ = p.t;
            ph.stage = shiftTime_ > 0 ? Stage::blend : Stage::second;
        } else if (ph.stage == Stage::blend && p.t >= (shiftStart_ + shiftTime_) - kSnap * std::max(ext(1), p.t)) {
            ph.stage = Stage::second;
        }
        for (int k = 0; k < 2; ++k)
            ph.gear[k] = gearAt(k, p.v, heading, old ? old->gear[k].segment : 0);

        // The rev limit: where the torque ends, the engine holds the speed
        // while below it the car would speed up and above it would not.
        for (int k = 0; k < 2; ++k) {
            if (!inUse(ph, k) || !atLimit(k, p.v))
                continue;
            Phase below = ph, above = ph;
            below.gear[k] = gearState(k, Regime::locked, static_cast<int>(segments_) - 1);
            above.gear[k] = gearState(k, Regime::above, static_cast<int>(segments_) - 1);
            const ext aBelow = accelCapped(below, p.t, p.v), aAbove = accelCapped(above, p.t, p.v);
            // With +2 m/s² below the limit and -1 above, either side would drive the car back to
            // it, so the speed is held. A hold event that has just come rules this out, since at
            // its zero the trial values may still point to holding.
            if (aBelow > 0 && aAbove <= 0 && !hints.holdBelow && !hints.holdAbove) {
                ph = below;
                ph.hold = true;
                ph.holdGear = k;
            } else {
                ph = hints.holdAbove ? above : (hints.holdBelow || aBelow <= 0) ? below : above;
            }
            break;
        }

        if (!ph.hold && grip_ > 0) {
            const ext force = tyreForce(ph, p.t, p.v), cap = grip_ * std::max(normal(p.v), ext(0));
            // Within the tolerance force and grip are equal for practical purposes; the event that
            // brought the car here decides, and failing that the earlier state stays, so the phase
            // does not flip back and forth.
            const ext tol = kSnap * std::max(ext(1), cap);
            if (force > cap + tol)
                ph.capped = true;
            else if (force < cap - tol)
                ph.capped = false;
            else
                ph.capped = hints.gripEnter ? true : hints.gripLeave ? false : (old ? old->capped : false);
        }
        buildEvents(ph);
        // Stored last, so a half-built phase is not seen by accel or state.
        phase_ = ph;
    }

    void buildEvents(Phase& ph) const
    {
        // A held speed is constant, so outside a blend nothing but a distance or a time can end
        // the phase. In a blend the shares move with time, and the hold can give way to either
        // side.
        if (ph.hold) {
            if (ph.stage == Stage::blend) {
                ph.add(Ev::timeAt, shiftStart_ + shiftTime_);
                ph.add(Ev::holdBelow);
                ph.add(Ev::holdAbove);
            }
        } else {
            for (int k = 0; k < 2; ++k) {
                if (!inUse(ph, k))
                    continue;
                const GearState& g = ph.gear[k];
                const bool locked = g.regime == Regime::locked;
                const std::size_t j = static_cast<std::size_t>(g.segment);
                // Tagged as a breakpoint only where the boundary is a table point between two
                // segments. Lock-up and highest rpm get -1, because passing them changes the
                // regime and needs classify.
                if (g.lowV >= 0)
                    ph.add(Ev::speedBelow, g.lowV, locked && j > 0 && rpm_[j] > lockRpm_ ? k : -1);
                if (calc::isFinite(g.highV))
                    ph.add(Ev::speedAbove, g.highV, locked && j + 1 < segments_ ? k : -1);
            }
            // Ends the phase at standstill; a slipping gear has no lower boundary of its own.
            ph.add(Ev::speedBelow, 0);
            if (ph.stage == Stage::first)
                ph.add(Ev::speedAbove, shiftV_);
            if (ph.stage == Stage::blend)
                ph.add(Ev::timeAt, shiftStart_ + shiftTime_);
            if (grip_ > 0)
                ph.add(ph.capped ? Ev::gripLeave : Ev::gripEnter);
        }
        // One distance is enough because they ascend; the next enters the list once this one is
        // recorded.
        if (nextDistance_ < request_.distancesM.size())
            ph.add(Ev::distanceAt, request_.distancesM[nextDistance_]);
        if (nextTime_ < request_.timesS.size())
            ph.add(Ev::timeAt, request_.timesS[nextTime_]);
        // Added to every phase, so the run has an end even when no other event comes.
        ph.add(Ev::timeAt, request_.longestS);
    }

    CarState stateIn(const Phase& ph, const Point& p) const
    {
        CarState s;
        s.t = p.t;
        s.x = p.x;
        s.v = p.v;
        s.secondShare = share(ph, p.t);
        // Counts as 2nd gear from the start of the shift, while secondShare tells how much it
        // carries.
        s.gear = ph.stage == Stage::first ? 1 : 2;
        ext rpm = 0;
        for (int k = 0; k < 2; ++k) {
            const ext w = k == 0 ? 1 - s.secondShare : s.secondShare;
            if (w <= 0)
                continue;
            // In a blend the rpm is the weighted mean: 30000 in 1st and 20000 in 2nd at a share of
            // 0.4 give 26000. A slipping clutch contributes the lock-up rpm instead of the road
            // speed's.
            const ext n = ph.gear[k].regime == Regime::slip ? lockRpm_ : p.v * gears_[k].rpmPerMs;
            rpm += w * n;
        }
        s.rpm = rpm;
        s.accel = ph.hold ? 0 : accelIn(ph, p.t, p.v);
        // At a held speed the tyres just balance the resistance.
        if (ph.hold)
            s.forceN = resistance(p.v);
        else if (ph.capped)
            s.forceN = grip_ * std::max(normal(p.v), ext(0));
        else
            s.forceN = tyreForce(ph, p.t, p.v);
        bool above = ph.hold;
        for (int k = 0; k < 2; ++k)
            above = above || (inUse(ph, k) && ph.gear[k].regime == Regime::above);
        // Grip comes first: a capped phase reports grip even if one of its gears is past the
        // highest rpm.
        s.limit = ph.capped ? Limit::grip : above ? Limit::revLimit : Limit::engine;
        return s;
    }
    CarState state(const Point& p) const { return stateIn(phase_, p); }

    // Compares the phase just left with phase_, so it must run after classify. An event's state is
    // the one after the change.
    void noteChanges(const Phase& old, const CarState& after)
    {
        const auto note = [&](EventKind k) { result_.events.push_back({k, after}); };
        if (old.stage == Stage::first && phase_.stage != Stage::first) {
            note(EventKind::shiftStarted);
            // An instant shift goes from 1st to 2nd in one step and notes its start and end at the
            // same point.
            if (phase_.stage == Stage::second)
                note(EventKind::shiftEnded);
        } else if (old.stage == Stage::blend && phase_.stage == Stage::second) {
            note(EventKind::shiftEnded);
        }
        for (int k = 0; k < 2; ++k) {
            if (!inUse(phase_, k))
                continue;
            const GearState& was = old.gear[k];
            const GearState& is = phase_.gear[k];
            // A gear that has just come in is compared with its state on the
            // same speed before: only the gear already driving changes.
            if (!inUse(old, k))
                continue;
            if (was.regime == Regime::slip && is.regime != Regime::slip)
                note(EventKind::clutchLocked);
            else if (was.regime != Regime::slip && is.regime == Regime::slip)
                note(EventKind::clutchSlipping);
            else if (was.regime == Regime::locked && is.regime == Regime::locked && was.segment != is.segment)
                note(EventKind::breakpoint);
        }
        const bool wasLimited = old.hold || (inUse(old, 0) && old.gear[0].regime == Regime::above) ||
                                (inUse(old, 1) && old.gear[1].regime == Regime::above);
        const bool isLimited = after.limit == Limit::revLimit;
        if (!wasLimited && isLimited)
            note(EventKind::revLimitReached);
        else if (wasLimited && !isLimited)
            note(EventKind::revLimitLeft);
        if (!old.capped && phase_.capped)
            note(EventKind::gripReached);
        else if (old.capped && !phase_.capped)
            note(EventKind::gripLeft);
    }

    // Records each distance reached at p; true once the last is.
    bool recordArrivals(const Point& p, ext a)
    {
        while (nextDistance_ < request_.distancesM.size()) {
            const ext d = request_.distancesM[nextDistance_];
            // The tolerance is the one atEvent uses for distances, so a distance event that has
            // fired is also recorded here.
            if (p.x < d - kSnap * std::max(ext(1), d))
                break;
            const CarState here = state(p);
            Arrival& arrival = result_.arrivals[nextDistance_];
            // The event stopped within a hair of the distance: the last of it
            // to first order, which is far below the integration's error.
            const ext dt = p.v > 0 ? (p.x - d) / p.v : ext(0);
            arrival.reached = true;
            arrival.at = here;
            arrival.at.t = p.t - dt;
            arrival.at.x = d;
            arrival.at.v = p.v - a * dt;
            ++nextDistance_;
        }
        if (nextDistance_ == request_.distancesM.size()) {
            finish(p, Ending::distance);
            return true;
        }
        return false;
    }

    // Also called at the start, which answers a requested time of 0. A position is moved from p to
    // the exact time by first-order steps, using the speed for x and the acceleration for v.
    void recordTimes(const Point& p)
    {
        while (nextTime_ < request_.timesS.size() &&
               request_.timesS[nextTime_] <= p.t + kSnap * std::max(ext(1), p.t)) {
            Position& pos = result_.positions[nextTime_];
            pos.reached = true;
            pos.at = state(p);
            const ext dt = request_.timesS[nextTime_] - p.t;
            pos.at.t = request_.timesS[nextTime_];
            pos.at.x = p.x + p.v * dt;
            pos.at.v = p.v + pos.at.accel * dt;
            ++nextTime_;
        }
    }

    void openStretch(const Point& p)
    {
        if (!request_.record)
            return;
        stretchLimit_ = state(p).limit;
        stretchT_ = p.t;
        stretchX_ = p.x;
    }
    void closeStretch(const Point& p)
    {
        if (!request_.record)
            return;
        // Stretches of no duration are dropped, except when the list is still empty, so a recorded
        // run that ends where it began still has one.
        if (p.t > stretchT_ || result_.limits.empty())
            result_.limits.push_back({stretchLimit_, stretchT_, p.t, stretchX_, p.x});
    }

    void pushTrace(const CarState& s)
    {
        // A second state at the same time replaces the first if limit and gear agree. If either
        // differs both are kept, which preserves the jump in the trace.
        if (!result_.trace.empty() && result_.trace.back().t == s.t && result_.trace.back().limit == s.limit &&
            result_.trace.back().gear == s.gear)
            result_.trace.back() = s;
        else
            result_.trace.push_back(s);
    }

    // Reads the state from the phase in force, so a run ending at its last distance reports the
    // motion that led there.
    void finish(const Point& p, Ending e)
    {
        result_.ending = e;
        result_.last = state(p);
        closeStretch(p);
        if (request_.trace)
            pushTrace(result_.last);
    }
};

} // namespace

// The size test comes first because the loop indexes both lists together. Strictly ascending rpm
// keeps the slopes from dividing by zero, and a power table may not start at 0 rpm because torque
// is power divided by speed.
void checkTorqueCurve(const TorqueCurve& c)
{
    if (c.rpm.size() != c.values.size())
        throw std::invalid_argument("the torque table needs one torque for each rpm");
    if (c.rpm.size() < 2)
        throw std::invalid_argument("the torque table needs at least two points");
    for (std::size_t i = 0; i < c.rpm.size(); ++i) {
        if (!calc::isFinite(c.rpm[i]) || c.rpm[i] < 0 || !calc::isFinite(c.values[i]) || c.values[i] < 0)
            throw std::invalid_argument("the torque table's values must be finite and not negative");
        if (i > 0 && !(c.rpm[i] > c.rpm[i - 1]))
            throw std::invalid_argument("the torque table's rpm must ascend");
    }
    if (c.quantity == CurveQuantity::power && !(c.rpm.front() > 0))
        throw std::invalid_argument("a power table must start above 0 rpm");
    if (!(c.highestRpm > c.rpm.front()) || c.highestRpm > c.rpm.back())
        throw std::invalid_argument("the highest rpm " + number(c.highestRpm) + " must lie above the table's first " +
                                    number(c.rpm.front()) + " rpm and at most at its last " + number(c.rpm.back()));
}

ext torqueAt(const TorqueCurve& c, ext n)
{
    std::size_t j = 0;
    // Stops at the last pair, so an rpm outside the table is extrapolated from the nearest
    // segment.
    while (j + 2 < c.rpm.size() && c.rpm[j + 1] <= n)
        ++j;
    const ext share = (n - c.rpm[j]) / (c.rpm[j + 1] - c.rpm[j]);
    const ext value = c.values[j] + (c.values[j + 1] - c.values[j]) * share;
    // A power table is interpolated in power and converted afterwards: 300 W at 30000 rpm is about
    // 0.0955 Nm.
    return c.quantity == CurveQuantity::torque ? value : value * 30 / (calc::kExtPi * n);
}

Drivetrain drivetrainOf(const calc::DriveInputs& in)
{
    Drivetrain d;
    d.firstRatio = calc::rearFinalRatio(in, calc::firstGear(in));
    d.secondRatio = calc::rearFinalRatio(in, calc::secondGear(in));
    // Halves the tyre size and turns millimetres into metres: 60 becomes 0.03.
    d.tyreRadiusM = in.reartiresize / 2000;
    d.layshaftPerAxle = ext(in.pulley_rear) / ext(in.mid_pulley_rear);
    return d;
}

// With a 20-tooth bell and a 50-tooth spur, 30000 engine rpm become 12000 at the layshaft;
// firstGearEngineRpm is the inverse.
ext layshaftRpm(calc::Gear first, ext engineRpm)
{
    return engineRpm * ext(first.clutchBell) / ext(first.spurGear);
}

ext firstGearEngineRpm(calc::Gear first, ext layshaft)
{
    return layshaft * ext(first.spurGear) / ext(first.clutchBell);
}

// Uses the formula of the Model's constructor, so the two must change together; a gear other than
// 1 is taken as 2nd.
ext rpmPerMs(const Drivetrain& d, int gear)
{
    return (gear == 1 ? d.firstRatio : d.secondRatio) * 60 / (kTwoPi * d.tyreRadiusM);
}

ext shiftSpeedMs(const RunSetup& s)
{
    // From layshaft to axle rpm, to turns per second, times the tyre's circumference: 12000 rpm at
    // 2 layshaft turns per axle turn is 100 turns per second, about 18.85 m/s with a 0.03 m
    // radius.
    return s.shiftLayshaftRpm / s.drive.layshaftPerAxle / 60 * (kTwoPi * s.drive.tyreRadiusM);
}

std::string_view limitName(Limit l)
{
    switch (l) {
    case Limit::engine:
        return "engine";
    case Limit::grip:
        return "grip";
    case Limit::revLimit:
        return "rev limit";
    }
    return "";
}

std::string_view eventName(EventKind k)
{
    switch (k) {
    case EventKind::clutchLocked:
        return "clutch locked";
    case EventKind::clutchSlipping:
        return "clutch slipping";
    case EventKind::shiftStarted:
        return "shift started";
    case EventKind::shiftEnded:
        return "shift ended";
    case EventKind::gripReached:
        return "grip limit reached";
    case EventKind::gripLeft:
        return "grip limit left";
    case EventKind::breakpoint:
        return "torque breakpoint";
    case EventKind::revLimitReached:
        return "rev limit reached";
    case EventKind::revLimitLeft:
        return "rev limit left";
    case EventKind::stopped:
        return "stopped";
    }
    return "";
}

// Events are appended as the run proceeds, so the first match is the earliest. The pointer refers
// into events and lasts only as long as that list is unchanged.
const RunEvent* RunResult::first(EventKind k) const
{
    for (const RunEvent& e : events)
        if (e.kind == k)
            return &e;
    return nullptr;
}

RunResult simulate(const RunSetup& setup, const RunRequest& request)
{
    RunResult result;
    // The model writes straight into result; a setup or request it refuses throws
    // std::invalid_argument from here, before the run starts.
    Model model(setup, request, result);
    model.run();
    return result;
}

std::optional<ext> timeToDistance(const RunSetup& setup, ext entrySpeedMs, ext distanceM)
{
    RunRequest request;
    request.entrySpeedMs = entrySpeedMs;
    request.distancesM = {distanceM};
    // Leaves out the events and limit stretches, which this caller does not read.
    request.record = false;
    const RunResult r = simulate(setup, request);
    // A car that stops or runs out of time first has no arrival, so there is no time to return.
    if (!r.arrivals[0].reached)
        return std::nullopt;
    return r.arrivals[0].at.t;
}

} // namespace run
