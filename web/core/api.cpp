/*
 * Answers named requests, a function name and a JSON object as text, with JSON text. The name
 * picks a handler from kFunctions; the handler reads its members through small checking readers,
 * hands scaled integers to the calc, garage and report code, and builds the answer. A reader that
 * meets a malformed member throws BadRequest, which call turns into an object with an "error"
 * text. Wrong input values and refused shared items can instead come back as data that says which
 * field is at fault. Values cross as decimal texts, not JSON numbers, and no request leaves state
 * behind for the next.
 */
#include "api.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "calc/decimaltext.h"
#include "calc/drive.h"
#include "calc/gearing.h"
#include "calc/inputs.h"
#include "calc/presets.h"
#include "calc/requestoption.h"
#include "calc/sheet.h"
#include "calc/solve.h"
#include "calc/valuelists.h"
#include "garage/engine.h"
#include "garage/setup.h"
#include "garage/share.h"
#include "report/commands.h"
#include "report/document.h"

namespace webcore {
namespace {

using json = nlohmann::ordered_json;

using report::jsonObject;

// A request that does not say what the function needs; its text is the answer's error.
struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Declared ahead of its definition because readInputs uses it first.
const std::string& decimalSeparatorOf(const json& req);

// A member that must be a text, if present.
std::optional<std::string> optionalText(const json& req, std::string_view key)
{
    // A null member counts as absent, so a caller may send null for a choice that is not made.
    const auto it = req.find(key);
    if (it == req.end() || it->is_null())
        return std::nullopt;
    // A JSON number is refused too: 5 must come as "5", so that the decimal parser sees what was
    // typed.
    if (!it->is_string())
        throw BadRequest("\"" + std::string(key) + "\" is not a text");
    return it->get<std::string>();
}

// The required form of optionalText: null is reported as missing as well, but an empty text passes
// and is left for the caller to judge.
std::string text(const json& req, std::string_view key)
{
    auto t = optionalText(req, key);
    if (!t)
        throw BadRequest("\"" + std::string(key) + "\" is missing");
    return *t;
}

// Missing and null both read as false. The text "true" or the number 1 is refused rather than
// converted.
bool flag(const json& req, std::string_view key)
{
    const auto it = req.find(key);
    if (it == req.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        throw BadRequest("\"" + std::string(key) + "\" is not true or false");
    return it->get<bool>();
}

// The reference points into req, so req must outlive its use. Unlike the optional readers, this
// one refuses null.
const json& object(const json& req, std::string_view key)
{
    const auto it = req.find(key);
    if (it == req.end() || !it->is_object())
        throw BadRequest("\"" + std::string(key) + "\" is not an object");
    return *it;
}

// Tyres are stored in tenths and the other kinds in whole units, so a stored 625 is 62.5 for a
// tyre but 625 for a gear. Reading and writing both go through this, which keeps the two scales
// equal.
int decimalsOf(const calc::InputInfo& info)
{
    return info.kind == calc::InputKind::tyreTenths ? 1 : 0;
}

// Takes no separator from a request, so the stored values in an answer do not follow the request's
// "decimalSeparator".
std::string storedText(const calc::InputInfo& info, std::int32_t stored)
{
    return calc::decimalText(stored, decimalsOf(info));
}

// A value as typed, in 10^-decimals units; the problem as a text, else empty.
std::string scaledValue(std::string_view typed, int decimals, std::string_view separator, std::int64_t& scaled)
{
    // Parses into 64 bits and then refuses what does not fit 32, so callers can narrow the result
    // without loss. With one decimal, "214748364.8" becomes 2147483648, one above the largest
    // 32-bit value, and is out of range. The problem is the tail of a sentence, such as "is out of
    // range"; callers put the value's name in front.
    std::string problem = calc::parseDecimal(typed, decimals, separator, scaled);
    if (problem.empty() && (scaled < std::numeric_limits<std::int32_t>::min() ||
                            scaled > std::numeric_limits<std::int32_t>::max()))
        problem = "is out of range";
    return problem;
}

// The stored values are complete only while problems is empty: an input with a problem keeps its
// initial value in stored, so look at problems first.
struct ReadInputs {
    calc::StoredInputs stored{};
    json problems = json::array();
};

// The fourteen inputs by control name, each as typed; every one is needed.
ReadInputs readInputs(const json& req)
{
    const json& given = object(req, "inputs");
    const std::string& separator = decimalSeparatorOf(req);
    ReadInputs r;
    // This pass must come before the next one: it throws for unknown names, which the next pass
    // would not notice, and for values that are not texts, which the next pass reads without
    // checking. Only the exact name is accepted, even where findInput finds an input by another
    // spelling, so one input cannot be given under two names.
    for (const auto& [key, value] : given.items()) {
        const calc::InputInfo* info = calc::findInput(key);
        if (!info || info->name != key)
            throw BadRequest("\"" + key + "\" is not an input");
        if (!value.is_string())
            throw BadRequest("input \"" + key + "\" is not a text");
    }
    // Goes through the known inputs rather than the given ones, so missing inputs are noticed and
    // the problems come in kInputs order, whatever the order in the request. It collects every
    // problem instead of stopping at the first.
    for (const calc::InputInfo& info : calc::kInputs) {
        const auto it = given.find(info.name);
        std::string problem;
        std::int64_t v = 0;
        if (it == given.end())
            problem = "is missing";
        else
            problem = scaledValue(it->get<std::string>(), decimalsOf(info), separator, v);
        // Checked only after a clean parse; otherwise v may not hold the typed value and the first
        // problem would be overwritten.
        if (problem.empty() && !info.range.contains(v))
            problem = "is out of range";
        if (!problem.empty()) {
            r.problems.push_back(jsonObject({{"name", info.name},
                                             {"label", info.label},
                                             {"message", problem + "; allowed: " + garage::allowedRange(info)}}));
            continue;
        }
        r.stored[calc::indexOf(info.input)] = static_cast<std::int32_t>(v);
    }
    return r;
}

// The inputs, or BadRequest saying the first that is wrong, for the
// functions that show no results of their own without them.
calc::StoredInputs validInputs(const json& req)
{
    // Turns the first problem, in kInputs order, into one sentence: label, message and a full
    // stop, as in "<label> is missing; allowed: <range>."
    ReadInputs r = readInputs(req);
    if (!r.problems.empty()) {
        const json& p = r.problems.front();
        throw BadRequest(p["label"].get<std::string>() + " " + p["message"].get<std::string>() + ".");
    }
    return r.stored;
}

// Returns a reference either to the static point or into req, so the result is valid only as long
// as the request is. The static is what lets the default be returned by reference.
const std::string& decimalSeparatorOf(const json& req)
{
    static const std::string point = ".";
    const auto it = req.find("decimalSeparator");
    if (it == req.end() || it->is_null())
        return point;
    if (!it->is_string())
        throw BadRequest("\"decimalSeparator\" is not a text");
    return it->get_ref<const std::string&>();
}

// Kilometres per hour when no unit is given. The text must match a suffix exactly; fnUnits lists
// the same suffixes.
calc::SpeedUnit unitOf(const json& req)
{
    const std::string u = optionalText(req, "unit").value_or(std::string(calc::unitSuffix(calc::SpeedUnit::kmh)));
    for (calc::SpeedUnit unit : {calc::SpeedUnit::kmh, calc::SpeedUnit::mph})
        if (u == calc::unitSuffix(unit))
            return unit;
    throw BadRequest("\"unit\" is neither \"kmh\" nor \"mph\"");
}

// Only a missing or null text gives the default wording; an empty one is passed on as it is.
std::string describedOf(const json& req)
{
    return optionalText(req, "described").value_or("the setup");
}

// Parsed with no decimals and checked only against 32 bits; a choice with a narrower range belongs
// in optionValue.
std::int32_t wholeNumber(const json& req, std::string_view key, std::string_view what)
{
    std::int64_t v = 0;
    const std::string problem = scaledValue(text(req, key), 0, decimalSeparatorOf(req), v);
    if (!problem.empty())
        throw BadRequest(std::string(what) + " " + problem + ".");
    return static_cast<std::int32_t>(v);
}

// A request choice typed with its decimals, checked against its range.
std::int32_t optionValue(const json& req, std::string_view key, const calc::RequestOption& option,
                         std::string_view what)
{
    // Without a typed value the option's standard is returned as it stands, already in scaled
    // units. An empty text is not the same as none: it goes to the parser like any other.
    const auto typed = optionalText(req, key);
    if (!typed)
        return option.standard;
    std::int64_t v = 0;
    std::string problem = scaledValue(*typed, option.decimals, decimalSeparatorOf(req), v);
    // The option's bounds are in the same 10^-decimals units as v: with two decimals, a minimum of
    // 50 stands for 0.50.
    if (problem.empty() && (v < option.minimum || v > option.maximum))
        problem = "is out of range";
    if (!problem.empty())
        throw BadRequest(std::string(what) + " " + problem + "; allowed: " + calc::allowedText(option) + ".");
    return static_cast<std::int32_t>(v);
}

// Each number is sent as text in the option's own decimals, the form optionValue reads back.
json optionJson(const calc::RequestOption& o)
{
    return jsonObject({{"option", o.option},
                       {"label", o.label},
                       {"unit", o.unit},
                       {"decimals", std::to_string(o.decimals)},
                       {"minimum", calc::optionValueText(o, o.minimum)},
                       {"maximum", calc::optionValueText(o, o.maximum)},
                       {"default", calc::optionValueText(o, o.standard)},
                       {"step", calc::optionValueText(o, o.step)},
                       {"allowed", calc::allowedText(o)}});
}

// These cells stand outside the table and have no column of their own, so a default column decides
// how they are shown.
json cellsOf(const std::vector<report::Document::Extra>& extras)
{
    json out = json::array();
    calc::Column plain;
    for (const auto& e : extras)
        out.push_back(jsonObject({{"name", e.name}, {"caption", e.caption}, {"unit", e.unit},
                                  {"text", calc::shownText(plain, e.cell)}}));
    return out;
}

// A document as people read it: the rows' texts rounded for reading, as the
// workbench's tables show them.
json documentJson(const report::Document& doc)
{
    const calc::Sheet sheet = calc::readableSheet(doc.sheet);
    json columns = json::array();
    // A column without a label is headed by its name, so the answer's label is blank only if both
    // are.
    for (const calc::Column& c : sheet.columns)
        columns.push_back(
            jsonObject({{"name", c.name}, {"label", c.label.empty() ? c.name : c.label}, {"unit", c.unit}}));
    json rows = json::array();
    for (const auto& row : sheet.rows) {
        json cells = json::array();
        // Cells and columns are matched by position, so a row must not hold more cells than the
        // sheet has columns.
        for (std::size_t c = 0; c < row.size(); ++c)
            cells.push_back(calc::shownText(sheet.columns[c], row[c]));
        rows.push_back(std::move(cells));
    }
    return jsonObject({{"command", doc.command}, {"title", doc.title},     {"columns", std::move(columns)},
                       {"rows", std::move(rows)}, {"heading", cellsOf(doc.heading)}, {"extras", cellsOf(doc.extras)},
                       {"notes", doc.notes}});
}

json fnInputs(const json&)
{
    const calc::StoredInputs defaults = garage::defaultInputs();
    json inputs = json::array();
    for (const calc::InputInfo& info : calc::kInputs) {
        // Indexed by the value of calc::InputKind: the names must stay in the enum's order, and a
        // new kind needs an entry here or the lookup runs past the end.
        static constexpr const char* kinds[] = {"teeth", "tyreTenths", "engineRpm", "percent"};
        inputs.push_back(jsonObject({{"name", info.name},
                                     {"alias", info.alias},
                                     {"label", info.label},
                                     {"kind", kinds[static_cast<int>(info.kind)]},
                                     {"unit", calc::kindUnit(info.kind)},
                                     {"decimals", std::to_string(decimalsOf(info))},
                                     {"minimum", storedText(info, info.range.minimum)},
                                     {"maximum", storedText(info, info.range.maximum)},
                                     {"step", storedText(info, info.range.step)},
                                     {"default", storedText(info, defaults[calc::indexOf(info.input)])},
                                     {"allowed", garage::allowedRange(info)}}));
    }
    // The inputs above come in kInputs order; this separate list of names tells a page in which
    // order to present them. The results are treated the same way below.
    json order = json::array();
    for (calc::Input i : calc::kInputReadingOrder)
        order.push_back(calc::inputInfo(i).name);
    json results = json::array();
    // Casting the counter to calc::Result relies on the results being numbered from 0 without
    // gaps.
    for (int r = 0; r < calc::kResultCount; ++r) {
        const auto result = static_cast<calc::Result>(r);
        results.push_back(jsonObject({{"name", calc::resultName(result)},
                                      {"label", calc::resultLabel(result)},
                                      {"caption", calc::resultCaption(result)}}));
    }
    json resultOrder = json::array();
    for (calc::Result r : calc::kResultReadingOrder)
        resultOrder.push_back(calc::resultName(r));
    return jsonObject({{"inputs", std::move(inputs)},
                       {"readingOrder", std::move(order)},
                       {"results", std::move(results)},
                       {"resultReadingOrder", std::move(resultOrder)}});
}

json fnPresets(const json&)
{
    json presets = json::array();
    for (int p = 0; p < calc::kPresetCount; ++p) {
        const calc::PresetRow& row = *calc::presetRow(p);
        json values = json::object();
        // Cell c of a preset belongs to the input kPresetColumns[c]. Inputs outside those columns
        // do not appear in the values, so a preset need not fill in a whole setup.
        for (std::size_t c = 0; c < row.size(); ++c) {
            const calc::InputInfo& info = calc::inputInfo(calc::kPresetColumns[c]);
            values[std::string(info.name)] = storedText(info, row[c]);
        }
        presets.push_back(jsonObject({{"name", calc::presetName(p)}, {"values", std::move(values)}}));
    }
    return jsonObject({{"presets", std::move(presets)}});
}

json fnUnits(const json&)
{
    json units = json::array();
    for (calc::SpeedUnit u : {calc::SpeedUnit::kmh, calc::SpeedUnit::mph})
        units.push_back(jsonObject({{"unit", calc::unitSuffix(u)}, {"name", calc::unitName(u)}}));
    return jsonObject({{"units", std::move(units)}});
}

json fnStep(const json& req)
{
    const std::string name = text(req, "name");
    const calc::InputInfo* info = calc::findInput(name);
    if (!info || info->name != name)
        throw BadRequest("\"" + name + "\" is not an input");
    std::int64_t v = 0;
    // The typed value need not be within the input's range, only readable and within 32 bits; the
    // clamp below brings it back.
    const std::string problem = scaledValue(text(req, "value"), decimalsOf(*info), decimalSeparatorOf(req), v);
    if (!problem.empty())
        throw BadRequest(std::string(info->label) + " " + problem + ".");
    const std::string by = text(req, "by");
    if (by != "1" && by != "-1")
        throw BadRequest("\"by\" is neither \"1\" nor \"-1\"");
    // As a spin box steps: one step, held within the range.
    v += (by == "1" ? 1 : -1) * static_cast<std::int64_t>(info->range.step);
    // With a range of 10 to 50 and a step of 1, a typed 80 stepped down becomes 79 and is then
    // held at 50. The sum is made in 64 bits, so a step from the edge of 32 bits cannot overflow.
    v = std::clamp<std::int64_t>(v, info->range.minimum, info->range.maximum);
    // Written with the request's own separator, so the text can be sent back as the next "value".
    return jsonObject({{"value", calc::decimalText(v, decimalsOf(*info), decimalSeparatorOf(req))}});
}

// Collects the texts recalculate hands out, indexed by result. An entry that is never set stays
// empty, which keeps "no text" apart from an empty text.
class Texts final : public calc::TextSink {
public:
    void setText(calc::Result which, std::string_view text) override
    {
        texts[static_cast<std::size_t>(which)] = std::string(text);
    }
    std::array<std::optional<std::string>, calc::kResultCount> texts;
};

json fnRecalculate(const json& req)
{
    ReadInputs r = readInputs(req);
    json out;
    // With any input wrong nothing is calculated: the answer has "problems" and "error" but no
    // "results".
    if (!r.problems.empty()) {
        out["problems"] = std::move(r.problems);
        out["error"] = "Some inputs are not valid.";
        return out;
    }
    Texts texts;
    std::string error;
    // Caught here rather than in call, so that texts set before the failure still reach the
    // answer, next to the error.
    try {
        calc::recalculate(calc::driveInputs(r.stored), texts, decimalSeparatorOf(req));
    } catch (const std::exception& e) {
        error = e.what();
    }
    json results = json::array();
    for (int i = 0; i < calc::kResultCount; ++i) {
        const auto result = static_cast<calc::Result>(i);
        const auto& t = texts.texts[static_cast<std::size_t>(i)];
        // A result without a text is sent as null; the list has an entry for each result even
        // after a failure.
        results.push_back(jsonObject({{"name", calc::resultName(result)},
                                      {"caption", calc::resultCaption(result)},
                                      {"text", t ? json(*t) : json()}}));
    }
    out["results"] = std::move(results);
    if (!error.empty())
        out["error"] = error;
    return out;
}

std::vector<std::int32_t> listOf(const json& req, std::string_view key, const calc::Range& range,
                                 std::string_view what)
{
    std::vector<std::int32_t> values;
    const std::string problem = calc::parseList(text(req, key), range, values);
    if (!problem.empty())
        throw BadRequest(std::string(what) + " " + problem + ".");
    return values;
}

json fnGearTable(const json& req)
{
    const calc::StoredInputs setup = validInputs(req);
    report::TableChoices c;
    // contains must be asked first: operator[] on a const json must not be given a missing key. A
    // list left out keeps the default of TableChoices.
    if (req.contains("clutchBells") && !req["clutchBells"].is_null())
        c.clutchBells = listOf(req, "clutchBells", calc::inputInfo(calc::Input::klokgear1).range, "Clutch bells");
    if (req.contains("spurGears") && !req["spurGears"].is_null())
        c.spurGears = listOf(req, "spurGears", calc::inputInfo(calc::Input::bakgear1).range, "Spur gears");
    if (const auto slot = optionalText(req, "slot")) {
        if (*slot == "first")
            c.slot = calc::GearSlot::first;
        else if (*slot == "second")
            c.slot = calc::GearSlot::second;
        else
            throw BadRequest("\"slot\" is neither \"first\" nor \"second\"");
        // Read only together with a slot; without one, "shiftRpm" has no effect and is not
        // checked.
        if (optionalText(req, "shiftRpm"))
            c.shiftRpm = wholeNumber(req, "shiftRpm", "The shift engine speed");
    }
    c.unit = unitOf(req);
    c.sort = optionalText(req, "sort");
    c.descending = flag(req, "descending");
    if (req.contains("near") && !req["near"].is_null()) {
        const json& near = object(req, "near");
        // The target is held with six decimals, so 52.5 becomes 52500000. It is parsed straight
        // into 64 bits: through scaledValue, targets above about 2147 would be refused.
        report::TableChoices::Near n{text(near, "column"), 0, 6};
        const std::string problem = calc::parseDecimal(text(near, "value"), n.decimals, decimalSeparatorOf(req),
                                                       n.scaled);
        if (!problem.empty())
            throw BadRequest("The target value " + problem + ".");
        // Each sets the order of the rows, so only one can be given.
        if (c.sort)
            throw BadRequest("\"sort\" and \"near\" exclude each other");
        c.near = std::move(n);
    }
    // Set only when given, so the standard value in TableChoices stands otherwise, not that of
    // kTableLimit.
    if (optionalText(req, "limit"))
        c.limit = static_cast<std::size_t>(optionValue(req, "limit", calc::kTableLimit, "The row limit"));
    report::Document doc;
    try {
        // Column names in the choices are not checked before this point; an unknown one surfaces
        // as NoColumn and is answered with the names allowed.
        doc = report::tableDocument(setup, describedOf(req), c);
    } catch (const report::NoColumn& e) {
        throw BadRequest("No column \"" + e.column + "\" in the table; allowed: " + e.allowed + ".");
    }
    json out = documentJson(doc);
    // Built from the same setup and choices as the document, so the sentence and the rows describe
    // the same table.
    out["sentence"] = report::tableSentence(report::tableRequest(setup, c));
    return out;
}

json fnShift(const json& req)
{
    const calc::StoredInputs setup = validInputs(req);
    // Without a shift speed of its own, the request uses the engine speed in the setup.
    const std::int32_t shiftRpm = optionalText(req, "shiftRpm")
                                      ? wholeNumber(req, "shiftRpm", "The shift engine speed")
                                      : setup[calc::indexOf(calc::Input::enginerpm)];
    return documentJson(report::shiftDocument(setup, describedOf(req), shiftRpm, unitOf(req)));
}

// Describes the same option constants that fnSolve checks against, so the limits a page shows and
// those enforced stay equal.
json fnSolveOptions(const json&)
{
    json pulleys = json::array();
    for (const calc::InputInfo& info : calc::kInputs)
        if (calc::isPulley(info.input))
            pulleys.push_back(jsonObject({{"name", info.name}, {"label", info.label}}));
    return jsonObject({{"want", optionJson(calc::kSolveWant)},
                       {"tolerance", optionJson(calc::kSolveTolerance)},
                       {"limit", optionJson(calc::kSolveLimit)},
                       {"pulleys", std::move(pulleys)},
                       {"mostVaried", std::to_string(calc::kMaxVaried)}});
}

json fnSolve(const json& req)
{
    const calc::StoredInputs setup = validInputs(req);
    calc::SolveRequest r;
    // optionValue returns the value in the option's own decimals, so kSolveWant and
    // kSolveTolerance must have two for these fields to be hundredths: "2.50" gives 250.
    r.wantHundredths = optionValue(req, "want", calc::kSolveWant, "The wanted drive");
    r.toleranceHundredths = optionValue(req, "tolerance", calc::kSolveTolerance, "The tolerance");
    r.limit = static_cast<std::size_t>(optionValue(req, "limit", calc::kSolveLimit, "The row limit"));
    r.keepGearing = flag(req, "keepGearing");
    // Required, unlike the choices above: a missing or null list is refused.
    const auto vary = req.find("vary");
    if (vary == req.end() || !vary->is_array())
        throw BadRequest("\"vary\" is not a list");
    for (const json& v : *vary) {
        if (!v.is_object())
            throw BadRequest("an entry of \"vary\" is not an object");
        const std::string name = text(v, "pulley");
        const calc::InputInfo* info = calc::findInput(name);
        if (!info || info->name != name || !calc::isPulley(info->input))
            throw BadRequest("\"" + name + "\" is not a pulley");
        // Each pulley's values are checked against its own range, and its label opens the message
        // if one is wrong.
        r.vary.push_back({info->input, listOf(v, "values", info->range, std::string(info->label))});
    }
    return documentJson(report::solveDocument(setup, describedOf(req), r, unitOf(req)));
}

json setupJson(const garage::Setup& s)
{
    json inputs = json::object();
    for (const calc::InputInfo& info : calc::kInputs)
        inputs[std::string(info.name)] = storedText(info, s.inputs[calc::indexOf(info.input)]);
    // An empty temperature means none was noted, which fnWriteShare reads back the same way; 215
    // tenths is sent as 21.5.
    return jsonObject({{"name", s.name},
                       {"car", s.car},
                       {"track", s.track},
                       {"date", s.date},
                       {"surface", s.surface},
                       {"temperature", s.temperatureTenths ? calc::tenthsText(*s.temperatureTenths) : std::string()},
                       {"notes", s.notes},
                       {"engine", s.engine},
                       {"inputs", std::move(inputs)}});
}

json engineJson(const garage::Engine& e)
{
    json points = json::array();
    for (const garage::EnginePoint& p : e.points)
        points.push_back(jsonObject({{"rpm", p.rpm}, {"value", p.value}}));
    return jsonObject({{"name", e.name}, {"notes", e.notes}, {"unit", e.unit}, {"revLimit", e.revLimit},
                       {"points", std::move(points)}});
}

// Carries the place of the fault as separate members, so a page can point to the field without
// reading the sentence. An engine refused by fnWriteShare has setup number 0.
json shareError(const garage::ShareError& e)
{
    return jsonObject({{"error", e.what()},
                       {"setupNumber", std::to_string(e.setupNumber())},
                       {"engineNumber", std::to_string(e.engineNumber())},
                       {"field", e.field()}});
}

json readShareJson(std::string_view bytes, std::string_view nameForUnnamed)
{
    // All or nothing: a ShareError anywhere in the text gives only the error, with no setups or
    // engines beside it. Other exceptions pass to the caller.
    try {
        const garage::Shared shared = garage::parseShared(bytes, nameForUnnamed);
        json setups = json::array();
        for (const garage::Setup& s : shared.setups)
            setups.push_back(setupJson(s));
        json engines = json::array();
        for (const garage::Engine& e : shared.engines)
            engines.push_back(engineJson(e));
        return jsonObject({{"setups", std::move(setups)}, {"engines", std::move(engines)}});
    } catch (const garage::ShareError& e) {
        return shareError(e);
    }
}

json fnReadShare(const json& req)
{
    return readShareJson(text(req, "text"), optionalText(req, "nameForUnnamed").value_or(""));
}

// Fails in two ways: a request of the wrong shape throws BadRequest, while a well-formed item with
// a bad value returns a share error naming the item and field. The text is written only once every
// item has passed.
json fnWriteShare(const json& req)
{
    const auto list = req.find("setups");
    if (list == req.end() || !list->is_array())
        throw BadRequest("\"setups\" is not a list");
    std::vector<garage::Setup> setups;
    for (const json& item : *list) {
        // Counts from 1 for the messages. An item is either added or ends the function, so the
        // size plus one is its place in the list.
        const std::size_t number = setups.size() + 1;
        if (!item.is_object())
            throw BadRequest("setup " + std::to_string(number) + " is not an object");
        garage::Setup s;
        s.name = text(item, garage::field::name);
        s.car = optionalText(item, garage::field::car).value_or("");
        s.track = optionalText(item, garage::field::track).value_or("");
        s.date = optionalText(item, garage::field::date).value_or("");
        s.surface = optionalText(item, garage::field::surface).value_or("");
        s.notes = optionalText(item, garage::field::notes).value_or("");
        s.engine = optionalText(item, garage::field::engine).value_or("");
        // Makes the answer but does not leave the function, so each use must be returned.
        const auto refuse = [&](std::string_view fieldName, const std::string& what) {
            return shareError(garage::ShareError(number, std::string(fieldName),
                                                 "Refused: setup " + std::to_string(number) + ", field \"" +
                                                     std::string(fieldName) + "\" " + what + "."));
        };
        if (const auto t = optionalText(item, garage::field::temperature); t && !t->empty()) {
            std::int64_t tenths = 0;
            // The temperature is read with a point whatever separator is given, matching a text
            // such as "21.5", which becomes 215 tenths.
            const std::string problem = scaledValue(*t, 1, ".", tenths);
            if (!problem.empty())
                return refuse(garage::field::temperature, problem);
            s.temperatureTenths = static_cast<std::int32_t>(tenths);
        }
        // The whole item is passed, so its inputs are read with a "decimalSeparator" of the item
        // itself, not that of the outer request.
        const ReadInputs in = readInputs(item);
        if (!in.problems.empty())
            return refuse(in.problems.front()["name"].get<std::string>(),
                          in.problems.front()["message"].get<std::string>());
        s.inputs = in.stored;
        // Comes after every field and input is filled in, since it is handed the whole setup.
        if (const auto p = garage::checkSetup(s))
            return refuse(p->field, p->message);
        setups.push_back(std::move(s));
    }
    std::vector<garage::Engine> engines;
    // Engines may be left out or null, unlike setups, whose list must be there even if empty.
    if (const auto list = req.find("engines"); list != req.end() && !list->is_null()) {
        if (!list->is_array())
            throw BadRequest("\"engines\" is not a list");
        for (const json& item : *list) {
            const std::size_t number = engines.size() + 1;
            if (!item.is_object())
                throw BadRequest("engine " + std::to_string(number) + " is not an object");
            garage::Engine e;
            e.name = text(item, garage::enginefield::name);
            e.notes = optionalText(item, garage::enginefield::notes).value_or("");
            e.unit = text(item, garage::enginefield::unit);
            e.revLimit = optionalText(item, "revLimit").value_or("");
            const auto points = item.find(garage::enginefield::points);
            if (points == item.end() || !points->is_array())
                throw BadRequest("engine " + std::to_string(number) + ": \"points\" is not a list");
            for (const json& p : *points) {
                if (!p.is_object())
                    throw BadRequest("engine " + std::to_string(number) + ": a point is not an object");
                // Both are kept as the texts given; this function does not parse them, and leaves
                // their check to checkEngine.
                e.points.push_back({text(p, "rpm"), text(p, "value")});
            }
            if (const auto p = garage::checkEngine(e))
                return shareError(garage::ShareError(0, p->field,
                                                     "Refused: engine " + std::to_string(number) + ", field \"" +
                                                         p->field + "\" " + p->message + ".",
                                                     number));
            engines.push_back(std::move(e));
        }
    }
    return jsonObject({{"text", garage::exportShared(setups, engines)}});
}

json fnVersion(const json&)
{
    return jsonObject({{"version", VELTRANE_VERSION}});
}

using Function = json (*)(const json&);
// The names callers use, matched exactly: renaming one breaks its callers, and a new handler can
// be reached only once it is listed here.
constexpr std::pair<std::string_view, Function> kFunctions[] = {
    {"version", fnVersion},         {"inputs", fnInputs},         {"presets", fnPresets},
    {"units", fnUnits},             {"step", fnStep},             {"recalculate", fnRecalculate},
    {"gearTable", fnGearTable},     {"shift", fnShift},           {"solveOptions", fnSolveOptions},
    {"solve", fnSolve},             {"readShare", fnReadShare},   {"writeShare", fnWriteShare},
};

// Compact, on one line, with non-ASCII letters left as UTF-8. Bytes that are not valid UTF-8 are
// replaced; the default handler would throw, and from within the catch blocks below that exception
// would reach the caller.
std::string dumped(const json& j)
{
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

// The name is looked up before the request is parsed, so an unknown function is reported even when
// the request is malformed. Parsing, handler and writing all lie inside the try, so their standard
// exceptions become an "error" answer.
std::string call(std::string_view function, std::string_view request)
{
    try {
        for (const auto& [name, fn] : kFunctions) {
            if (name != function)
                continue;
            // The last argument turns parse exceptions off: malformed text gives a discarded
            // value, tested next together with JSON that is not an object.
            json req = json::parse(request.begin(), request.end(), nullptr, false);
            if (req.is_discarded() || !req.is_object())
                return dumped(jsonObject({{"error", "The request is not a JSON object."}}));
            return dumped(fn(req));
        }
        return dumped(jsonObject({{"error", "No function \"" + std::string(function) + "\"."}}));
    } catch (const std::exception& e) {
        return dumped(jsonObject({{"error", std::string(e.what())}}));
    }
}

// The same reading as the "readShare" function, but the bytes come as they are, not wrapped in a
// JSON request. Bytes that are not valid UTF-8 would make such a request fail to parse; here they
// reach parseShared, which judges them.
std::string readShare(std::string_view bytes, std::string_view nameForUnnamed)
{
    try {
        return dumped(readShareJson(bytes, nameForUnnamed));
    } catch (const std::exception& e) {
        return dumped(jsonObject({{"error", std::string(e.what())}}));
    }
}

} // namespace webcore
