#pragma once

// An engine as the garage keeps it and the share format carries it: the
// engine library's texts (name, notes, unit key, the table's numbers as
// written, the rev limit), checked by the engine library's one reader.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "setup.h"

namespace garage {

using Engine = engine::EngineText;
using EnginePoint = engine::PointText;

// The fields as the share format and the messages name them.
namespace enginefield {
inline constexpr std::string_view name = "name", notes = "notes", unit = "unit", points = "points",
                                  revLimit = "rev_limit";
}

// The first thing wrong with an engine, as checkSetup says it of a setup:
// the field, and the engine library's reason (naming the point).
std::optional<FieldProblem> checkEngine(const Engine& engine);

// checkEngine, and the texts as the garage writes them (keptTexts): a file
// holding anything else (a unit by its symbol, a number with blanks around
// it) was changed outside Veltrane.
std::optional<FieldProblem> checkKeptEngine(const Engine& engine);
// The texts the garage keeps for an engine given as texts: keptTexts of it
// where it reads, else the texts as given (for checkEngine to refuse).
Engine keptForm(const Engine& engine);

// The engine read from its texts; nothing when checkEngine refuses it.
std::optional<engine::Engine> engineOf(const Engine& texts);

// The texts the garage keeps for an engine: its unit by its key, a decimal
// comma written as a point.
Engine keptTexts(const engine::Engine& e);

// Whether two engines are the same engine: the same name, notes, unit, rev
// limit and table, their numbers compared as values ("0.250" is "0.25").
bool sameEngine(const Engine& a, const Engine& b);

// How a kept engine is named in messages: engine ".21 example", revision 2.
std::string engineDescription(std::string_view name, std::optional<int> revision);

// The table as the garage file keeps it, a line a point: "31000 0.25".
std::string pointsText(const std::vector<EnginePoint>& points);
// Its lines read back; nothing for a line that is not two texts beside a space.
std::optional<std::vector<EnginePoint>> pointsOfText(std::string_view text);

} // namespace garage
