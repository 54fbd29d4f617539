#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calc/drive.h"
#include "calc/gearing.h"
#include "chart/chart.h"
#include "engine/bestshift.h"
#include "engine/engine.h"

namespace ui::workbench {

// A road speed of the engine library (km/h, exact) in the unit shown.
engine::PiMultiple speedIn(calc::SpeedUnit unit, const engine::PiMultiple& kmh);

// The engine's torque (left axis) and power (right) against engine speed,
// in the table's unit for its own quantity (N·m or W for the other).
chart::Chart engineCurvesChart(const engine::Engine& e);

// The wheel force at the rear tyre in both gears against road speed, each
// where its gear is on the curve, with the best shift and the racer's shift
// marked where there is one.
chart::Chart forceChart(const engine::Engine& e, const calc::DriveInputs& in, calc::SpeedUnit unit,
                        const std::optional<calc::Rational>& bestShiftRpm, std::int32_t shiftRpm,
                        const std::string& setup);

} // namespace ui::workbench
