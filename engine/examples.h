#pragma once

// The example engines shipped with the program: illustrations made from one
// stated curve, never a maker's measured data (their notes say so).
//
// The curve, torque in N·m at n rpm, for a peak torque Tp at np = 31,000 rpm:
//
//     T(n) = Tp · (1 - ((n - np) / 30,000)²) - Tp · (max(0, n - 38,000) / 8,000)²
//
// a gentle parabola around the peak that falls steeply above 38,000 rpm,
// taken every 1,000 rpm from 10,000 to 44,000 rpm and rounded once to
// kExampleDecimals (half away from zero). ".12 example": Tp = 0.25 N·m;
// ".21 example": Tp = 0.46 N·m.

#include <vector>

#include "engine/engine.h"

namespace engine {

inline constexpr int kExampleDecimals = 4;
inline constexpr std::int32_t kExamplePeakRpm = 31000, kExampleWidthRpm = 30000;
inline constexpr std::int32_t kExampleFallRpm = 38000, kExampleFallWidthRpm = 8000;
inline constexpr std::int32_t kExampleFirstRpm = 10000, kExampleLastRpm = 44000, kExampleStepRpm = 1000;

// T(n) above, exactly, for a peak torque Tp in N·m.
Rational exampleTorque(const Rational& peakTorqueNm, const Rational& rpm);

// ".12 example" and ".21 example", in that order.
const std::vector<Engine>& exampleEngines();
// One of them by name; nullptr for another name.
const Engine* exampleEngine(std::string_view name);

} // namespace engine
