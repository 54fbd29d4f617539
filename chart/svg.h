#pragma once

#include <string>

#include "chart/chart.h"

namespace chart {

// The chart laid out at 800 x 500 (layOut) as a standalone SVG 1.1 document,
// with its texts in the font the layout measured; where that font is missing,
// the usual sans-serif fonts are narrower, so the texts still fit.
std::string renderSvg(const Chart& chart);

} // namespace chart
