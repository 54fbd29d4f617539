/*
 * Builds the document for four questions: gear table, two-speed shift, tyre wear and pulley
 * search. Each builder takes the same path: it derives the drive inputs from the setup, passes the
 * findings of the command's check through notesOf, and only then computes its sheet, so an error
 * ends the work as Refused before there are any rows. The choices as finally used are stored with
 * the document as compact JSON text. A caller that knows where the setup came from adds that
 * afterwards with setSource, which rewrites the stored request.
 */
#include "commands.h"

#include "calc/decimaltext.h"
#include "calc/checks.h"
#include "calc/numfmt.h"
#include "calc/valuelists.h"

namespace report {

namespace {

// An empty list gives an empty text, where front() alone would be undefined behaviour.
std::string firstOf(const std::vector<std::string>& messages)
{
    return messages.empty() ? std::string() : messages.front();
}

std::string gearName(calc::GearSlot slot)
{
    return slot == calc::GearSlot::first ? "1st" : "2nd";
}

// Called before a name reaches the sort functions, so that an unknown column is answered with the
// names the sheet does have, in the sheet's order. The list is joined only on failure.
void needColumn(const calc::Sheet& sheet, const std::string& name)
{
    if (sheet.column(name) >= 0)
        return;
    std::string columns;
    for (const auto& c : sheet.columns)
        columns += (columns.empty() ? "" : ", ") + c.name;
    throw NoColumn(name, columns);
}

// How near a row comes, for reading: rounded up, so that a distance beyond
// the tolerance never reads as within it; two decimals, more where the
// distance is below a hundredth (two significant digits).
std::string nearestDistance(const calc::SolveRow& row, std::int64_t wantHundredths)
{
    // The drive difference as a percentage of the rear: rear 50 and front 49 give 2. With 250
    // hundredths wanted (2.5 %) the distance is then 0.5. All of it stays rational, so the one
    // rounding is the last step.
    const calc::Rational percentage =
        calc::Rational(100) * calc::Rational(row.fraction.rear - row.fraction.front, row.fraction.rear);
    const calc::Rational distance = (percentage - calc::Rational(wantHundredths, 100)).abs();
    int decimals = 2;
    // Steps down by tens as long as the distance is smaller still, then adds two places. A
    // distance of 0.003412 is below 0.01 but not below 0.001, so it gets 2 + 2 decimals and reads
    // 0.0035, rounded up.
    if (calc::Rational unit(1, 100); distance < unit) {
        while (decimals < calc::kMaxFixedDecimals - 1 && distance < unit / 10) {
            unit = unit / 10;
            ++decimals;
        }
        decimals += 2;
    }
    return calc::roundedText(distance, decimals, calc::Rounding::up);
}

std::int32_t engineRpm(const calc::StoredInputs& setup)
{
    return setup[calc::indexOf(calc::Input::enginerpm)];
}

} // namespace

// The base is initialised before the member, so firstOf reads the list before it is moved from.
Refused::Refused(std::vector<std::string> m) : std::runtime_error(firstOf(m)), messages(std::move(m)) {}

// As with Refused, the sentence is built from the name before the name is moved into its member.
NoColumn::NoColumn(std::string c, std::string a)
    : std::invalid_argument("no column " + c), column(std::move(c)), allowed(std::move(a))
{
}

// Works in integers and lets only the finished text become a number, so that no error of a binary
// division gets in.
nlohmann::ordered_json decimalJson(std::int64_t scaled, int decimals)
{
    // The power of ten must fit 64 bits, so decimals can be 18 at most.
    std::int64_t unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    // Negated in unsigned arithmetic, because the lowest 64-bit value has no positive counterpart
    // and negating it would overflow.
    const std::uint64_t magnitude = scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    // The sign comes from the scaled value, not from the quotient: -5 with two decimals has the
    // quotient 0 and must still read -0.05.
    std::string text = (scaled < 0 ? "-" : "") + std::to_string(magnitude / static_cast<std::uint64_t>(unit));
    std::string fraction = decimals == 0 ? "" : std::to_string(magnitude % static_cast<std::uint64_t>(unit));
    // The remainder has lost its leading zeros: 605 with two decimals leaves 5, which is filled up
    // to "05" for 6.05. Without decimals nothing is inserted.
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    // The fraction may vanish altogether: 600 with two decimals becomes the integer 6, without a
    // point.
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    // The shortest text that reads back as the same double is this one:
    // it has at most 15 significant digits. Read from a string_view, as the
    // page's core reads its requests: one parser in the downloaded module.
    return nlohmann::ordered_json::parse(std::string_view(text));
}

nlohmann::ordered_json jsonObject(std::initializer_list<JsonMember> members)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // Members keep the order in which they are first inserted; a key given twice keeps its first
    // place and takes the later value.
    for (const JsonMember& m : members)
        out[std::string(m.key)] = std::move(m.value);
    return out;
}

