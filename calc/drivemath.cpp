#include "drivemath.h"

#include <cmath>

namespace calc::math {
namespace {

using Kind = FloatError::Kind;

constexpr ext kPi = kExtPi;

// Checked explicitly rather than through FPU traps: a non-finite result is
// reported at the operation that produced it.
[[noreturn]] void fail(Kind kind)
{
    throw FloatError(kind);
}

ext checked(ext r)
{
    if (isNan(r))
        fail(Kind::Invalid);
    if (isInf(r))
        fail(Kind::Overflow);
    return r;
}

ext divide(ext a, ext b)
{
    // Tested before dividing, so that 0/0 is Invalid and 5/0 DivisionByZero; the infinity from 5/0
    // would otherwise be reported as Overflow.
    if (b == 0)
        fail(a == 0 || isNan(a) ? Kind::Invalid : Kind::DivisionByZero);
    return checked(a / b);
}

ext multiply(ext a, ext b)
{
    return checked(a * b);
}

ext subtract(ext a, ext b)
{
    return checked(a - b);
}

// A quantity stored as double: one rounding of the extended result.
double toDouble(ext v)
{
    const double d = roundedToDouble(v);
    // A finite extended value can still exceed the range of double.
    if (std::isinf(d))
        fail(Kind::Overflow);
    return d;
}

} // namespace

BeltRatios beltRatios(const DriveInputs& in)
{
    BeltRatios b{};
    b.rear = toDouble(divide(in.mid_pulley_rear, in.pulley_rear));
    b.crossover = toDouble(divide(in.side_pulley_rear, in.outercrossover));
    // Uses the crossover ratio as already rounded to double, not a fresh quotient.
    b.front = toDouble(multiply(divide(in.innercrossover, in.frontpulley), b.crossover));
    return b;
}

Travels travels(const DriveInputs& in, const BeltRatios& belts)
{
    Travels t{};
    t.rear = toDouble(multiply(in.reartiresize, belts.rear));
    t.front = toDouble(multiply(in.fronttiresize, belts.front));
    t.ratio = toDouble(divide(t.front, t.rear));
    return t;
}

ext drivePercentage(double driveRatio)
{
    if (driveRatio >= 1)
        return toDouble(multiply(subtract(driveRatio, 1), 100));
    return multiply(subtract(1, driveRatio), 100);
}

ext tyreSplit(const DriveInputs& in)
{
    return subtract(in.reartiresize, in.fronttiresize);
}

double wantedFraction(std::int32_t wantedPercent)
{
    return toDouble(divide(wantedPercent, 100));
}

ext wantedPercentage(std::int32_t wantedPercent, double fraction)
{
    return multiply(wantedPercent < 0 ? -fraction : fraction, 100);
}

ext requiredFrontTyre(double fraction, double rearTravel, double frontBeltRatio)
{
    // A wanted 5 % more rear drive leaves the front 0.95 of the rear travel; dividing by the front
    // belt ratio turns that into a diameter.
    const double targetFrontTravel = toDouble(multiply(subtract(1, fraction), rearTravel));
    return divide(targetFrontTravel, frontBeltRatio);
}

double topSpeed(const DriveInputs& in, std::int32_t clutchBell, std::int32_t spurGear)
{
    const double shaftRpm = toDouble(multiply(divide(clutchBell, spurGear), in.enginerpm));
    // The rear belt quotient is formed afresh, not taken from the stored ratio.
    const double rearAxleRpm = toDouble(multiply(divide(in.mid_pulley_rear, in.pulley_rear), shaftRpm));
    const double mmPerMinute = toDouble(multiply(multiply(in.reartiresize, kPi), rearAxleRpm));
    // Millimetres a minute become metres, kilometres, then km/h: 1,000,000 gives 1000, 1 and 60.
    // Each step rounds to double.
    double kmh = toDouble(divide(mmPerMinute, 1000));
    kmh = toDouble(divide(kmh, 1000));
    return toDouble(multiply(kmh, 60));
}

} // namespace calc::math
