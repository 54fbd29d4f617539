#pragma once

#include <string>

#include "chart/chart.h"

namespace chart {

// A chart in words, for those who cannot see it: what is plotted against
// what, where each series starts and ends, and the labels' texts.
// "Engine speed (rpm) against Road speed (km/h). 1st gear: from 0 rpm at
// 0 km/h to 40000 rpm at 78.29 km/h. ... Labels: shift at 74.4 km/h."
std::string summary(const Chart& chart);

} // namespace chart
