#pragma once

// A run's answers as rows of named results (calc::Sheet), for the text, CSV
// and JSON writers: every cell carries every digit, and its column the
// decimals people read it with.

#include "calc/gearing.h"
#include "calc/sheet.h"
#include "run.h"

namespace run {

// Decimals people read the run's quantities with.
inline constexpr int kTimeDecimals = 3;     // s
inline constexpr int kDistanceDecimals = 2; // m
inline constexpr int kForceDecimals = 2;    // N
inline constexpr int kShareDecimals = 3;

// A distance or time as a label: "30 m", "12.5 m", rounded to its decimals
// with trailing zeros dropped.
std::string distanceText(ext metres);

// distance_m, time_s, speed_kmh (or _mph), engine_rpm, gear, limit: one row
// per requested distance; a distance not reached says so in its time cell.
calc::Sheet arrivalSheet(const RunResult& r, calc::SpeedUnit unit);

// time_s, distance_m, speed_kmh, engine_rpm, gear, second_share, force_n,
// acceleration_ms2, limit: one row per point of the trace.
calc::Sheet traceSheet(const RunResult& r, calc::SpeedUnit unit);

// event, time_s, distance_m, speed_kmh, engine_rpm, gear: what happened when.
calc::Sheet eventSheet(const RunResult& r, calc::SpeedUnit unit);

// limit, from_s, to_s, from_m, to_m: the stretches of the run and what
// limited the car along each.
calc::Sheet limitSheet(const RunResult& r);

} // namespace run
