/*
 * Checks engines given as texts, brings them to one kept spelling and packs their point tables
 * into lines and back. The engine library's parser does the reading, but the name first has to
 * pass the garage's own rule for a line. Checking, comparing and rewriting all rest on those same
 * two tests, so they agree on which engines can be read.
 */
#include "engine.h"

#include <algorithm>

#include "calc/quote.h"

namespace garage {

namespace {

std::string_view fieldOf(engine::Refusal::Field f)
{
    using F = engine::Refusal::Field;
    switch (f) {
    case F::name: return enginefield::name;
    case F::notes: return enginefield::notes;
    case F::unit: return enginefield::unit;
    case F::revLimit: return enginefield::revLimit;
    // Trouble with a single rpm or value is reported under the whole table's field; the refusal's
    // description gives the detail.
    case F::points:
    case F::rpm:
    case F::value: break;
    }
    return enginefield::points;
}

} // namespace

std::optional<FieldProblem> checkEngine(const Engine& e)
{
    // The engine library's reader, with the garage's own line rule for the
    // name (a setup names its engine by it).
    if (auto p = lineProblem(e.name, true))
        return FieldProblem{std::string(enginefield::name), *p};
    const engine::Parsed parsed = engine::parseEngine(e);
    if (parsed.engine)
        return std::nullopt;
    // Reached only without an engine; it relies on the parser giving a refusal in that case.
    return FieldProblem{std::string(fieldOf(parsed.refusal->field)), "is refused (" + engine::describe(*parsed.refusal) + ")"};
}

std::optional<FieldProblem> checkKeptEngine(const Engine& e)
{
    if (auto p = checkEngine(e))
        return p;
    // engineOf is dereferenced untested: it applies the same tests checkEngine has just passed.
    const Engine kept = keptTexts(*engineOf(e));
    const std::string_view says = "is not written as Veltrane keeps it";
    if (kept.unit != e.unit)
        return FieldProblem{std::string(enginefield::unit), calc::quoted(e.unit) + " " + std::string(says)};
    if (kept.revLimit != e.revLimit)
        return FieldProblem{std::string(enginefield::revLimit), calc::quoted(e.revLimit) + " " + std::string(says)};
    // Relies on keptTexts giving back as many points as it was given. Points are counted from 1 in
    // the message.
    for (std::size_t i = 0; i < e.points.size(); ++i)
        if (kept.points[i] != e.points[i])
            return FieldProblem{std::string(enginefield::points),
                                "point " + std::to_string(i + 1) + " " + std::string(says)};
    // Unit, rev limit and points are known to match by now, so a difference left over is put down
    // to the notes.
    return kept == e ? std::nullopt
                     : std::optional(FieldProblem{std::string(enginefield::notes), std::string(says)});
}

Engine keptForm(const Engine& e)
{
    const auto parsed = engineOf(e);
    return parsed ? keptTexts(*parsed) : e;
}

std::optional<engine::Engine> engineOf(const Engine& texts)
{
    if (lineProblem(texts.name, true))
        return std::nullopt;
    return engine::parseEngine(texts).engine;
}

Engine keptTexts(const engine::Engine& e)
{
    return engine::textOf(e);
}

bool sameEngine(const Engine& a, const Engine& b)
{
    const auto x = engineOf(a), y = engineOf(b);
    // If either side cannot be read, only identical texts count as the same engine.
    return x && y ? *x == *y : a == b;
}

std::string engineDescription(std::string_view name, std::optional<int> revision)
{
    return "engine " + calc::quoted(name, kMaxLineChars) + (revision ? ", revision " + std::to_string(*revision) : "");
}

std::string pointsText(const std::vector<EnginePoint>& points)
{
    std::string out;
    for (const EnginePoint& p : points) {
        // The line end goes between points, not after the last; an empty table gives an empty
        // text, which reads back as an empty table.
        if (!out.empty())
            out += '\n';
        out += p.rpm;
        out += ' ';
        out += p.value;
    }
    return out;
}

std::optional<std::vector<EnginePoint>> pointsOfText(std::string_view text)
{
    std::vector<EnginePoint> out;
    while (!text.empty()) {
        // Without a further line end, find gives npos and min turns it into the rest of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        const std::size_t space = line.find(' ');
        // Exactly one space is required, so a blank line between points refuses the whole text.
        if (space == std::string_view::npos || line.find(' ', space + 1) != std::string_view::npos)
            return std::nullopt;
        out.push_back({std::string(line.substr(0, space)), std::string(line.substr(space + 1))});
        // Skips the line and its line end: for "31000 0.25" followed by another line, end is 10
        // and 11 bytes go. The cap covers a last line without a line end.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

} // namespace garage
