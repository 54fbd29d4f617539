#pragma once

// A run down a level straight: the car as a point mass pushed by its engine
// through the two-speed gearbox, held back by the air and the tyres, limited
// by the tyres' grip; docs/run.md writes the model down.
//
// Use:
//   run::RunSetup setup{run::carPhysics(values),          // physics.h: the parameters, described once
//                       run::torqueCurveOf(engine),      // engineadapter.h (or a TorqueCurve by hand)
//                       run::drivetrainOf(driveInputs),
//                       run::layshaftRpm(calc::firstGear(driveInputs), shiftRpm)}; // where 2nd engages
//   run::RunRequest request;                             // 5, 10, 20, 30, 40 m from standstill
//   request.entrySpeedMs = run::msOfKmh(25);
//   request.trace = true;                                // every step and event, for charts
//   const run::RunResult result = run::simulate(setup, request);
//   result.arrivals[i].at.t, .at.v, .at.rpm; result.first(run::EventKind::shiftStarted); result.limits
//   run::arrivalSheet(result, unit), run::traceSheet(result, unit)   // sheets.h, for the writers
// Two runs side by side: compare.h; the fastest shift and the gear pairs
// ranked (off the interface thread: cancellable, with progress): fastest.h;
// grip or rolling resistance fitted to a measurement: calibrate.h. Every
// function throws std::invalid_argument for a setup or request the model
// cannot run, naming what is wrong, and std::runtime_error where the
// integration fails.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "calc/drive.h"
#include "calc/ext.h"
#include "calc/gearing.h"
#include "physics.h"

namespace run {

using calc::ext;

inline constexpr ext kStandardGravity = ext(980665) / 100000; // m/s²

// The engine as the run sees it: a table of torque (N·m) or power (W)
// against rpm, straight in its own quantity between breakpoints (rpm
// strictly ascending, values not negative), none above highestRpm, which
// lies above the first breakpoint and at most at the last. A power table's
// torque is P · 30 / (π n).
enum class CurveQuantity { torque, power };
struct TorqueCurve {
    std::vector<ext> rpm, values;
    ext highestRpm = 0;
    CurveQuantity quantity = CurveQuantity::torque;
};
// The torque in N·m at n (between the first rpm and highestRpm).
ext torqueAt(const TorqueCurve& curve, ext rpm);
// std::invalid_argument saying what is wrong with the curve.
void checkTorqueCurve(const TorqueCurve& curve);

// What the setup's gearing gives the run: engine turns per rear axle turn in
// each gear, the rear tyre's radius, and layshaft turns per rear axle turn
// (the rear belt), which turns the shift's layshaft speed into road speed.
struct Drivetrain {
    ext firstRatio = 0, secondRatio = 0;
    ext tyreRadiusM = 0;
    ext layshaftPerAxle = 0;
};
// From a setup: its 1st and 2nd gear, rear pulleys and rear tyre.
Drivetrain drivetrainOf(const calc::DriveInputs& in);
// The layshaft speed at an engine speed in 1st (rpm × clutch bell ÷ spur),
// and back.
ext layshaftRpm(calc::Gear first, ext engineRpm);
ext firstGearEngineRpm(calc::Gear first, ext layshaftRpm);

struct RunSetup {
    CarPhysics physics;
    TorqueCurve engine;
    Drivetrain drive;
    ext shiftLayshaftRpm = 0; // 2nd gear starts to take over at this layshaft speed
};
// The road speed (m/s) at which the shift starts.
ext shiftSpeedMs(const RunSetup& setup);
// Engine rpm per m/s of road speed in gear 1 or 2, clutch locked.
ext rpmPerMs(const Drivetrain& drive, int gear);

inline ext msOfKmh(ext kmh) { return kmh / ext(36) * 10; }
inline ext kmhOfMs(ext ms) { return ms * ext(36) / 10; }

struct RunRequest {
    ext entrySpeedMs = 0;
    // Ascending and positive; the run ends at the last.
    std::vector<ext> distancesM{5, 10, 20, 30, 40};
    // Where the car is at these times too (ascending, not negative).
    std::vector<ext> timesS{};
    bool trace = false;
    // With trace: points this far apart in time besides the steps and events
    // (0: the steps and events only).
    ext traceIntervalS = 0;
    // A run that has not ended by then leaves its distances unreached.
    ext longestS = 600;
    // Events and limit stretches kept (without: the arrivals and positions
    // alone, for searches that run many times).
    bool record = true;
};

inline constexpr std::vector<ext>::size_type kMostDistances = 1000;

enum class Limit { engine, grip, revLimit };
// "engine", "grip", "rev limit".
std::string_view limitName(Limit l);

enum class EventKind {
    clutchLocked, clutchSlipping, shiftStarted, shiftEnded, gripReached, gripLeft, breakpoint, revLimitReached,
    revLimitLeft, stopped
};
// "clutch locked", "shift started", ...
std::string_view eventName(EventKind k);

// The car at one moment. gear is 1 until the shift starts and 2 from then
// on; secondShare is the share of the drive 2nd gear carries (0 to 1).
struct CarState {
    ext t = 0, x = 0, v = 0;
    ext rpm = 0;
    int gear = 1;
    ext secondShare = 0;
    ext forceN = 0; // the tyres' drive force on the road
    ext accel = 0;
    Limit limit = Limit::engine;
};

struct RunEvent {
    EventKind kind;
    CarState at;
};

struct Arrival {
    ext distanceM = 0;
    bool reached = false;
    CarState at; // at.t the time to the distance
};

struct Position {
    ext timeS = 0;
    bool reached = false;
    CarState at;
};

struct LimitStretch {
    Limit limit;
    ext fromT, toT, fromX, toX;
};

enum class Ending { distance, stopped, timeLimit };

struct RunResult {
    std::vector<Arrival> arrivals;   // one per requested distance, in order
    std::vector<Position> positions; // one per requested time
    std::vector<RunEvent> events;    // in time order
    std::vector<LimitStretch> limits;
    std::vector<CarState> trace;     // with request.trace
    Ending ending = Ending::distance;
    CarState last;

    // The first event of a kind, if any.
    const RunEvent* first(EventKind k) const;
};

// std::invalid_argument for a curve, setup or request the model cannot run
// (a clutch that locks below the engine table's first rpm, a 2nd gear not
// taller than 1st, distances not ascending, ...); std::runtime_error where
// the integration fails.
RunResult simulate(const RunSetup& setup, const RunRequest& request);

// The time to a distance alone; nullopt where the car never gets there.
std::optional<ext> timeToDistance(const RunSetup& setup, ext entrySpeedMs, ext distanceM);

} // namespace run