SetupSource lineSource(const calc::StoredInputs& setup)
{
    std::string line;
    for (const calc::InputInfo& info : calc::kInputs) {
        const std::int32_t v = setup[calc::indexOf(info.input)];
        line += (line.empty() ? "" : " ") +
                (info.kind == calc::InputKind::tyreTenths ? calc::tenthsText(v) : std::to_string(v));
    }
    SetupSource s;
    s.line = std::move(line);
    return s;
}

void setSource(Document& doc, const SetupSource& s)
{
    using Json = nlohmann::ordered_json;
    // What was not given becomes null instead of being left out, so that "source" has the same
    // members whichever way the setup came.
    const auto optional = [](const auto& v) { return v ? Json(*v) : Json(); };
    Json request = jsonObject({{"source", jsonObject({{"preset", optional(s.preset)},
                                                      {"line", optional(s.line)},
                                                      {"setup", optional(s.setup)},
                                                      {"revision", optional(s.revision)},
                                                      {"garage", optional(s.garage)},
                                                      {"set", s.set}})}});
    // The members are copied behind the new source because an ordered object appends new keys:
    // adding the source to the given request would put it last. A source already there is skipped,
    // so a second call replaces the first.
    if (!doc.request.empty()) {
        const Json given = Json::parse(std::string_view(doc.request));
        for (const auto& [key, value] : given.items())
            if (key != "source")
                request[key] = value;
    }
    // Names typed may be any bytes: never let them stop the document.
    doc.request = request.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<std::string> notesOf(const std::vector<calc::Finding>& findings)
{
    // All findings are sorted before anything is thrown, so that Refused carries each error and
    // not just the first. The notes are dropped in that case.
    std::vector<std::string> notes, errors;
    for (const calc::Finding& f : findings)
        (f.error ? errors : notes).push_back(f.message);
    if (!errors.empty())
        throw Refused(std::move(errors));
    return notes;
}

// The count is the product of the two lists, not the number of rows shown, so a title still gives
// all pairs where a limit has cut the table.
std::string tableSentence(const calc::TableRequest& r)
{
    const std::size_t count = r.clutchBells.size() * r.spurGears.size();
    std::string text = std::to_string(count) +
                       (count == 1 ? " clutch bell and spur gear pair" : " clutch bell and spur gear pairs") + " at " +
                       std::to_string(r.rpm) + " rpm";
    if (r.slot)
        text += ", each as " + gearName(*r.slot) + " gear, shift at " + std::to_string(r.shiftRpm) + " rpm";
    return text;
}

calc::TableRequest tableRequest(const calc::StoredInputs& setup, const TableChoices& c)
{
    calc::TableRequest r;
    // Both lists are filled by the same steps: the choice given, the input whose range stands in
    // for it, and the list to fill. The tuples hold pointers so that the values land in the
    // request itself.
    for (auto [given, input, target] : {std::tuple{&c.clutchBells, calc::Input::klokgear1, &r.clutchBells},
                                        std::tuple{&c.spurGears, calc::Input::bakgear1, &r.spurGears}}) {
        if (*given) {
            *target = **given;
            continue;
        }
        const calc::Range& range = calc::inputInfo(input).range;
        // Both ends are included: a range from 10 to 20 in steps of 5 gives 10, 15 and 20. The
        // step must be positive, or the loop would not end.
        for (std::int32_t v = range.minimum; v <= range.maximum; v += range.step)
            target->push_back(v);
    }
    r.rpm = engineRpm(setup);
    // A shift speed given without a slot is ignored here.
    if (c.slot) {
        r.slot = c.slot;
        r.shiftRpm = c.shiftRpm.value_or(r.rpm);
    }
    r.unit = c.unit;
    return r;
}

Document tableDocument(const calc::StoredInputs& setup, const std::string& described, const TableChoices& c)
{
    const calc::DriveInputs in = calc::driveInputs(setup);
    const calc::TableRequest r = tableRequest(setup, c);
    Document doc;
    doc.notes = notesOf(calc::checkTable(in, r));
    doc.sheet = calc::gearTable(in, r);
    if (c.sort) {
        needColumn(doc.sheet, *c.sort);
        calc::sortTable(doc.sheet, in, r, *c.sort, c.descending);
    }
    if (c.near) {
        needColumn(doc.sheet, c.near->column);
        calc::sortTableNear(doc.sheet, in, r, c.near->column, c.near->scaled, c.near->decimals);
    }
    // Cut last, so that the rows kept are the first in the order asked for. The size is tested
    // because resize would otherwise add empty rows to a shorter table.
    if (c.limit && doc.sheet.rows.size() > *c.limit)
        doc.sheet.rows.resize(*c.limit);

    doc.command = "table";
    doc.setup = setup;
    doc.title = "Gear table of " + described + ": " + tableSentence(r);

    // Recorded from the resolved request where it has the value, not from the choices: a list left
    // open is written out in full, and a shift speed not given appears as the engine speed used.
    nlohmann::ordered_json request;
    request["clutch"] = r.clutchBells;
    request["spur"] = r.spurGears;
    request["rpm"] = r.rpm;
    request["gear"] = r.slot ? nlohmann::ordered_json(gearName(*r.slot)) : nlohmann::ordered_json();
    request["shift_rpm"] = r.slot ? nlohmann::ordered_json(r.shiftRpm) : nlohmann::ordered_json();
    request["sort"] = c.sort ? nlohmann::ordered_json(*c.sort) : nlohmann::ordered_json();
    request["descending"] = c.descending;
    if (c.near)
        request["near"] =
            jsonObject({{"column", c.near->column}, {"value", decimalJson(c.near->scaled, c.near->decimals)}});
    else
        request["near"] = nullptr;
    request["limit"] = c.limit ? nlohmann::ordered_json(*c.limit) : nlohmann::ordered_json();
    request["speed_unit"] = std::string(calc::unitSuffix(r.unit));
    doc.request = request.dump();
    return doc;
}

Document shiftDocument(const calc::StoredInputs& setup, const std::string& described, std::int32_t shiftRpm,
                       calc::SpeedUnit unit)
{
    const calc::DriveInputs in = calc::driveInputs(setup);
    Document doc;
    doc.notes = notesOf(calc::checkShift(in, shiftRpm));
    doc.command = "shift";
    doc.setup = setup;
    doc.sheet = calc::shiftSheet(in, shiftRpm, unit);
    doc.title = "Two-speed shift of " + described + " at " + std::to_string(shiftRpm) + " rpm; top speeds at " +
                std::to_string(engineRpm(setup)) + " rpm";
    nlohmann::ordered_json request;
    request["shift_rpm"] = shiftRpm;
    request["speed_unit"] = std::string(calc::unitSuffix(unit));
    doc.request = request.dump();
    return doc;
}

Document wearDocument(const calc::StoredInputs& setup, const std::string& described, const calc::WearRequest& r,
                      calc::SpeedUnit unit)
{
    const calc::DriveInputs in = calc::driveInputs(setup);
    Document doc;
    doc.notes = notesOf(calc::checkWear(in, r));
    doc.command = "wear";
    doc.setup = setup;
    // One run feeds both the rows and the heading, so the two cannot disagree.
    const std::vector<calc::WearRow> run = calc::wearRun(in, r);
    doc.sheet = calc::wearSheet(run, unit);
    // The heading is for the text form; the CSV and JSON writers do not put it out.
    for (const auto& [result, text] : calc::wearHeading(run))
        doc.heading.push_back(
            {std::string(calc::resultKey(result)), std::string(calc::resultLabel(result)), "", calc::Cell{text, 0, false}});
    const calc::FrontTyreToFit fit = calc::frontTyreToFitNew(in, r);
    doc.extras.push_back({"front_tyre_to_fit_new", "Front tyre to fit new for the wanted drive at half wear", "mm",
                          calc::Cell{fit.text, fit.value, true}});
    doc.title = "Tyre wear of " + described + ": " + calc::wearRunText(r);
    nlohmann::ordered_json request;
    if (r.byMinute) {
        request["minutes"] = r.steps;
        // The request holds totals for the whole run, so the wear per minute is found by dividing:
        // 250 thousandths over 10 minutes are written as 0.025.
        request["front_wear_per_minute"] = decimalJson(r.frontWearThousandths / r.steps, 3);
        request["rear_wear_per_minute"] = decimalJson(r.rearWearThousandths / r.steps, 3);
    }
    request["front_wear"] = decimalJson(r.frontWearThousandths, 3);
    request["rear_wear"] = decimalJson(r.rearWearThousandths, 3);
    request["steps"] = r.steps;
    request["speed_unit"] = std::string(calc::unitSuffix(unit));
    doc.request = request.dump();
    return doc;
}

Document solveDocument(const calc::StoredInputs& setup, const std::string& described, const calc::SolveRequest& r,
                       calc::SpeedUnit unit)
{
    const calc::DriveInputs in = calc::driveInputs(setup);
    const std::int64_t want = r.wantHundredths, tolerance = r.toleranceHundredths;
    Document doc;
    doc.notes = notesOf(calc::checkSolve(in, r));
    const calc::SolveResult result = calc::solve(in, r);
    doc.command = "solve";
    doc.setup = setup;
    doc.sheet = calc::solveSheet(r, result, unit);
    doc.extras.push_back({"combinations", "Combinations tried", "",
                          calc::Cell{std::to_string(result.combinations),
                                     calc::ext(result.combinations), true}});
    doc.extras.push_back({"matches", "Within the tolerance", "",
                          calc::Cell{std::to_string(result.matches), calc::ext(result.matches), true}});
    // decimalJson serves for the title too, as its dump is the number without needless zeros: 250
    // hundredths read 2.5.
    doc.title = "Pulleys for " + decimalJson(want, 2).dump() +
                " % drive difference (positive: more rear drive), within " + decimalJson(tolerance, 2).dump() +
                " points, on " + described;
    if (r.keepGearing)
        doc.title += ", keeping the gearing (least change of the rear final ratio first)";
    // Added behind the notes of the check. The distance is that of the first row, hence the test
    // for rows before front() is used.
    if (result.nearest && !result.rows.empty())
        doc.notes.push_back("none of the " + std::to_string(result.combinations) + " combinations lies within " +
                            decimalJson(tolerance, 2).dump() + " points of " + decimalJson(want, 2).dump() +
                            " %; the nearest shown come within " + nearestDistance(result.rows.front(), want) +
                            " points");
    nlohmann::ordered_json request;
    request["want"] = decimalJson(want, 2);
    request["tolerance"] = decimalJson(tolerance, 2);
    request["vary"] = nlohmann::ordered_json::array();
    for (const calc::PulleyChoice& c : r.vary)
        request["vary"].push_back(
            jsonObject({{"pulley", std::string(calc::inputInfo(c.pulley).name)}, {"values", c.values}}));
    request["limit"] = r.limit;
    request["keep_gearing"] = r.keepGearing;
    request["speed_unit"] = std::string(calc::unitSuffix(unit));
    doc.request = request.dump();
    return doc;
}

} // namespace report
