#pragma once

// An independent model of the drive quantities and texts in exact
// arithmetic: every extended and double rounding made explicitly on exact
// values, every decimal text produced from the exact binary value.
// Inputs in range only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "exact_arith.h"

namespace exact {

struct DriveCase {
    std::int32_t frontpulley, innercrossover, outercrossover, side_pulley_rear, mid_pulley_rear, pulley_rear;
    std::int32_t klokgear1, klokgear2, bakgear1, bakgear2;
    std::int32_t rearTenths, frontTenths, rpm;
    std::int32_t wanted;
};

// Switches that turn the model into a plausible near-miss, to show that a
// sample of cases can tell the two apart.
struct ModelOptions {
    bool roundDoubles = true;  // round the quantities stored as double
    bool twoStepDigits = true; // 18 digits first, then the cut to 15
};

struct DriveQuantities {
    Dyadic rearBeltRatio, crossoverRatio, frontBeltRatio;
    Dyadic rearTravel, frontTravel, driveRatio;
    Dyadic drivePercentage, tyreSplit, wantedFraction, wantedPercentage, requiredFrontTyre;
    Dyadic speed1, speed2;
};

DriveQuantities referenceQuantities(const DriveCase& c, ModelOptions options = {});
std::array<std::string, 17> referenceTexts(const DriveCase& c, std::string_view sep, ModelOptions options = {});

} // namespace exact
