#pragma once

#include <string>
#include <vector>

#include "calc/drive.h"
#include "calc/gearing.h"
#include "calc/wear.h"
#include "chart/chart.h"

namespace chart {

// Engine rpm against road speed in both gears from standstill to the engine
// speed, with the path through the shift and its rpm drop labelled.
Chart shiftChart(const calc::DriveInputs& in, std::int32_t shiftRpm, calc::SpeedUnit unit, const std::string& setup);

// Both top speeds and the drive difference over the wear run of request.
Chart wearChart(const std::vector<calc::WearRow>& rows, const calc::WearRequest& request, calc::SpeedUnit unit);

// The charts' titles, also for a view whose chart could not be drawn:
// "Shift at 38000 rpm: Korvell T1", "Tyre wear: rear 3.0 mm, front ...".
std::string shiftTitle(std::int32_t shiftRpm, const std::string& setup);
std::string wearTitle(const calc::WearRequest& request);

} // namespace chart
