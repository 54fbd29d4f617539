#pragma once

// A run's request as people type it, described and read once for the
// command line and the window: the entry speed, the distances, a straight
// and a track of straights ("30 m from 25 km/h, 12 m from 15 km/h").
// Lengths and speeds are exact decimals; a speed in km/h or mph becomes m/s
// by one division.

#include <string>
#include <string_view>
#include <vector>

#include "calc/gearing.h"
#include "calc/requestoption.h"
#include "fastest.h"

namespace run {

inline constexpr calc::RequestOption kEntrySpeed{"entry-speed", "speed at the start of the straight, in the speed unit", "", 2, 0, 30000,
                                                 0, 100};
inline constexpr calc::RequestOption kStraightLength{"straight", "length of the straight", "m", 2, 10, 100000, 3000,
                                                     100};
inline constexpr calc::RequestOption kTraceInterval{
    "trace-interval", "time between trace points besides the steps and events", "s", 3, 0, 10000, 0, 10,
    ", 0 for the steps and events only"};
// Chart points this far apart in time where the trace is only for a chart
// (the command's --svg and the window's charts alike).
inline constexpr ext kChartIntervalS = ext(5) / 1000;
// Distances of a run: kStraightLength's values, ascending, at most kMostDistances.
inline constexpr std::string_view kDefaultDistances = "5,10,20,30,40";

// m/s of a speed in hundredths of km/h or mph.
ext msOfSpeed(std::int64_t hundredths, calc::SpeedUnit unit);

// "5,10,20,30,40" (or with ';' between them, which a decimal comma needs):
// lengths in metres as kStraightLength takes them, strictly ascending.
// Returns what is wrong, or an empty text.
std::string parseDistances(std::string_view text, std::string_view localeSeparator, std::vector<ext>& metres);

// Straights separated by ';' (or ','' where the decimal separator is not a
// comma), each "LENGTH [m] [from SPEED [km/h|mph]]" or "LENGTH@SPEED":
// "30 m from 25 km/h, 12 m from 15 km/h", "30@25;12@15". A straight without
// a speed starts at entrySpeedMs; a speed without a unit is in `unit`.
// Returns what is wrong, or an empty text.
std::string parseTrack(std::string_view text, std::string_view localeSeparator, calc::SpeedUnit unit,
                       ext entrySpeedMs, Track& track);

} // namespace run
