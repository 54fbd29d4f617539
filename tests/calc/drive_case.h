/*
 * Links the exact reference model with the calculator: a case is drawn from the calculator's own
 * input ranges, converted to its inputs, or written as one line for a failure message. Tyre sizes
 * stay whole tenths in the case and become extended values on conversion, so the case itself
 * carries no rounding. The caller owns the random generator, whose state decides the next case.
 */
#pragma once

// Cases of the exact model as the calculator takes them, drawn at random or
// printed in a failure message.

#include <random>
#include <sstream>
#include <string>

#include "calc/drive.h"
#include "calc/inputs.h"
#include "reference_drive.h"

inline calc::DriveInputs toInputs(const exact::DriveCase& c)
{
    // Matched to DriveInputs by position, so the order must follow the fields there, rear tyre
    // before front.
    return {c.frontpulley, c.innercrossover, c.outercrossover, c.side_pulley_rear, c.mid_pulley_rear, c.pulley_rear,
            c.klokgear1,   c.klokgear2,      c.bakgear1,       c.bakgear2,         calc::tyreFromTenths(c.rearTenths),
            calc::tyreFromTenths(c.frontTenths), calc::ext(c.rpm), c.wanted};
}

inline std::string describe(const exact::DriveCase& c)
{
    std::ostringstream s;
    s << c.frontpulley << ' ' << c.innercrossover << ' ' << c.outercrossover << ' ' << c.side_pulley_rear << ' '
      << c.mid_pulley_rear << ' ' << c.pulley_rear << ' ' << c.klokgear1 << ' ' << c.klokgear2 << ' ' << c.bakgear1
      << ' ' << c.bakgear2 << ' ' << c.rearTenths << "/10 " << c.frontTenths << "/10 " << c.rpm << ' ' << c.wanted;
    return s.str();
}

// Uniform over the steps of a range.
inline std::int32_t pick(std::mt19937_64& rng, const calc::Range& r)
{
    // Draws a step index, not a value: 10 to 20 in steps of 5 gives indices 0 to 2, hence 10, 15
    // or 20. The step must not be zero.
    std::uniform_int_distribution<std::int32_t> d(0, (r.maximum - r.minimum) / r.step);
    return r.minimum + d(rng) * r.step;
}

// Every input uniform over its range, drawn in the order of the inputs.
inline exact::DriveCase randomDriveCase(std::mt19937_64& rng)
{
    exact::DriveCase c{};
    // The draws share rng, so reordering these lines changes the case that a given seed produces.
    c.frontpulley = pick(rng, calc::kPulleyRange);
    c.innercrossover = pick(rng, calc::kPulleyRange);
    c.outercrossover = pick(rng, calc::kPulleyRange);
    c.side_pulley_rear = pick(rng, calc::kPulleyRange);
    c.mid_pulley_rear = pick(rng, calc::kPulleyRange);
    c.pulley_rear = pick(rng, calc::kPulleyRange);
    c.klokgear1 = pick(rng, calc::kClutchBellRange);
    c.klokgear2 = pick(rng, calc::kClutchBellRange);
    c.bakgear1 = pick(rng, calc::kSpurGearRange);
    c.bakgear2 = pick(rng, calc::kSpurGearRange);
    c.rearTenths = pick(rng, calc::kTyreTenthsRange);
    c.frontTenths = pick(rng, calc::kTyreTenthsRange);
    c.rpm = pick(rng, calc::kEngineRpmRange);
    c.wanted = pick(rng, calc::kWantedDriveRange);
    return c;
}
