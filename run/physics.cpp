/*
 * Describes the car's ten adjustable quantities in one table and turns a set of stored whole
 * numbers into the values the run model calculates with. The table drives the rest: lookup by
 * enum, lookup by name, the defaults, the text of a value and the conversion in carPhysics all
 * read their rows from it. A PhysicsValues array has no names of its own, so position i means row
 * i of the table throughout. carPhysics checks a value against its row's range before scaling it,
 * and throws at the first one outside.
 */
#include "physics.h"

#include <stdexcept>

namespace run {

namespace {

using calc::RequestOption;

} // namespace

// The rows must stand in the order of the Parameter enumerators, because parameterInfo indexes by
// the enum's value. Range and default are whole numbers in units of the last decimal: with 3
// decimals the mass's 1750 is 1.750 kg and its minimum 100 is 0.100 kg.
const std::array<ParameterInfo, kParameterCount> kParameters{{
    {Parameter::mass, RequestOption{"mass", "mass of the car, ready to run", "kg", 3, 100, 20000, 1750, 10},
     "mass_kg", "The car's mass as it runs: with body, battery, fuel and transponder.", &CarPhysics::massKg},
    {Parameter::dragArea,
     RequestOption{"drag-area", "drag coefficient × frontal area", "m²", 4, 0, 5000, 120, 5, ", 0 for no drag"},
     "drag_area_m2", "The air's drag is half the air density × this × the speed squared.", &CarPhysics::dragAreaM2},
    {Parameter::downforceArea,
     RequestOption{"downforce-area", "lift coefficient × plan area", "m²", 4, -500, 5000, 150, 5,
                   ", positive for downforce, negative for lift"},
     "downforce_area_m2",
     "Downforce is half the air density × this × the speed squared; it adds to the weight the tyres carry.",
     &CarPhysics::downforceAreaM2},
    {Parameter::rollingResistance,
     RequestOption{"rolling-resistance", "rolling resistance coefficient", "", 4, 0, 5000, 200, 10,
                   ", 0 for none"},
     "rolling_resistance",
     "The tyres' and bearings' resistance as a share of the weight plus downforce; the one parameter a measured "
     "top speed fits.",
     &CarPhysics::rollingResistance},
    {Parameter::grip,
     RequestOption{"grip", "tyre friction coefficient μ", "", 3, 0, 5000, 1100, 10, ", 0 for no grip limit"},
     "grip_mu",
     "The most drive force the four driven tyres pass to the road, as a share of the weight plus downforce; the "
     "one parameter a timed distance fits.",
     &CarPhysics::grip},
    {Parameter::efficiency,
     RequestOption{"efficiency", "drivetrain efficiency", "", 3, 1, 1000, 900, 5},
     "drivetrain_efficiency", "The share of the engine's torque that reaches the tyres through gears, belts and "
                              "differentials.",
     &CarPhysics::efficiency},
    {Parameter::engineInertia,
     RequestOption{"engine-inertia", "engine rotating inertia", "kg·m²", 7, 0, 10000, 40, 5,
                   ", 0 to leave it out"},
     "engine_inertia_kgm2",
     "Crankshaft, flywheel and clutch: speeding them up with the car takes force, more in the lower gear.",
     &CarPhysics::engineInertiaKgM2},
    {Parameter::clutchLock,
     RequestOption{"clutch-lockup", "clutch lock-up engine speed", "rpm", 0, 0, 60000, 14000, 500},
     "clutch_lockup_rpm",
     "Below this engine speed the clutch slips and the engine holds this speed; the engine's table must reach "
     "down to it.",
     &CarPhysics::clutchLockRpm},
    {Parameter::shiftTime,
     RequestOption{"shift-time", "shift time", "s", 3, 0, 2000, 50, 10, ", 0 for an instant shift"},
     "shift_time_s", "From the 2nd-gear shoes biting to 2nd gear carrying all the drive; the force passes from 1st "
                     "to 2nd evenly, with no gap.",
     &CarPhysics::shiftTimeS},
    {Parameter::airDensity, RequestOption{"air-density", "air density", "kg/m³", 3, 0, 2000, 1200, 10},
     "air_density_kgm3", "1.2 kg/m³ at sea level and 20 °C; less when hot or high up.",
     &CarPhysics::airDensityKgM3},
}};

// The values follow the table's order and decimals, so 220 in second place is 0.0220 m² of drag
// area. The first preset repeats the table's defaults by hand; change both together.
const std::array<PhysicsPreset, 2> kPhysicsPresets{{
    {"1/10 nitro touring car",
     "An estimate for a 1/10 touring car with a .12 engine and a two-speed gearbox.",
     {1750, 120, 150, 200, 1100, 900, 40, 14000, 50, 1200}},
    {"1/8 nitro touring car",
     "An estimate for a 1/8 on-road car with a .21 engine and a two-speed gearbox.",
     {2500, 220, 270, 200, 1200, 900, 80, 12000, 60, 1200}},
}};

const ParameterInfo& parameterInfo(Parameter p)
{
    // Holds only while row p of the table describes parameter p; a reordered row would silently
    // answer for another parameter.
    return kParameters[static_cast<std::size_t>(p)];
}

const ParameterInfo* findParameter(std::string_view nameOrKey)
{
    for (const ParameterInfo& info : kParameters)
        if (info.option.option == nameOrKey || info.key == nameOrKey)
            return &info;
    return nullptr;
}

PhysicsValues defaultPhysicsValues()
{
    PhysicsValues values{};
    for (std::size_t i = 0; i < kParameterCount; ++i)
        values[i] = kParameters[i].option.standard;
    return values;
}

std::string valueText(Parameter p, std::int32_t value)
{
    return calc::optionValueText(parameterInfo(p).option, value);
}

CarPhysics carPhysics(const PhysicsValues& values)
{
    CarPhysics physics{};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        const ParameterInfo& info = kParameters[i];
        const calc::RequestOption& o = info.option;
        // Compared as whole numbers, before the division, so a value exactly on a limit is
        // accepted without rounding trouble.
        if (values[i] < o.minimum || values[i] > o.maximum)
            throw std::invalid_argument("the " + std::string(o.label) + " " + valueText(info.parameter, values[i]) +
                                        " is outside " + calc::allowedText(o));
        std::int64_t scale = 1;
        for (int d = 0; d < o.decimals; ++d)
            scale *= 10;
        // Both operands are whole numbers, which leaves the division as the one rounding step: 40
        // with 7 decimals is 40 / 10000000 = 0.000004. The row's member pointer picks the field to
        // fill.
        physics.*info.field = ext(values[i]) / ext(scale);
    }
    return physics;
}

} // namespace run
