#pragma once

// The run's view of an engine of engine/: its torque curve and where the
// search for its best shift starts.

#include <optional>

#include "calc/drive.h"
#include "engine/engine.h"
#include "fastest.h"
#include "run.h"

namespace run {

// The table in N·m (or W for a power table), each value its exact decimal
// times its unit's exact factor, rounded once; the highest rpm is the
// engine's rev limit or its last point.
TorqueCurve torqueCurveOf(const engine::Engine& e);

// The best-shift crossing of the engine for the setup's gears, as an engine
// rpm in 1st; nullopt where the best shift is refused (2nd not taller than
// 1st, no rpm where both gears are on the curve).
std::optional<ext> crossingRpm(const engine::Engine& e, const calc::DriveInputs& in);

// crossingRpm as the start of each pair's search in a ranking.
ShiftStart shiftStartOf(const engine::Engine& e);

} // namespace run
