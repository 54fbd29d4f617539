#pragma once

// An engine: a named table of engine speed against torque or power, read
// from exact decimals, and what follows from it.
//
// Usage:
//
//     engine::EngineText t;                 // texts as a file or a person has them
//     t.name = "My .21";
//     t.unit = "Nm";                        // unitKey(): Nm Nmm oz-in kgf-cm W kW hp PS
//     t.points = {{"20000", "0.40"}, {"31000", "0.46"}, {"40000", "0.30"}};
//     t.revLimit = "";                      // empty: the last point
//     engine::Parsed p = engine::parseEngine(t);
//     if (!p.engine) { show(engine::describe(*p.refusal)); return; }  // "point 2: rpm ..."
//     const engine::Engine& e = *p.engine;
//     engine::Peak pt = engine::peakTorque(e);   // N·m; pt.rpm exact, engine::shownText(pt.value, u)
//     engine::EngineText back = engine::textOf(e); // the very texts that were read
//
// The best shift and where to set it are in engine/bestshift.h, the CSV
// import in engine/csvimport.h, the shipped examples in engine/examples.h.
//
// The model: between two points the curve is a straight line in the table's
// own quantity (torque for a torque table, power for a power table); beyond
// the first and the last point there is no curve, and the engine turns at most
// to the last point or to a lower rev limit. Units convert exactly by their
// stated factors (unitFactor) and P = T · 2π · n / 60; a quantity that carries
// π is kept as an exact ratio times π or 1/π (PiMultiple) and rounded for
// reading once, between two rational bounds of π (roundedText).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/rational.h"
#include "calc/sheet.h"

namespace engine {

using calc::Rational;

// ---- Exact decimals ------------------------------------------------------

// A decimal as it was written ("0.250", text kept for writing back) and its
// exact value. Two decimals are equal when their values are.
struct Decimal {
    std::string text;
    Rational value;
    friend bool operator==(const Decimal& a, const Decimal& b) { return a.value == b.value; }
};

// The digits a table value may have: at most this many before the point and
// after it. Plain decimals only: no sign, no exponent, no separators; a
// decimal comma only where the caller allows it (a semicolon-separated file).
inline constexpr int kMostWholeDigits = 15;
inline constexpr int kMostDecimals = 9;

// Reads a non-negative decimal ("31000", "0.25", ".5" is refused). Returns
// the reason it is not one ("is not a number", "has more than 9 decimals",
// "is negative"), or an empty text. With decimalComma a ',' is read as the
// point and written back as '.'.
std::string parseDecimal(std::string_view text, Decimal& out, bool decimalComma = false);

// ---- Units ---------------------------------------------------------------

enum class Quantity { torque, power };
enum class Unit { Nm, Nmm, ozIn, kgfCm, W, kW, hp, PS };
inline constexpr Unit kUnits[] = {Unit::Nm, Unit::Nmm, Unit::ozIn, Unit::kgfCm,
                                  Unit::W,  Unit::kW,  Unit::hp,   Unit::PS};

Quantity quantityOf(Unit u);
// For files and options: "Nm", "Nmm", "oz-in", "kgf-cm", "W", "kW", "hp", "PS".
std::string_view unitKey(Unit u);
// For people: "N·m", "N·mm", "oz-in", "kgf·cm", "W", "kW", "hp", "PS".
std::string_view unitSymbol(Unit u);
// A unit by its key or symbol, exactly as written (case matters: "PS", "kW").
std::optional<Unit> unitNamed(std::string_view name);
// "Nm, Nmm, oz-in, kgf-cm, W, kW, hp, PS": the keys, for help and refusals.
std::string unitKeyList();
// One of the unit in N·m (torque) or W (power), exactly:
// N·mm 1/1000; oz-in 0.028349523125 kg × 9.80665 m/s² × 0.0254 m
// = 0.00706155181422604375; kgf·cm 0.0980665; kW 1000;
// hp 550 ft·lbf/s = 745.69987158227022; PS 75 kgf·m/s = 735.49875.
Rational unitFactor(Unit u);

// ---- Decimals shown --------------------------------------------------------

// What follows from a table is shown rounded once from its exact value, half
// away from zero, with these decimals in every view (the command line, the
// charts' labels and ticks, the window), so that a figure reads the same
// wherever it appears. The table's own numbers are shown as written.
//
// A torque or power in u: about 0.0001 N·m or 0.1 W in every unit
// (N·m 4, N·mm 1, oz-in 2, kgf·cm 3; W 1, kW 4, hp 4, PS 4).
int unitDecimals(Unit u);
inline constexpr int kRpmDecimals = calc::kRpmDecimals;     // engine speed, as every rpm
inline constexpr int kSpeedDecimals = calc::kSpeedDecimals; // road speed, as every speed
inline constexpr int kForceDecimals = 2;                    // wheel force at the rear tyre, N
inline constexpr int kPreloadDecimals = 3;                  // the spring's preload ratio

// ---- Quantities with π ---------------------------------------------------

// coefficient × π^piPower (piPower -1, 0 or 1): power from torque and
// torque from power, exactly.
struct PiMultiple {
    Rational coefficient;
    int piPower = 0;
    calc::ext value() const; // one rounding of the coefficient, one of π, one product
    friend bool operator==(const PiMultiple&, const PiMultiple&) = default;
};
// Rounded once to the nearest, half away from zero (a half cannot happen
// where π is a factor of a non-zero value): the value is bracketed between
// rational bounds of π of growing precision until both bounds round alike.
// Only if the bounds' ratios would overflow first is the extended value
// rounded instead.
std::string roundedText(const PiMultiple& v, int decimals);
// A torque (N·m) or power (W) in another unit of its quantity.
PiMultiple inUnit(const PiMultiple& si, Unit u);
// Power in W at rpm from torque in N·m (T·π·n/30), and back.
PiMultiple powerFromTorque(const PiMultiple& torqueNm, const Rational& rpm);
PiMultiple torqueFromPower(const PiMultiple& powerW, const Rational& rpm);
// A torque in N·m or a power in W (as torqueAt, powerAt and Peak give them)
// in u, rounded once to unitDecimals(u): "0.4600" for 0.46 N·m in N·m.
std::string shownText(const PiMultiple& si, Unit u);

// ---- The engine ----------------------------------------------------------

struct Point {
    Decimal rpm;
    Decimal value; // in the engine's unit
    friend bool operator==(const Point&, const Point&) = default;
};

// Sizes the reader accepts.
inline constexpr std::size_t kMostPoints = 100000;
inline constexpr std::size_t kMostNameBytes = 200;
inline constexpr std::size_t kMostNotesBytes = 20000;

class Engine {
public:
    const std::string& name() const noexcept { return name_; }
    const std::string& notes() const noexcept { return notes_; }
    Unit unit() const noexcept { return unit_; }
    Quantity quantity() const noexcept { return quantityOf(unit_); }
    const std::vector<Point>& points() const noexcept { return points_; }
    const std::optional<Decimal>& revLimit() const noexcept { return revLimit_; }

