#pragma once

// The charts of a run down a straight: speed against distance and engine
// rpm against time, each run's shift marked and its grip-limited stretches
// shaded; one run, or two side by side on the same axes.

#include <string>
#include <vector>

#include "calc/gearing.h"
#include "chart/chart.h"
#include "run/run.h"

namespace chart {

// A run as a chart shows it: its name in the legend and labels ("Korvell
// T1"), and a result with its trace (RunRequest::trace).
struct RunLine {
    std::string name;
    const run::RunResult* result = nullptr;
};

// Speed (in unit) against distance (m). std::invalid_argument for no run,
// more than kMostRunLines, or a run without its trace.
Chart speedChart(const std::vector<RunLine>& runs, calc::SpeedUnit unit);
// Engine rpm against time (s), with the rev limit's line where a run held it.
Chart rpmChart(const std::vector<RunLine>& runs);

inline constexpr std::size_t kMostRunLines = 2;

// "Speed against distance: Korvell T1", "...: Korvell T1 and Korvell T2";
// "Engine speed against time: ...".
std::string speedChartTitle(const std::vector<RunLine>& runs);
std::string rpmChartTitle(const std::vector<RunLine>& runs);

} // namespace chart
