#pragma once

// A racer's own measurement fits one parameter of the car so that the model
// agrees with it:
// - a timed distance from a known entry speed fits the tyres' grip μ: a
//   short run out of a corner or off the line is where the grip limits the
//   car and where the timing is done;
// - a measured top speed fits the rolling resistance: at the top speed the
//   drive force equals drag plus rolling resistance, and of the two the
//   rolling resistance is the one least known.

#include <cstdint>
#include <string>

#include "physics.h"
#include "run.h"

namespace run {

struct Fit {
    Parameter parameter;
    ext before = 0, fitted = 0;
    ext change = 0;         // fitted - before
    ext relativeChange = 0; // change / before (0 where before is 0)
    // The fitted value as the parameter is typed (10^-decimals units),
    // rounded to the nearest and kept within its range.
    std::int32_t value = 0;
    // For a top speed: the tyres' grip, not the engine, holds the car there.
    bool gripLimited = false;
};

// "tyre friction coefficient μ fitted to 0.900, from 1.100 (-0.200, -18.18 %)":
// the values to the parameter's decimals, the change in percent to two.
std::string fitSentence(const Fit& f);

// μ such that the run from entrySpeedMs takes measuredS to distanceM.
// std::invalid_argument where no μ in the parameter's range does it: the
// time is no longer than unlimited grip gives (the grip does not limit the
// run, so μ is not what sets its time), or it is quicker than the highest μ
// gives. A time slower than every μ down to the lowest is refused too.
Fit fitGripToTime(const RunSetup& setup, ext entrySpeedMs, ext distanceM, ext measuredS);

// The rolling resistance at which topSpeedMs is the car's top speed: the
// drive force there, in the gear the car has at that speed, equals drag plus
// rolling resistance (the tyres' limit where that is less than the drive
// force: then gripLimited). std::invalid_argument where the engine would be beyond
// its highest rpm (or at it: the rev limit, not the resistance, sets that
// top speed), or where the drag alone is more than the drive force.
Fit fitRollingToTopSpeed(const RunSetup& setup, ext topSpeedMs);

} // namespace run
