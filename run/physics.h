#pragma once

// The car's physics for a run down a straight: ten parameters, each
// described once (its option name, key, unit, range, default and help) so
// that the command line, the window and the garage build from the same table.
// Values are typed and kept as exact decimals, whole numbers of
// 10^-decimals units; the model takes each as the extended value nearest
// to it, formed by one division.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calc/ext.h"
#include "calc/requestoption.h"

namespace run {

using calc::ext;

// The parameters in the model's units.
struct CarPhysics {
    ext massKg;
    ext dragAreaM2;       // drag coefficient × frontal area
    ext downforceAreaM2;  // lift coefficient × plan area, positive pressing the car down
    ext rollingResistance;// on weight plus downforce
    ext grip;             // tyre friction coefficient μ; 0 for no grip limit
    ext efficiency;       // engine to tyres
    ext engineInertiaKgM2;// 0 leaves it out
    ext clutchLockRpm;    // below it the clutch slips and the engine holds it
    ext shiftTimeS;       // 2nd gear takes over from 1st over this time
    ext airDensityKgM3;
};

enum class Parameter {
    mass, dragArea, downforceArea, rollingResistance, grip, efficiency, engineInertia, clutchLock, shiftTime,
    airDensity
};
inline constexpr std::size_t kParameterCount = 10;

struct ParameterInfo {
    Parameter parameter;
    // The option's name (--mass), a label, the unit, decimals, range and
    // the default (the 1/10 car's value), in 10^-decimals units.
    calc::RequestOption option;
    std::string_view key;  // for machines: JSON keys, stored names ("mass_kg")
    std::string_view help; // a sentence or two for help texts and tooltips
    ext CarPhysics::*field;
};

// The stored form: one whole number of 10^-decimals units per parameter, in
// the order of kParameters.
using PhysicsValues = std::array<std::int32_t, kParameterCount>;

extern const std::array<ParameterInfo, kParameterCount> kParameters;

const ParameterInfo& parameterInfo(Parameter p);
// The parameter of an option name or key; nullptr for none.
const ParameterInfo* findParameter(std::string_view nameOrKey);

// Starting points offered for a car without its own figures; docs/run.md
// says how each value was estimated.
struct PhysicsPreset {
    std::string_view name;
    std::string_view description;
    PhysicsValues values;
};
extern const std::array<PhysicsPreset, 2> kPhysicsPresets;
// The defaults of kParameters: the first preset.
PhysicsValues defaultPhysicsValues();

// The value of each parameter, nearest extended to its decimal.
// std::invalid_argument naming the parameter and its allowed values for one
// outside its range.
CarPhysics carPhysics(const PhysicsValues& values);
// "1.75" for the mass's 1750: the decimal as typed.
std::string valueText(Parameter p, std::int32_t value);

} // namespace run