    // The curve runs from the first point's rpm to the last point's, or to a
    // rev limit below it.
    const Rational& lowestRpm() const noexcept { return points_.front().rpm.value; }
    Rational highestRpm() const;

    // The table's own quantity at rpm, in its unit, on the straight line
    // between the points around it; none outside lowestRpm..highestRpm.
    std::optional<Rational> valueAt(const Rational& rpm) const;
    // Torque in N·m and power in W there.
    std::optional<PiMultiple> torqueAt(const Rational& rpm) const;
    std::optional<PiMultiple> powerAt(const Rational& rpm) const;

    friend bool operator==(const Engine&, const Engine&) = default;

private:
    // Only parseEngine makes one: an engine always has a valid table.
    Engine() = default;
    friend struct Builder;
    std::string name_, notes_;
    Unit unit_ = Unit::Nm;
    std::vector<Point> points_;
    std::optional<Decimal> revLimit_;
};

// The curve read upwards, for a sweep of many rpm: each rpm's segment is
// found from the last one's, so values at ascending rpm cost one pass over
// the table (an rpm below the last one asked starts again from the first
// point). The values are exactly those of Engine::valueAt, torqueAt and
// powerAt. The engine must outlive it.
class CurveWalk {
public:
    explicit CurveWalk(const Engine& e) noexcept : e_(&e) {}
    std::optional<Rational> valueAt(const Rational& rpm);
    std::optional<PiMultiple> torqueAt(const Rational& rpm);
    // Torque in N·m and power in W at one rpm, from one value.
    struct TorqueAndPower {
        PiMultiple torque, power;
    };
    std::optional<TorqueAndPower> at(const Rational& rpm);

private:
    const Engine* e_;
    std::size_t segment_ = 0; // the point at or below the last rpm asked
};

// The texts of an engine: what the garage, the share format, the CSV import
// and the window hold.
struct PointText {
    std::string rpm, value;
    friend bool operator==(const PointText&, const PointText&) = default;
};
struct EngineText {
    std::string name, notes;
    std::string unit = "Nm"; // a key or symbol of unitNamed
    std::vector<PointText> points;
    std::string revLimit; // empty for none
    friend bool operator==(const EngineText&, const EngineText&) = default;
};

// Why an engine was refused: a plain reason and, where it is one point's, the
// point's index (0 for the first) and which of its values.
struct Refusal {
    enum class Field { name, notes, unit, revLimit, points, rpm, value };
    Field field;
    std::string reason; // "rpm 31000 is not above the point before it (31000 rpm)"
    std::optional<std::size_t> point;
};
// "point 3: ...", or the reason alone where no point is named.
std::string describe(const Refusal& r);

struct Parsed {
    std::optional<Engine> engine;
    std::optional<Refusal> refusal; // exactly one of the two
};

// The one way to make an engine: every reader goes through it. Refuses an
// empty or over-long name, invalid UTF-8 or control characters in the name
// (notes may hold line breaks and tabs), an unknown unit, fewer than two points or more
// than kMostPoints, an rpm that is not a decimal, zero, or not above the one
// before it, a value that is not a decimal or is not above zero (a zero
// torque or power point would say the engine gives nothing there, which a
// measured table does not mean), a rev limit that is not a decimal, is not
// above the first point or lies above the last. With decimalComma the
// values may use ',' as their point (kept as '.').
Parsed parseEngine(const EngineText& text, bool decimalComma = false);

// The texts it was read from (a decimal comma written as '.').
EngineText textOf(const Engine& e);

// ---- Derived -------------------------------------------------------------

struct Peak {
    Rational rpm;
    PiMultiple value;     // torque in N·m or power in W
    bool atPoint = true;  // false: between two points of the table
};
// The highest torque and power on the curve up to highestRpm; where several
// rpm give it, the lowest of them. A torque table's torque and a power
// table's power peak at a point; the power of a torque table, n·T(n) on a
// straight T, can peak inside a segment (at -a / 2b of T = a + b·n), and
// the torque of a power table, P(n) / n on a straight P, is monotonic in
// every segment and so peaks at a point (or at the rev limit).
Peak peakTorque(const Engine& e);
Peak peakPower(const Engine& e);

} // namespace engine
