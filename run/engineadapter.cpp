/*
 * Turns an engine into what a run and a ranking take: a curve of plain numbers, and a starting rpm
 * for the shift search taken from the best-shift answer.
 */
#include "engineadapter.h"

#include "calc/checks.h"
#include "calc/fperror.h"
#include "engine/bestshift.h"

namespace run {

namespace {

// value × factor, exactly where the product fits, rounded once.
ext scaledValue(const calc::Rational& value, const calc::Rational& factor)
{
    // The exact product is rounded once; where it throws, both operands are rounded first and then
    // multiplied, so the last digits may differ.
    try {
        return (value * factor).value();
    } catch (const calc::FloatError&) {
        return value.value() * factor.value();
    }
}

} // namespace

TorqueCurve torqueCurveOf(const engine::Engine& e)
{
    TorqueCurve c;
    const calc::Rational factor = engine::unitFactor(e.unit());
    c.quantity = e.quantity() == engine::Quantity::torque ? CurveQuantity::torque : CurveQuantity::power;
    for (const engine::Point& p : e.points()) {
        c.rpm.push_back(p.rpm.value.value());
        c.values.push_back(scaledValue(p.value.value, factor));
    }
    c.highestRpm = e.highestRpm().value();
    return c;
}

std::optional<ext> crossingRpm(const engine::Engine& e, const calc::DriveInputs& in)
{
    const engine::BestShiftAnswer a = engine::bestShift(e, in, 0);
    if (calc::hasError(a.findings) || !a.shift)
        return std::nullopt;
    return a.shift->rpm.value();
}

ShiftStart shiftStartOf(const engine::Engine& e)
{
    // The engine is captured by reference, so it must outlive the returned function and its
    // copies.
    return [&e](const calc::DriveInputs& in) { return crossingRpm(e, in); };
}

} // namespace run
