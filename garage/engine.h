#pragma once

// An engine as the garage keeps it and the share format carries it: its
// name, notes and table, every number the exact decimal text it was saved
// with. What the table means (its units, what it allows) is the engine
// library's; checkEngine asks it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup.h"

namespace garage {

// One row of the table: engine speed in rpm and the torque or power there.
struct EnginePoint {
    std::string rpm, value;
    bool operator==(const EnginePoint&) const = default;
};

struct Engine {
    std::string name;     // unique among the engines not deleted
    std::string notes;
    std::string quantity; // "torque" or "power"
    std::string unit;     // the value's unit, as the engine library names it
    std::vector<EnginePoint> points;
    std::string revLimit; // rpm; empty when the last point is the most it turns

    bool operator==(const Engine&) const = default;
};

// Limits that keep a kept table small: the most points (a 10,000-line
// import fits) and the longest text of one of its numbers.
inline constexpr std::size_t kMaxEnginePoints = 10000;
inline constexpr std::size_t kMaxNumberChars = 40;

// The fields as the share format and the messages name them.
namespace enginefield {
inline constexpr std::string_view name = "name", notes = "notes", quantity = "quantity", unit = "unit",
                                  points = "points", revLimit = "rev_limit";
}

// The first thing wrong with an engine, as checkSetup says it of a setup:
// the field and what is wrong; for the table, which point (from 1).
std::optional<FieldProblem> checkEngine(const Engine& engine);

// Whether two engines are the same engine: the same table, unit, rev limit
// and notes, their numbers compared as values ("0.250" is "0.25").
bool sameEngine(const Engine& a, const Engine& b);

// How a kept engine is named in messages: engine ".21 example", revision 2.
std::string engineDescription(std::string_view name, std::optional<int> revision);

// The table as the garage file keeps it, a line a point: "31000 0.25".
std::string pointsText(const std::vector<EnginePoint>& points);
// Its lines read back; nullopt for a line that is not two numbers' texts.
std::optional<std::vector<EnginePoint>> pointsOfText(std::string_view text);

} // namespace garage
