#pragma once

// The gearing that is fastest on a straight, or on a track of straights:
// the best shift by search on the simulated time, and the pairs of one
// gear ranked, each at its own best shift.
//
//   run::Track track{{30, run::msOfKmh(25)}, {12, run::msOfKmh(15)}};   // or run::parseTrack
//   run::ShiftAnswer s = run::fastestShift(setup, calc::firstGear(in), track,
//                                          run::crossingRpm(engine, in).value_or(0));
//   s.rpm, s.timeS, s.windowLowRpm .. s.windowHighRpm
//   std::atomic<bool> cancel{false};                                   // set by the next change
//   run::Ranking r = run::rankPairs(in, physics, run::torqueCurveOf(engine),
//                                   run::wholeRanges(calc::GearSlot::first, track),
//                                   run::shiftStartOf(engine), &cancel,
//                                   [](std::size_t done, std::size_t total) { ... });
//
// The shift is searched as an engine rpm in 1st and set on the car as the
// layshaft speed that gives it with the gear pair of that run.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calc/gearing.h"
#include "calc/sheet.h"
#include "run.h"

namespace run {

struct Straight {
    ext lengthM = 0;
    ext entrySpeedMs = 0;
};
using Track = std::vector<Straight>;

// The summed time over the straights with the setup as it is; nullopt where
// the car does not get to the end of one.
std::optional<ext> trackTime(const RunSetup& setup, const Track& track);

// Shift rpms whose time is within this of the best.
inline constexpr ext kShiftWindowS = ext(5) / 1000;
// The search ends within this of the best rpm.
inline constexpr ext kShiftRpmTolerance = ext(1) / 2;

struct ShiftAnswer {
    ext rpm = 0;         // engine rpm in 1st
    ext layshaftRpm = 0; // the same on the layshaft
    ext timeS = 0;       // summed over the track
    // The rpms within kShiftWindowS of the best, and whether the window
    // reaches the end of the searched range (lowest: the clutch's lock-up or
    // the table's first rpm; highest: the rev limit, beyond which the car
    // never shifts).
    ext windowLowRpm = 0, windowHighRpm = 0;
    bool windowOpenLow = false, windowOpenHigh = false;
    ext searchLowRpm = 0, searchHighRpm = 0;
    std::size_t runs = 0; // straights run in the search
};

// The best shift for the setup's gearing (its own shift ignored), with
// first its 1st gear pair. startRpm is where the search starts (the
// best-shift crossing; 0 for the middle of the range); with window, the
// window is found too. std::invalid_argument where the setup cannot run or
// the car cannot finish a straight.
ShiftAnswer fastestShift(const RunSetup& setup, calc::Gear first, const Track& track, ext startRpm,
                         bool window = true);

struct RankRequest {
    calc::GearSlot slot = calc::GearSlot::first; // the gear whose pairs are ranked; the other is kept
    std::vector<std::int32_t> clutchBells, spurGears; // every bell with every spur
    Track track;
};
// The whole ranges of the gear table: 16 clutch bells × 26 spurs.
RankRequest wholeRanges(calc::GearSlot slot, Track track);

struct RankedPair {
    calc::Gear gear;
    ext timeS = 0;
    ext shiftRpm = 0, layshaftRpm = 0; // its own best shift
    std::string refusal;               // why it was not ranked; empty if it was
};

struct Ranking {
    std::vector<RankedPair> ranked;  // fastest first; ties in the request's order
    std::vector<RankedPair> refused; // pairs the run cannot take, in the request's order
    bool cancelled = false;          // stopped early: ranked holds the pairs done
    std::size_t runs = 0;
};

// Where a search for the setup's best shift starts: the best-shift crossing
// of its engine (engine rpm in 1st); nullopt to start in the middle.
using ShiftStart = std::function<std::optional<ext>(const calc::DriveInputs&)>;
// Called after each pair with the pairs done and their number.
using RankProgress = std::function<void(std::size_t done, std::size_t total)>;

// Each pair in the setup's slot, with the physics and the engine, at its own
// best shift. cancel (may be null) is read between pairs.
Ranking rankPairs(const calc::DriveInputs& in, const CarPhysics& physics, const TorqueCurve& engine,
                  const RankRequest& request, const ShiftStart& start = {}, const std::atomic<bool>* cancel = nullptr,
                  const RankProgress& progress = {});

// rank, clutch_bell, spur_gear, time_s, behind_s (of the fastest),
// shift_rpm, layshaft_rpm.
calc::Sheet rankingSheet(const Ranking& r);

} // namespace run
