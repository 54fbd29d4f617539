/*
 * Fits one parameter of a car to a measurement. The grip has no closed formula here, so it is
 * searched for by running the model again and again with trial values, while the rolling
 * resistance is solved directly from the balance of forces at the top speed. Both refuse with
 * std::invalid_argument a measurement they can't meet, and both finish in fitOf, which derives the
 * change and the typed value. The caller's setup is left as it was.
 */
#include "calibrate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "calc/numfmt.h"
#include "sheets.h"

namespace run {

namespace {

std::string seconds(ext t)
{
    return calc::roundedText(calc::Rational::ofBinary(t), kTimeDecimals) + " s";
}

// fitted keeps its full precision, and only value is rounded. With three decimals, 0.9004 is
// scaled to 900.4 and stored as 900.
Fit fitOf(Parameter p, ext before, ext fitted)
{
    Fit f;
    f.parameter = p;
    f.before = before;
    f.fitted = fitted;
    f.change = fitted - before;
    // A previous value of 0 would divide by zero, so the relative change is set to 0; fitSentence
    // then leaves the percentage out.
    f.relativeChange = before != 0 ? f.change / before : ext(0);
    const calc::RequestOption& o = parameterInfo(p).option;
    ext scaled = fitted;
    for (int d = 0; d < o.decimals; ++d)
        scaled *= 10;
    const ext rounded = std::round(scaled);
    // Clamped before the cast, so that the number converted already lies within the option's
    // limits.
    f.value = static_cast<std::int32_t>(std::clamp(rounded, ext(o.minimum), ext(o.maximum)));
    return f;
}

// Ten to the power of the parameter's decimals, which turns typed units into real ones: with three
// decimals the scale is 1000, and a limit typed as 1500 means 1.5.
ext scaleOf(Parameter p)
{
    ext s = 1;
    for (int d = 0; d < parameterInfo(p).option.decimals; ++d)
        s *= 10;
    return s;
}

} // namespace

std::string fitSentence(const Fit& f)
{
    const ParameterInfo& info = parameterInfo(f.parameter);
    const int decimals = info.option.decimals;
    const auto text = [](ext v, int d) { return calc::roundedText(calc::Rational::ofBinary(v), d); };
    const auto signedText = [](ext v, int d) { return calc::signedRoundedText(calc::Rational::ofBinary(v), d); };
    std::string s = std::string(info.option.label) + " fitted to " + text(f.fitted, decimals) + ", from " +
                    text(f.before, decimals) + " (" + signedText(f.change, decimals);
    if (f.before != 0)
        s += ", " + signedText(f.relativeChange * 100, 2) + " %";
    s += ")";
    if (f.gripLimited)
        s += "; the tyres' grip holds the car at that speed";
    return s;
}

Fit fitGripToTime(const RunSetup& setup, ext entrySpeedMs, ext distanceM, ext measuredS)
{
    // Written as a negation so that NaN, which compares false with everything, is refused too.
    if (!(measuredS > 0))
        throw std::invalid_argument("the measured time must be positive");
    // The trials change the grip of this copy. setup keeps the original grip, which fitOf needs at
    // the end as the value before.
    RunSetup s = setup;
    const auto timeWith = [&](ext mu) {
        s.physics.grip = mu;
        // Too little grip to get there at all is slower than any time.
        return timeToDistance(s, entrySpeedMs, distanceM).value_or(std::numeric_limits<ext>::infinity());
    };
    const calc::RequestOption& o = parameterInfo(Parameter::grip).option;
    const ext scale = scaleOf(Parameter::grip);
    // The lower end is at least one typed unit, because a grip of 0 means unlimited grip to the
    // model and would turn the search upside down.
    ext lo = ext(std::max(o.minimum, 1)) / scale, hi = ext(o.maximum) / scale;
    const ext unlimited = timeWith(0);
    const ext fastest = timeWith(hi), slowest = timeWith(lo);
    // The small relative margin treats a time practically equal to the unlimited one as not
    // limited by grip: for 5 s it reaches to 5.000000005 s. Close to that time, the grip hardly
    // changes the result.
    if (measuredS <= unlimited + ext(1e-9L) * unlimited)
        throw std::invalid_argument("the measured " + seconds(measuredS) + " is no slower than the car is with "
                                    "unlimited grip (" + seconds(unlimited) +
                                    "): the grip does not limit this run, so it cannot be fitted to it");
    if (measuredS < fastest)
        throw std::invalid_argument(
            "the measured " + seconds(measuredS) + " is quicker than " +
            (fastest == unlimited ? "the car is with any grip (" + seconds(unlimited) + ")"
                                  : "μ " + calc::generalText(hi, ".") + " gives (" + seconds(fastest) + ")"));
    // After this check the measured time lies between those of the two ends, which the bisection
    // relies on. If the car never arrives with the lowest grip, slowest is infinite and the check
    // lets the time through.
    if (measuredS > slowest)
        throw std::invalid_argument("the measured " + seconds(measuredS) + " is slower than μ " +
                                    calc::generalText(lo, ".") + " gives (" + seconds(slowest) + ")");
    if (!calc::isFinite(unlimited))
        throw std::invalid_argument("the car does not get to " + distanceText(distanceM) + " with any grip");
    // The time falls as μ rises; bisection to the last bits that matter.
    for (int i = 0; i < 200 && hi - lo > ext(1e-12L) * hi; ++i) {
        // A trial slower than the measurement needs more grip, so lo moves up; otherwise hi moves
        // down. Between 0.5 and 1.5 the first trial is 1.0, and a time that is too slow leaves 1.0
        // to 1.5. A run that never arrives counts as infinitely slow and also raises lo.
        const ext mid = (lo + hi) / 2;
        (timeWith(mid) > measuredS ? lo : hi) = mid;
    }
    return fitOf(Parameter::grip, setup.physics.grip, (lo + hi) / 2);
}

Fit fitRollingToTopSpeed(const RunSetup& setup, ext topSpeedMs)
{
    if (!(topSpeedMs > 0))
        throw std::invalid_argument("the top speed must be positive");
    const CarPhysics& p = setup.physics;
    // A top speed exactly at the shift speed counts as 2nd gear.
    const int gear = topSpeedMs >= shiftSpeedMs(setup) ? 2 : 1;
    const ext perMs = rpmPerMs(setup.drive, gear);
    const ext n = topSpeedMs * perMs;
    // Done before the curve's highest rpm and its torque are used below.
    checkTorqueCurve(setup.engine);
    const std::string kmh = calc::roundedText(calc::Rational::ofBinary(kmhOfMs(topSpeedMs)), 2) + " km/h";
    if (n >= setup.engine.highestRpm)
        throw std::invalid_argument("at " + kmh + " the engine would turn " + calc::roundedText(calc::Rational::ofBinary(n), 0) +
                                    " rpm in gear " + std::to_string(gear) + ", not below its highest " +
                                    calc::generalText(setup.engine.highestRpm, ".") +
                                    " rpm: the rev limit, not the rolling resistance, sets that top speed");
    // Below the clutch's lock rpm the engine is taken to turn at that rpm: with a lock at 9000 and
    // 7000 from the road speed, the torque is read at 9000.
    const ext engineRpm = std::max(n, p.clutchLockRpm);
    const ext ratio = gear == 1 ? setup.drive.firstRatio : setup.drive.secondRatio;
    const ext wheel = p.efficiency * torqueAt(setup.engine, engineRpm) * ratio / setup.drive.tyreRadiusM;
    const ext v2 = topSpeedMs * topSpeedMs;
    const ext drag = p.airDensityKgM3 * p.dragAreaM2 / 2 * v2;
    const ext normal = p.massKg * kStandardGravity + p.airDensityKgM3 * p.downforceAreaM2 / 2 * v2;
    // normal is the divisor below. A negative downforce area is lift and grows with the square of
    // the speed, so it can use up the weight.
    if (!(normal > 0))
        throw std::invalid_argument("at " + kmh + " the lift takes all the weight off the tyres");
    // At the top speed nothing speeds up: the tyres pass the wheels' force,
    // or their limit where that is less.
    const ext force = p.grip > 0 ? std::min(wheel, p.grip * normal) : wheel;
    // Solves force = drag + coefficient × normal. A force of 50 N, a drag of 40 N and a load of 40
    // N give 0.25.
    const ext fitted = (force - drag) / normal;
    if (fitted < 0)
        throw std::invalid_argument("at " + kmh + " the drag alone is more than the drive force: no rolling "
                                    "resistance lets the car go that fast");
    const calc::RequestOption& o = parameterInfo(Parameter::rollingResistance).option;
    // Without this, fitOf would clamp value to the maximum without a word, and it would no longer
    // agree with fitted.
    if (fitted > ext(o.maximum) / scaleOf(Parameter::rollingResistance))
        throw std::invalid_argument("the rolling resistance that gives " + kmh + " is " + calc::generalText(fitted, ".") +
                                    ", above " + calc::allowedText(o));
    Fit f = fitOf(Parameter::rollingResistance, p.rollingResistance, fitted);
    f.gripLimited = force < wheel;
    return f;
}

} // namespace run
