#pragma once

// Two setups side by side: the fourteen inputs, the seventeen result texts
// and the gearing's key figures, each with what changed from the left
// (the baseline) to the right.

#include <string>
#include <vector>

#include "calc/gearing.h"
#include "calc/inputs.h"

namespace garage {

struct CompareRow {
    std::string name;  // an input's or result's control name, or a key figure's column name
    std::string label; // for people
    std::string left, right; // the texts, full stop as decimal separator
    bool differs = false;    // the texts differ
    // Right minus left in the row's unit, signed: "+2 teeth", "-0.5 mm",
    // "+2.31 km/h", "+0.44 points more rear drive". Empty when the texts
    // are equal or a side could not be computed.
    std::string delta;
    // What the bare numbers of left and right count, "" where the texts say
    // it themselves or it has none: "teeth", "mm", "km/h".
    std::string unit;
};

struct Comparison {
    std::vector<CompareRow> inputs;  // fourteen, in input order
    std::vector<CompareRow> results; // seventeen, in result order
    std::vector<CompareRow> figures; // top speeds, rollouts, ratio gap, rpm after the shift
    calc::SpeedUnit unit = calc::SpeedUnit::kmh;
};

// With mph the speeds (the results speed1 and speed2, the top speeds among
// the figures) are in miles per hour, the figures' names ending in _mph.
Comparison compare(const calc::StoredInputs& left, const calc::StoredInputs& right,
                   calc::SpeedUnit unit = calc::SpeedUnit::kmh);

// The same rows in the order people read them (calc::kInputReadingOrder,
// calc::kResultReadingOrder), the results by the names the other tables use
// (calc::resultKey, speeds in the comparison's unit); the inputs keep the
// names --set and the share format take.
Comparison inReadingOrder(const Comparison& c);

class Garage;

// One side's setup and the garage engine it names (empty for none).
struct EngineSide {
    calc::StoredInputs inputs{};
    std::string engine;
};
// Two rows after the key figures: "engine", the engine each side names
// ("none" for none), and "best_shift_rpm", the best shift with it at the
// side's engine speed, rounded to whole rpm ("no engine", "engine not in the
// garage" or "refused" where there is none), its change signed in rpm.
// GarageError (unsoundEngine) for an engine changed outside the program.
void addEngineRows(Garage& garage, const EngineSide& left, const EngineSide& right, Comparison& c);

// The change of one input in its unit, exact: "+2 teeth", "-1 tooth",
// "+0.5 mm", "+500 rpm", "+3 points more rear drive"; "" when equal.
std::string inputDelta(const calc::InputInfo& info, std::int32_t left, std::int32_t right);

} // namespace garage
