#pragma once

// The engine's charts: the wheel force of both gears against road speed
// with the best shift and the racer's shift marked, and the torque and power
// curves against rpm. Data only, as every chart: layOut places them, the SVG
// writer and the window draw them.

#include <cstdint>
#include <optional>
#include <string>

#include "calc/drive.h"
#include "calc/gearing.h"
#include "chart/chart.h"
#include "engine/bestshift.h"
#include "engine/engine.h"

namespace chart {

// Force in 1st and 2nd (N) at the rear tyre against road speed, from
// engine::forceSheet. With a best shift its point is marked and labelled
// ("best shift 37,805 rpm, 65.24 km/h"); the racer's shift rpm, where it is
// another, is a dashed upright line at its road speed in 1st, labelled
// "your shift 38,000 rpm".
Chart forceChart(const engine::Engine& e, const calc::DriveInputs& in, calc::SpeedUnit unit,
                 const std::optional<engine::BestShift>& best, std::int32_t currentShiftRpm,
                 const std::string& setup);
// "Wheel force: Korvell T1, .21 example".
std::string forceTitle(const std::string& setup, const std::string& engineName);

// Torque (left axis) and power (right axis) against rpm up to the highest
// rpm, with both peaks labelled: in the units given, by default the table's
// own unit for its quantity and N·m or W for the other. The curve that is not
// the table's own quantity is drawn through kCurveSamples points inside each
// segment.
Chart curveChart(const engine::Engine& e, std::optional<engine::Unit> torqueUnit = std::nullopt,
                 std::optional<engine::Unit> powerUnit = std::nullopt);
inline constexpr int kCurveSamples = 8;
// ".21 example: torque and power".
std::string curveTitle(const std::string& engineName);

} // namespace chart
