#pragma once

#include <string>

#include "chart/chart.h"

namespace chart {

// The chart as a standalone SVG 1.1 document.
std::string renderSvg(const Chart& chart);

} // namespace chart
