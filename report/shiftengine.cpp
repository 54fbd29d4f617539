// The shift with an engine: the best shift beside the shift's row, and the
// wheel force curves. Apart from commands.cpp, so that a program without
// engines links none of engine/'s best shift.

#include "calc/decimaltext.h"
#include "calc/numfmt.h"
#include "commands.h"
#include "engine/bestshift.h"

namespace report {

// The words go into the "best_shift_found" cell. The switch has no default; a value outside the
// enumerators listed falls past it to the empty string after it.
std::string_view shiftKindKey(engine::ShiftKind kind)
{
    switch (kind) {
    case engine::ShiftKind::crossing: return "crossing";
    case engine::ShiftKind::breakpoint: return "breakpoint";
    case engine::ShiftKind::plateau: return "plateau";
    case engine::ShiftKind::highest: return "highest";
    case engine::ShiftKind::lowest: return "lowest";
    }
    return "";
}

// The order here must match the order in which bestShiftPart pushes its cells, since a cell
// belongs to its column by position alone. The layshaft and regear columns depend on the same two
// conditions there, so a condition changed in one place has to change in the other.
std::vector<calc::Column> bestShiftColumns(calc::SpeedUnit unit, const ShiftEngine& how)
{
    const std::string u(calc::unitName(unit));
    std::vector<calc::Column> c = {
        {"best_shift_rpm", "rpm", "Best shift (rpm)", engine::kRpmDecimals},
        {"best_shift_speed_" + std::string(calc::unitSuffix(unit)), u, "Speed at best shift (" + u + ")",
         engine::kSpeedDecimals},
        {"rpm_after_best_shift", "rpm", "In 2nd after it (rpm)", engine::kRpmDecimals},
        {"shift_from_best_rpm", "rpm", "Your shift from it (rpm)", engine::kRpmDecimals},
        {"best_shift_found", "", "Found as", calc::kAsWritten}};
    if (how.shoes == engine::ShoesOn::layshaft)
        c.push_back({"layshaft_rpm", "rpm", "Layshaft at your shift (rpm)", engine::kRpmDecimals});
    c.push_back({"preload_ratio", "times the present preload", "Spring preload for the best shift (× present)",
                 engine::kPreloadDecimals});
    if (how.regearFrom)
        c.push_back({"shift_after_regear_rpm", "rpm", "Shift after the regear (rpm)", engine::kRpmDecimals});
    return c;
}

namespace {

// The rational itself travels in the cell beside its extended value, so the exact figure isn't
// lost to the conversion.
calc::Cell exactCell(const calc::Rational& v)
{
    const calc::ext x = v.value();
    return {calc::numberText(x), x, true, v};
}

// "807255203/20000": the exact ratio, for a reader who checks every digit.
calc::Cell fractionCell(const calc::Rational& v)
{
    // A whole number is written without a denominator: 14000/1 gives "14000", while
    // 807255203/20000 keeps both parts. The cell is marked as text, since a fraction is no number
    // token.
    std::string text = calc::decimalText(v.numerator(), 0);
    if (v.denominator() != 1)
        text += "/" + calc::decimalText(v.denominator(), 0);
    return {std::move(text), 0, false};
}

// A figure carrying pi: every digit of its extended value for machines, and
// for people the engine's reading, rounded once from the exact value.
calc::Cell piCell(const engine::PiMultiple& v, int decimals)
{
    const calc::ext x = v.value();
    return {calc::numberText(x), x, true, std::nullopt, engine::roundedText(v, decimals)};
}

// The best shift for a document, refused as the shift is: its errors
// throw Refused, its notes are returned.
engine::BestShift bestShiftOf(const engine::Engine& e, const calc::DriveInputs& in, std::int32_t shiftRpm,
                              std::vector<std::string>& notes)
{
    // notesOf has to come before the shift is taken out: it throws when the findings hold an
    // error, and a.shift is dereferenced below with no check of its own. The notes are appended,
    // so those the caller already gathered stay in front.
    engine::BestShiftAnswer a = engine::bestShift(e, in, shiftRpm);
    for (std::string& n : notesOf(a.findings))
        notes.push_back(std::move(n));
    return std::move(*a.shift);
}

// Reads the request back from its text, adds an "engine" object and writes it out again.
// doc.request must therefore already hold a JSON object when this is called; an empty string would
// make parse throw.
void describeEngine(Document& doc, const engine::Engine& e, const ShiftEngine& how)
{
    nlohmann::ordered_json request = nlohmann::ordered_json::parse(doc.request);
    nlohmann::ordered_json engine{{"name", e.name()}, {"from", how.from}};
    if (how.from == "file")
        engine["file"] = how.file;
    engine["shoes"] = how.shoes == engine::ShoesOn::layshaft ? "layshaft" : "clutch";
    // The key is present in both cases: a pair such as "16/54" with a regear, and JSON null
    // without one, because a default-constructed json value is null.
    engine["regear_from"] = how.regearFrom ? nlohmann::ordered_json(std::to_string(how.regearFrom->clutchBell) + "/" +
                                                                    std::to_string(how.regearFrom->spurGear))
                                           : nlohmann::ordered_json();
    request["engine"] = std::move(engine);
    // The default error handler throws on text that isn't valid UTF-8, which an engine's name or a
    // file's path can contain. With replace, such bytes become the replacement character and the
    // document still gets written. The indent of -1 keeps the object on one line.
    doc.request = request.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

// Works out the best shift once and returns what it adds to a shift's row: columns, their cells,
// extras, notes and the shift itself. Nothing is attached to a document here; shiftDocument does
// that. A refusal by bestShiftOf passes through as its exception.
BestShiftPart bestShiftPart(const calc::StoredInputs& setup, std::int32_t shiftRpm, calc::SpeedUnit unit,
                            const engine::Engine& e, const ShiftEngine& how)
{
    const calc::DriveInputs in = calc::driveInputs(setup);
    std::vector<std::string> notes;
    engine::BestShift b = bestShiftOf(e, in, shiftRpm, notes);
    const calc::Gear first = calc::firstGear(in);
    const calc::Rational shift(shiftRpm);

    // The notes are moved into the part, so bestShiftOf must have filled them by now. From here on
    // the cells are pushed in the order of bestShiftColumns.
    BestShiftPart part{bestShiftColumns(unit, how), {}, {}, std::move(notes), {}};
    std::vector<calc::Cell>& row = part.cells;
    row.push_back(exactCell(b.rpm));
    row.push_back(piCell(engine::roadSpeed(in, first, b.rpm, unit), engine::kSpeedDecimals));
    row.push_back(exactCell(b.rpmInSecond));
    row.push_back(exactCell(b.fromCurrent));
    row.push_back({std::string(shiftKindKey(b.kind)), 0, false});
    if (how.shoes == engine::ShoesOn::layshaft)
        row.push_back(exactCell(engine::layshaftRpm(shift, first)));
    row.push_back(exactCell(engine::preloadRatio(shift, b.rpm)));
    // Kept outside the block because the "regear" extra further down quotes the same figure. It is
    // empty when no earlier gear was given, and then both the cell and the extra are left out.
    std::optional<calc::Rational> regeared;
    if (how.regearFrom) {
        regeared = engine::shiftAfterRegear(shift, *how.regearFrom, first, how.shoes);
        row.push_back(exactCell(*regeared));
    }

    part.extras.push_back({"best_shift_rpm_exact", "Best shift, exact", "rpm", fractionCell(b.rpm)});
    // The spring in words, where the best shift is another rpm than this one.
    if (calc::roundedText(b.rpm, engine::kRpmDecimals) != std::to_string(shiftRpm))
        part.extras.push_back({"spring", "Spring", "", {engine::preloadSentence(b.rpm, shift), 0, false}});
    // regearFrom is the old pair and first is the pair in the present setup. With 16/54 before and
    // 17/53 now, the sentence says "from 16/54 to 17/53", followed by the rpm typed as the shift
    // and the rpm after the change.
    if (regeared)
        part.extras.push_back(
            {"regear", "Regear", "",
             {"after the change of 1st gear from " + std::to_string(how.regearFrom->clutchBell) + "/" +
                  std::to_string(how.regearFrom->spurGear) + " to " + std::to_string(first.clutchBell) + "/" +
                  std::to_string(first.spurGear) + ", the spring that shifted at " + std::to_string(shiftRpm) +
                  " rpm now shifts at " + calc::roundedText(*regeared, engine::kRpmDecimals) + " rpm",
              0, false}});
    // Moved last, since the cells and sentences above still read b.rpm.
    part.shift = std::move(b);
    return part;
}

// Builds on the overload without an engine, which supplies the row, title and request, and then
// appends the engine's part to each.
Document shiftDocument(const calc::StoredInputs& setup, const std::string& described, std::int32_t shiftRpm,
                       calc::SpeedUnit unit, const engine::Engine& e, const ShiftEngine& how)
{
    Document doc = shiftDocument(setup, described, shiftRpm, unit);
    BestShiftPart part = bestShiftPart(setup, shiftRpm, unit, e, how);
    for (calc::Column& c : part.columns)
        doc.sheet.columns.push_back(std::move(c));
    // The cells go to the end of the first row just as the columns went to the end of the column
    // list, so the row stays as wide as its header. The base document must have a row for this.
    for (calc::Cell& c : part.cells)
        doc.sheet.rows.front().push_back(std::move(c));
    for (Document::Extra& x : part.extras)
        doc.extras.push_back(std::move(x));
    for (std::string& n : part.notes)
        doc.notes.push_back(std::move(n));
    doc.title += "; best shift with " + e.name();
    // Needs the request that the base document brought with it, because it extends that JSON and
    // doesn't start a new one.
    describeEngine(doc, e, how);
    return doc;
}

// Has the curves as its rows, so the figures for the two shifts, which are cells of the row in
// shiftDocument, are given as extras here.
Document forceDocument(const calc::StoredInputs& setup, const std::string& described, std::int32_t shiftRpm,
                       calc::SpeedUnit unit, const engine::Engine& e, const ShiftEngine& how)
{
    const calc::DriveInputs in = calc::driveInputs(setup);
    Document doc;
    // The plain shift check comes first, so its refusal is raised before the engine is consulted.
    // bestShiftOf then appends to the same list, which puts the notes on the shift ahead of those
    // on the best shift.
    doc.notes = notesOf(calc::checkShift(in, shiftRpm));
    const engine::BestShift b = bestShiftOf(e, in, shiftRpm, doc.notes);
    const calc::Gear first = calc::firstGear(in);
    doc.command = "shift";
    doc.setup = setup;
    doc.sheet = engine::forceSheet(e, in, unit, b.rpm);
    const std::string u(calc::unitName(unit)), suffix(calc::unitSuffix(unit));
    doc.extras.push_back({"best_shift_rpm", "Best shift", "rpm", exactCell(b.rpm), engine::kRpmDecimals});
    doc.extras.push_back({"best_shift_rpm_exact", "Best shift, exact", "rpm", fractionCell(b.rpm)});
    doc.extras.push_back({"best_shift_speed_" + suffix, "Speed at best shift", u,
                          piCell(engine::roadSpeed(in, first, b.rpm, unit), engine::kSpeedDecimals), engine::kSpeedDecimals});
    doc.extras.push_back({"shift_rpm", "Your shift", "rpm", exactCell(calc::Rational(shiftRpm)), engine::kRpmDecimals});
    // The same figure as the shift's own row.
    const calc::Sheet shiftRow = calc::shiftSheet(in, shiftRpm, unit);
    // The cell is taken from the shift's sheet by column name, not calculated again. The name with
    // the unit's suffix must stay the same as the one shiftSheet uses.
    doc.extras.push_back({"speed_at_shift_" + suffix, "Speed at your shift", u,
                          shiftRow.rows.front()[static_cast<std::size_t>(shiftRow.column("speed_at_shift_" + suffix))],
                          engine::kSpeedDecimals});
    doc.title = "Wheel force at the rear tyre of " + described + " with " + e.name() +
                " in 1st and 2nd gear against road speed; best shift " +
                calc::roundedText(b.rpm, engine::kRpmDecimals) + " rpm, yours " + std::to_string(shiftRpm) + " rpm";
    // Must be complete before describeEngine, which parses this text and adds the engine to it.
    nlohmann::ordered_json request;
    request["shift_rpm"] = shiftRpm;
    request["speed_unit"] = suffix;
    request["rows"] = "forces";
    doc.request = request.dump();
    describeEngine(doc, e, how);
    return doc;
}

} // namespace report
