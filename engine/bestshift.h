#pragma once

// The best shift from 1st to 2nd for a setup's gears and an engine, and
// where to set the shift on the car.
//
// Usage:
//
//     engine::BestShiftAnswer a = engine::bestShift(e, in, currentShiftRpm);
//     if (calc::hasError(a.findings)) refuse(a.findings);     // 2nd not taller than 1st
//     else {
//         const engine::BestShift& b = *a.shift;
//         calc::roundedText(b.rpm, kRpmDecimals);             // "37130"
//         engine::roundedText(b.speedKmh, kSpeedDecimals);    // road speed there
//         calc::signedRoundedText(b.fromCurrent, kRpmDecimals); // current shift - best
//         // a.findings: notes (several crossings, none, ...) to show beside it
//     }
//     engine::preloadSentence(b.rpm, Rational(39000));        // "to shift at 37,130 rpm ..."
//
// The criterion: shift where the wheel force in 2nd equals the force in 1st
// at the same road speed, T(n) · G1 = T(n · q) · G2 with q = G2 / G1 (G the
// engine-to-rear-wheel ratio), i.e. P(n) = P(n · q): equal power at equal
// road speed. With no torque gap, no grip limit and no inertia it is the
// fastest shift. The pulleys cancel in q, and the condition is the same in any
// unit of the table, so it is solved in the table's own numbers, exactly.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc/checks.h"
#include "calc/drive.h"
#include "calc/gearing.h"
#include "calc/sheet.h"
#include "engine/engine.h"

namespace engine {

// How the best shift was found.
enum class ShiftKind {
    crossing,   // 1st's force falls below 2nd's inside a segment
    breakpoint, // ... exactly at a point of the table (of either gear's curve)
    plateau,    // the forces are equal over an interval: its middle
    highest,    // 1st pulls harder up to the highest rpm: shift there
    lowest,     // 2nd pulls harder as soon as it is on its curve: shift there
};

// A point where 1st gear's force falls below 2nd's: one rpm, or an interval
// where both are equal (low < high).
struct Crossing {
    Rational low, high;
    ShiftKind kind;
    Rational rpm() const; // low, or the middle of an interval
};

// Every such point in 1st-gear rpm, ascending, for a 2nd gear whose engine
// speed is q times 1st's (0 < q < 1). The domain is where both gears are on
// the curve: n from lowestRpm / q to highestRpm. Below it 2nd has no curve,
// above it 1st has none, so 1st is taken to pull harder just below the
// domain and 2nd just above it: the domain's ends count as crossings where
// the forces there say so (ShiftKind::lowest, highest). Empty only where the
// domain is empty (q · highestRpm below lowestRpm). FloatError where the
// exact arithmetic leaves 128 bits.
std::vector<Crossing> crossings(const Engine& e, const Rational& q);

namespace detail {
// The two ways crossings() has of finding them, the same answers: in whole
// numbers scaled from the table's decimals, without reducing (fast; FloatError
// where a product leaves 128 bits), and in calc::Rational throughout (reduced
// at every step, so it still fits where the first does not). crossings()
// takes the first and, where it overflows, the second.
std::vector<Crossing> crossingsScaled(const Engine& e, const Rational& q);
std::vector<Crossing> crossingsRational(const Engine& e, const Rational& q);
} // namespace detail

struct BestShift {
    Rational rpm;          // in 1st, exact
    Rational rpmInSecond;  // rpm · q, right after the shift
    PiMultiple speedKmh;   // road speed there on the rear tyre
    Rational fromCurrent;  // the racer's shift rpm minus rpm (positive: shifting later)
    ShiftKind kind;
    std::vector<Crossing> crossings; // all of them, the chosen one last
};

struct BestShiftAnswer {
    // Errors refuse (no shift); notes go beside the answer.
    std::vector<calc::Finding> findings;
    std::optional<BestShift> shift;
};

// The best shift for the setup's gears (calc::firstGear, calc::secondGear)
// and rear tyre. The chosen crossing is the last one: with several (a dip in
// the curve) a note names the others; where 1st pulls harder up to the
// highest rpm a note says the shift is at the highest rpm. Refused: a gear
// without teeth, a 2nd gear not taller than 1st, no rpm where both gears are
// on the curve. FloatError where the arithmetic overflows (a table of huge
// decimals); std::invalid_argument for a rear tyre that is not whole tenths.
BestShiftAnswer bestShift(const Engine& e, const calc::DriveInputs& in, std::int32_t currentShiftRpm);

// q = G2 / G1 for the setup: (spur2 · bell1) / (bell2 · spur1).
Rational speedRatio(const calc::DriveInputs& in);
// Road speed on the rear tyre at an engine rpm in gear g, km/h:
// rpm · π · tyre / G · 60 / 10^6.
PiMultiple roadSpeedKmh(const calc::DriveInputs& in, calc::Gear g, const Rational& rpm);

// The same in a unit: mph is km/h divided by 1.609344 exactly.
PiMultiple roadSpeed(const calc::DriveInputs& in, calc::Gear g, const Rational& rpm, calc::SpeedUnit unit);
// The wheel force at the rear tyre in newtons for a torque in N·m in gear g:
// T · G / r, r the rear tyre's radius (tenths / 20,000 m).
PiMultiple wheelForce(const calc::DriveInputs& in, calc::Gear g, const PiMultiple& torqueNm);

// ---- Where to set it ------------------------------------------------------

// Where the 2nd-gear shoes sit. On the layshaft (most on-road cars) the
// spring sets a layshaft speed, so a change of the 1st-gear pair moves the
// engine rpm of the shift; on the clutch side it sets an engine speed, which
// no gear change moves.
enum class ShoesOn { layshaft, clutch };

// The layshaft's speed at an engine rpm in 1st: rpm × bell ÷ spur.
Rational layshaftRpm(const Rational& engineRpm, calc::Gear first);
// The engine rpm the same spring shifts at after 1st's pair is changed from
// `before` to `after`: layshaft × new spur ÷ new bell (on the clutch side
// unchanged).
Rational shiftAfterRegear(const Rational& engineRpm, calc::Gear before, calc::Gear after, ShoesOn shoes);
// The spring preload that moves a shift from `from` to `to` rpm, as a
// multiple of the present one: (to / from)², the shoes' pull being m·ω²·r.
Rational preloadRatio(const Rational& from, const Rational& to);
// "to shift at 37,130 rpm instead of 39,000, set the spring to 0.906 × its
// present preload": rpm rounded to whole and grouped, the ratio to
// kPreloadDecimals.
std::string preloadSentence(const Rational& to, const Rational& from);

// ---- The force curves as rows ----------------------------------------------

// Columns road_speed_kmh (or _mph), first_gear_force_n, second_gear_force_n:
// the wheel force at the rear tyre in each gear at each road speed where
// either gear's curve has a corner (a point of the table or the highest
// rpm), and at the best shift when one is given, ascending. Where a gear is
// off its curve at that speed its cell is empty (a text cell). A torque
// table's force is straight between these rows; a power table's is not, so
// kPowerSamples rows more are added inside each of its segments. Speeds and
// forces carry π or 1/π: their cells hold the extended value (no exact
// ratio), as the rollouts do. FloatError where the exact arithmetic
// overflows.
inline constexpr int kPowerSamples = 8;
std::vector<calc::Column> forceColumns(calc::SpeedUnit unit);
calc::Sheet forceSheet(const Engine& e, const calc::DriveInputs& in, calc::SpeedUnit unit,
                       const std::optional<Rational>& bestShiftRpm = std::nullopt);

} // namespace engine
