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

} // namespace chart
