// engine: the engines kept in the garage, listed, shown, imported from a CSV
// or TSV table, exported and deleted from the command line.

#include <cstring>
#include <optional>
#include <set>

#include "calc/quote.h"
#include "calc/sheet.h"
#include "commands.h"
#include "engine/csvimport.h"
#include "engine/engine.h"
#include "engineoptions.h"
#include "garage/clock.h"
#include "garage/share.h"
#include "garagecommon.h"
#include "garageaccess.h"
#include "options.h"
#include "output.h"

namespace tools {

namespace {

using namespace garagecli;
using report::Document;

// What follows from a table is shown in N·m and W, with the decimals every
// view shows them with; its own numbers are shown as written.
const std::string kTorqueUnit(engine::unitSymbol(engine::Unit::Nm)), kPowerUnit(engine::unitSymbol(engine::Unit::W));

// Passes the garage's line limit in place of the default of calc::quoted, and is used for names of
// engines and setups in titles and notes.
std::string quotedName(std::string_view name)
{
    return calc::quoted(name, garage::kMaxLineChars);
}

// A derived torque in N·m or power in W in u: rounded once for reading,
// every digit of the extended value for machines.
std::string figure(const engine::PiMultiple& v, engine::Unit u, Format format)
{
    // Only text output is rounded. CSV and JSON both get the full digits, so a program reading
    // them does not work on with rounded figures.
    return format == Format::text ? engine::shownText(v, u) : calc::numberText(engine::inUnit(v, u).value());
}

// The same split as for torque and power, with the decimals the engine views use for an rpm.
std::string rpmFigure(const engine::Rational& rpm, Format format)
{
    return format == Format::text ? calc::roundedText(rpm, engine::kRpmDecimals) : calc::numberText(rpm.value());
}

// The flag set here makes the JSON writers put the text out without quotes, so the text has to be
// a valid JSON number as it stands.
calc::Cell number(std::string t)
{
    return {std::move(t), 0, true};
}

// JSON written member by member, so that the table's numbers go out as the
// exact decimal tokens kept (a JSON value would make them doubles).
class JsonMembers {
public:
    // The indent is that of the closing brace; members stand two spaces further in. An object
    // inside a row list is given 4, so that it lines up with the text around it.
    explicit JsonMembers(int indent) : in_(static_cast<std::size_t>(indent), ' ') {}
    // The value is written as it stands and must already be JSON; only the key is escaped. With
    // indent 0, a first call with rpm and 9000 gives an opening brace, a new line, two spaces, the
    // quoted key, a colon and 9000. Later calls put a comma in front instead of the brace.
    JsonMembers& raw(std::string_view key, const std::string& value)
    {
        out_ += out_.empty() ? "{\n" : ",\n";
        out_ += in_ + "  " + jsonDump(Json(std::string(key)), -1) + ": " + value;
        return *this;
    }
    // For values that may pass through the JSON library, such as strings, flags, counts and lists.
    // Decimal tokens go through raw.
    JsonMembers& value(std::string_view key, const Json& v) { return raw(key, jsonDump(v, -1)); }
    // Adds the closing brace to a copy, so the object can still take members afterwards. With no
    // members the result is a plain pair of braces.
    std::string text() const { return (out_.empty() ? "{" : out_ + "\n" + in_) + "}"; }

private:
    std::string in_, out_;
};

// The peaks as the tables name them, torque in N·m and power in W.
struct Peaks {
    // Texts already in their final form for one output format. They must not be reused for
    // another, since text output is rounded.
    std::string torque, torqueRpm, power, powerRpm;
};

// Both peaks come from the engine library, which works on the curve; here they are only turned
// into texts. The power's rpm is usually not the torque's, so each peak carries its own.
Peaks peaksOf(const engine::Engine& e, Format format)
{
    const engine::Peak t = engine::peakTorque(e), p = engine::peakPower(e);
    return {figure(t.value, engine::Unit::Nm, format), rpmFigure(t.rpm, format), figure(p.value, engine::Unit::W, format),
            rpmFigure(p.rpm, format)};
}

// Besides titles, this word names the value column in engine show and starts the value's heading
// in the CSV export, so changing it changes what programs read.
std::string quantityWord(const engine::Engine& e)
{
    return e.quantity() == engine::Quantity::torque ? "torque" : "power";
}

// ---- list

struct ListArgs {
    Common common;
};

// Builds one sheet for all formats and writes JSON from that same sheet, so the outputs cannot
// disagree. A garage that does not exist gives an empty list and not an error.
int runList(ListArgs& a)
{
    const auto g = openGarage(a.common.garage, GarageAccess::read);
    const std::vector<garage::EngineSummary> engines = g ? g->engines() : std::vector<garage::EngineSummary>{};
    const std::string file = garagePath(a.common.garage).string();
    const Format format = a.common.output.format;
    // Kept in the order of the sheet's rows: the JSON part looks up row i here to learn whether
    // sheet row i has an engine.
    struct Row {
        garage::EngineSummary summary;
        std::optional<engine::Engine> engine;
        std::string problem;
    };
    std::vector<Row> rows;
    for (const garage::EngineSummary& s : engines) {
        // A stored engine that does not pass the checks comes back with its problem, so one
        // damaged engine costs its own figures and not the whole list.
        const garage::EngineRevision r = g->loadEngineAsStored(s.id);
        if (r.problem)
            rows.push_back({s, std::nullopt, "field \"" + r.problem->field + "\" " + r.problem->message});
        else
            rows.push_back({s, garage::engineOf(r.engine), ""});
    }
    Document doc;
    doc.command = "engine list";
    // Counts the unusable engines too. One gives "1 engine", while none gives "0 engines".
    doc.title = std::to_string(rows.size()) + (rows.size() == 1 ? " engine" : " engines") + " in the garage " +
                shownPath(file);
    // The first name of a column is also its key in the JSON rows, so renaming one changes that
    // format; the last is the heading for readers.
    doc.sheet.columns = {{"name", "", "Name"},
                         {"unit", "", "Unit"},
                         {"points", "", "Points"},
                         {"highest_rpm", "rpm", "Highest (rpm)"},
                         {"peak_torque_nm", kTorqueUnit, "Peak torque (" + kTorqueUnit + ")"},
                         {"peak_torque_rpm", "rpm", "at (rpm)"},
                         {"peak_power_w", kPowerUnit, "Peak power (" + kPowerUnit + ")"},
                         {"peak_power_rpm", "rpm", "at (rpm)"},
                         {"revision", "", "Revision"}};
    for (const Row& r : rows) {
        if (!r.engine) {
            // Still nine cells, one for each column. The name and the revision come from the
            // summary, which is there even if the table cannot be used.
            doc.sheet.rows.push_back({text(r.summary.name), text(""), text(""), text(""), text(""), text(""), text(""),
                                      text(""), whole(r.summary.revision)});
            doc.notes.push_back("engine " + quotedName(r.summary.name) + " cannot be used: " + r.problem +
                                " (changed outside Veltrane: save a new revision of it, or delete it)");
            continue;
        }
        const engine::Engine& e = *r.engine;
        const Peaks peaks = peaksOf(e, format);
        // The cells follow the order of the columns above. The points count is widened to the
        // integer type that whole takes.
        doc.sheet.rows.push_back({text(r.summary.name), text(engine::unitKey(e.unit())),
                                  whole(static_cast<std::int64_t>(e.points().size())),
                                  number(rpmFigure(e.highestRpm(), format)), number(peaks.torque),
                                  number(peaks.torqueRpm), number(peaks.power), number(peaks.powerRpm),
                                  whole(r.summary.revision)});
    }
    if (format != Format::json)
        return printDocument(doc, format);
    // Reached for JSON alone, so the figures in the sheet already carry all their digits.
    std::string list = "[";
    for (std::size_t i = 0; i < doc.sheet.rows.size(); ++i) {
        JsonMembers row(4);
        const auto& cells = doc.sheet.rows[i];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string& name = doc.sheet.columns[c].name;
            // An engine that cannot be used has no figures, and null says so, where an empty
            // string would put text in a number's place. Its name and revision are still given.
            if (!rows[i].engine && name != "name" && name != "revision")
                row.raw(name, "null");
            else
                row.raw(name, cells[c].number ? cells[c].text : jsonDump(Json(cells[c].text), -1));
        }
        // The separator goes in front of a row, so the first has none and no comma is left over at
        // the end.
        list += (i == 0 ? "\n    " : ",\n    ") + row.text();
    }
    // An empty list closes on the same line, as "[]"; otherwise the bracket gets a line of its
    // own.
    list += doc.sheet.rows.empty() ? "]" : "\n  ]";
    JsonMembers out(0);
    // Members come out in the order they are added here. The units object covers the columns that
    // have a unit.
    out.value("command", "engine list").value("garage", file).raw("units", jsonDump(Json{{"highest_rpm", "rpm"},
                                                                                           {"peak_torque_nm", kTorqueUnit},
                                                                                           {"peak_torque_rpm", "rpm"},
                                                                                           {"peak_power_w", kPowerUnit},
                                                                                           {"peak_power_rpm", "rpm"}},
                                                                                     -1));
    // Left out altogether when there is nothing to note, so a reader must not expect the key.
    if (!doc.notes.empty())
        out.value("notes", doc.notes);
    out.raw("rows", list);
    return finish(out.text() + "\n");
}

// ---- show

struct ShowArgs {
    Common common;
    std::string name;
    int revision = 0;
    // Kept because its count tells whether --revision was given, which the number alone would not
    // say. The option belongs to the CLI app.
    CLI::Option* revisionOption = nullptr;
};

// The sheet holds the points for all formats. Beyond it, JSON adds the stored engine, the peaks
// and the revision data, text adds labelled lines, and CSV prints without either.
int runShow(ShowArgs& a)
{
    const auto g = openGarage(a.common.garage, GarageAccess::read);
    const std::optional<int> asked = a.revisionOption->count() > 0 ? std::optional(a.revision) : std::nullopt;
    // Everything below uses g without a test, so this call must not return when there is no
    // garage. It gets the garage option and the argument's name along with the pointer.
    const garage::EngineRevision r = namedEngine(g.get(), a.common.garage, a.name, asked, "NAME");
    const int latest = g->lastEngineRevision(r.engineId);
    // Dereferenced directly, which relies on the revision just found holding a table that passes
    // the engine's checks.
    const engine::Engine e = *garage::engineOf(r.engine);
    const Format format = a.common.output.format;
    const Peaks peaks = peaksOf(e, format);
    // Looked up by the engine's name, so the answer is the same whichever of its revisions is
    // shown.
    const std::vector<std::string> setups = g->setupsNamingEngine(r.engine.name);
    const std::string unit(engine::unitSymbol(e.unit()));
    const std::string valueName = quantityWord(e);

    // The table: each point as kept, with the torque and power there.
    Document doc;
    doc.command = "engine show";
    // Asking for revision 2 of an engine with five gives "revision 2 of 5". A revision that
    // records a deletion says so, and one brought back is worded differently from one saved.
    doc.title = "Engine " + quotedName(r.engine.name) + ", revision " + std::to_string(r.number) + " of " +
                std::to_string(latest) + (r.deleted ? " (its deletion)" : "") +
                (r.change == garage::Change::restored ? ", brought back " : ", saved ") +
                garage::localTimeText(r.savedAt);
    // The second column is named torque or power after what the table holds. The two after it are
    // always the converted figures, which is why their names carry the unit.
    doc.sheet.columns = {{"rpm", "rpm", "Rpm"},
                         {valueName, unit, "As saved (" + unit + ")"},
                         {"torque_nm", kTorqueUnit, "Torque (" + kTorqueUnit + ")"},
                         {"power_w", kPowerUnit, "Power (" + kPowerUnit + ")"}};
    for (const engine::Point& p : e.points()) {
        // The point itself, also where it lies above the rev limit.
        const engine::PiMultiple si{p.value.value * engine::unitFactor(e.unit()), 0};
        const bool torque = e.quantity() == engine::Quantity::torque;
        // One of the two figures is the table's own value converted and the other follows from it
        // and the rpm. For example, 0.2 N·m at 30000 rpm is 0.2 × 2π × 500, about 628.3 W.
        const engine::PiMultiple t = torque ? si : engine::torqueFromPower(si, p.rpm.value);
        const engine::PiMultiple w = torque ? engine::powerFromTorque(si, p.rpm.value) : si;
        // The first two cells are the texts as kept, so their digits are not touched by any
        // conversion.
        doc.sheet.rows.push_back({number(p.rpm.text), number(p.value.text), number(figure(t, engine::Unit::Nm, format)),
                                  number(figure(w, engine::Unit::W, format))});
    }
    // Empty stands for no limit set; the text output then says that the last point is the limit.
    const std::string revLimit = e.revLimit() ? e.revLimit()->text : "";
    const std::string namedBy = setups.empty() ? "" : [&] {
        std::string list;
        for (const std::string& s : setups)
            list += (list.empty() ? "" : ", ") + quotedName(s);
        return list;
    }();

    // Returns before the extras below. The nested objects are built with indent 2, so their
    // closing braces line up with the members of the outer object.
    if (format == Format::json) {
        JsonMembers out(0);
        out.value("command", "engine show")
            .value("garage", garagePath(a.common.garage).string())
            .value("revision", r.number)
            .value("revisions", latest)
            .value("saved_at", r.savedAt)
            .value("deleted", r.deleted)
            .raw("engine", garage::engineObject(r.engine, 2))
            .raw("peak_torque", JsonMembers(2).raw("nm", peaks.torque).raw("rpm", peaks.torqueRpm).text())
            .raw("peak_power", JsonMembers(2).raw("w", peaks.power).raw("rpm", peaks.powerRpm).text())
            .raw("highest_rpm", rpmFigure(e.highestRpm(), format))
            .value("setups", setups);
        std::string list = "[";
        for (std::size_t i = 0; i < doc.sheet.rows.size(); ++i) {
            JsonMembers row(4);
            // All cells of this sheet are numbers, so they go out raw, without the test for quotes
            // that engine list needs.
            for (std::size_t c = 0; c < doc.sheet.columns.size(); ++c)
                row.raw(doc.sheet.columns[c].name, doc.sheet.rows[i][c].text);
            list += (i == 0 ? "\n    " : ",\n    ") + row.text();
        }
        out.raw("rows", list + (doc.sheet.rows.empty() ? "]" : "\n  ]"));
        return finish(out.text() + "\n");
    }
    if (format == Format::text) {
        // An empty value becomes a dash, so a line such as the setups naming the engine is still
        // printed when there are none.
        const auto extra = [&doc](std::string name, std::string caption, std::string unitText, std::string value) {
            doc.extras.push_back({std::move(name), std::move(caption), std::move(unitText),
                                  text(value.empty() ? "-" : value)});
        };
        extra("unit", "Unit", "", std::string(engine::unitKey(e.unit())) + " (" + valueName + ")");
        // Without a limit the value is words, so the unit is left out to avoid "the last point
        // rpm".
        extra("rev_limit", "Rev limit", revLimit.empty() ? "" : "rpm", revLimit.empty() ? "the last point" : revLimit);
        extra("peak_torque", "Peak torque", "", peaks.torque + " " + kTorqueUnit + " at " + peaks.torqueRpm + " rpm");
        extra("peak_power", "Peak power", "", peaks.power + " " + kPowerUnit + " at " + peaks.powerRpm + " rpm");
        extra("setups", "Setups naming it", "", namedBy);
        // The cell is filled directly with what notesText returns. Notes are left out when empty,
        // unlike the lines above, which show a dash.
        if (!r.engine.notes.empty())
            doc.extras.push_back({"notes", "Notes", "", {notesText(r.engine.notes), 0, false}});
        doc.notes.push_back("between two points the curve is a straight line; beyond the ends there is none");
    }
    return printDocument(doc, format);
}

// ---- import

struct ImportArgs {
    Common common;
    EngineFileOptions file;
    std::string path, name, notes, revLimit;
    // When both flags are given the preview wins, because runImport tests it first and returns.
    bool asRevision = false, preview = false;
};

// Works from the bytes already read and opens no garage. The engine's name, notes and rev limit
// play no part in it.
int runPreview(const ImportArgs& a, const std::string& bytes)
{
    const engine::CsvPreview p = engine::previewCsv(bytes, csvOptions(a.file));
    // A file that cannot even be previewed is treated as a wrong command line, so it ends with
    // status 2 like a refused import.
    if (!p.problem.empty())
        throw UsageError("FILE " + calc::quoted(a.path, 400) + ": " + p.problem);
    const std::string delimiter = p.delimiter == ',' ? "comma" : p.delimiter == ';' ? "semicolon" : "tab";
    // Columns are counted from 1 for the reader: index 0 is shown as 1, followed by its heading.
    // An index that is unset or lies beyond the header gives "none".
    const auto chosen = [&](const std::optional<std::size_t>& i) {
        return i && *i < p.header.size() ? std::to_string(*i + 1) + " " + calc::quoted(p.header[*i]) : "none";
    };
    Document doc;
    doc.command = "engine import";
    // p.rows holds just the first rows, while rowCount is the number in the file, so the title
    // shows how much is left out.
    doc.title = "The first " + std::to_string(p.rows.size()) + " of " + std::to_string(p.rowCount) +
                " rows of " + calc::quoted(a.path, 400) + ", " + delimiter + "-separated; nothing was kept";
    doc.sheet.columns = {{"line", "", "Line"}};
    // A row may have more fields than the header. With two headings and a row of three fields
    // there are three columns, and the third is labelled "3".
    std::size_t widest = p.header.size();
    for (const auto& row : p.rows)
        widest = std::max(widest, row.fields.size());
    for (std::size_t c = 0; c < widest; ++c) {
        const std::string head = c < p.header.size() ? p.header[c] : "";
        std::string label = std::to_string(c + 1) + (head.empty() ? "" : " " + head);
        // Comparing an unset optional with a number is false, so a column that was not found
        // leaves no mark on any heading.
        if (p.rpmIndex == c)
            label += " [rpm]";
        if (p.valueIndex == c)
            label += " [" + std::string(engine::unitKey(a.file.unit)) + "]";
        // The machine name comes from the position and not from the heading, since headings may be
        // missing or repeated.
        doc.sheet.columns.push_back({"column_" + std::to_string(c + 1), "", label});
    }
    for (const auto& row : p.rows) {
        // Starts with the line's number in the file. Rows shorter than the widest are filled with
        // empty cells, so that all have the same number of columns.
        std::vector<calc::Cell> cells{whole(static_cast<std::int64_t>(row.line))};
        for (std::size_t c = 0; c < widest; ++c)
            cells.push_back(text(c < row.fields.size() ? row.fields[c] : ""));
        doc.sheet.rows.push_back(std::move(cells));
    }
    // Gives the fields as they were read, without the filling used for the table. The chosen
    // columns are counted from 1 here too, and are null when none was found.
    if (a.common.output.format == Format::json) {
        JsonMembers out(0);
        out.value("command", "engine import")
            .value("file", a.path)
            .value("preview", true)
            .value("delimiter", delimiter)
            .value("header", p.header)
            .raw("rpm_column", p.rpmIndex ? std::to_string(*p.rpmIndex + 1) : "null")
            .raw("value_column", p.valueIndex ? std::to_string(*p.valueIndex + 1) : "null")
            .value("unit", std::string(engine::unitKey(a.file.unit)))
            .value("row_count", p.rowCount);
        Json rows = Json::array();
        for (const auto& row : p.rows)
            rows.push_back({{"line", row.line}, {"fields", row.fields}});
        out.value("rows", rows);
        return finish(out.text() + "\n");
    }
    // JSON has already returned with the columns as members of their own, so this sentence is for
    // readers of the text alone.
    if (a.common.output.format == Format::text)
        doc.notes.push_back("rpm from column " + chosen(p.rpmIndex) + ", " +
                            (engine::quantityOf(a.file.unit) == engine::Quantity::torque ? "torque" : "power") +
                            " in " + std::string(engine::unitKey(a.file.unit)) + " from column " +
                            chosen(p.valueIndex));
    return printDocument(doc, a.common.output.format);
}

// The order is the point here: name, file, table and rev limit are all checked before the garage
// is opened, so a refusal up to then leaves it untouched.
int runImport(ImportArgs& a)
{
    if (const auto p = garage::lineProblem(a.name, true))
        throw UsageError("--name " + calc::quoted(a.name) + " " + *p);
    // Read and checked whole before the garage is touched.
    const std::string bytes = readEngineFile(a.path, "FILE");
    // Comes before the full import, so a table that importCsv would refuse can still be looked at
    // to find out how it was read.
    if (a.preview)
        return runPreview(a, bytes);
    // A refused table comes back without an engine but with the reason, which is put behind the
    // file's name for the message.
    const engine::CsvImport imported = engine::importCsv(bytes, csvOptions(a.file), a.name, a.notes);
    if (!imported.parsed.engine)
        throw UsageError("Refused: " + calc::quoted(a.path, 400) + ", " + imported.refusalText);
    garage::Engine kept = garage::keptTexts(*imported.parsed.engine);
    // The limit is not part of the file, so it is added to the texts and the whole engine is
    // parsed again. By the option's rule, a table from 10000 to 40000 rpm takes 38000 and refuses
    // 45000. A refusal here names --rev-limit, not the file.
    if (!a.revLimit.empty()) {
        kept.revLimit = a.revLimit;
        const engine::Parsed limited = engine::parseEngine(kept);
        if (!limited.engine)
            throw UsageError("--rev-limit " + calc::quoted(a.revLimit) + ": " + engine::describe(*limited.refusal));
        // Taken from the engine just parsed, so what is saved is what passed the checks.
        kept = garage::keptTexts(*limited.engine);
    }
    const auto g = openGarage(a.common.garage, GarageAccess::write);
    // A name already in use needs --as-revision, so an import cannot add to another engine's
    // history by mistake. With the flag and no such engine the import goes through as well, as a
    // new engine.
    if (g->findEngine(kept.name) && !a.asRevision)
        throw UsageError("--name " + quotedName(kept.name) +
                         ": an engine of that name is in the garage; allowed: another name, or --as-revision to save "
                         "it as that engine's next revision");
    const std::int64_t id = g->saveEngineByName(kept);
    // Asked for after saving, since the garage decides the number: it depends on the revisions
    // already there.
    const int revision = g->lastEngineRevision(id);
    // This is the table before any rev limit was added. It serves for the count, the quantity and
    // the unit, none of which the limit changes.
    const engine::Engine& e = *imported.parsed.engine;
    Document doc;
    doc.command = "engine import";
    doc.title = "Imported engine " + quotedName(kept.name) + " (" + std::to_string(e.points().size()) + " points, " +
                quantityWord(e) + " in " + std::string(engine::unitKey(e.unit())) + ") into the garage " +
                shownPath(g->file());
    doc.sheet.columns = {{"name", "", "Name"}, {"revision", "", "Revision"}, {"points", "", "Points"}};
    doc.sheet.rows.push_back({text(kept.name), whole(revision), whole(static_cast<std::int64_t>(e.points().size()))});
    if (a.common.output.format != Format::json)
        return printDocument(doc, a.common.output.format);
    // The rows are an array even though there is one, in the shape the other engine commands use.
    return finish(jsonText(Json{{"command", "engine import"},
                                {"garage", g->file().string()},
                                {"rows", Json::array({{{"name", kept.name},
                                                       {"revision", revision},
                                                       {"points", e.points().size()}}})}}));
}

// ---- export

struct ExportArgs {
    GarageOption garage;
    std::vector<std::string> names;
    std::string output;
    Format format = Format::json;
    // Its count decides between a file and standard output, so the decision does not rest on the
    // path's text.
    CLI::Option* outputOption = nullptr;
};

// The whole document is put together in memory before the output file is opened, so a request that
// is refused does not disturb an existing file.
int runExport(ExportArgs& a)
{
    const auto g = openGarage(a.garage, GarageAccess::read);
    std::vector<garage::Engine> engines;
    // No names means all engines at their latest revision. CSV is refused here because it has room
    // for one table, even if the garage should hold just one engine.
    if (a.names.empty()) {
        if (a.format == Format::csv)
            throw UsageError("--format csv writes one engine's table; allowed: one NAME with --format csv");
        // Without a garage the list stays empty and the result is a document with no engines.
        if (g)
            for (garage::EngineRevision& r : g->latestEngines())
                engines.push_back(std::move(r.engine));
    } else {
        std::set<std::string> seen;
        // A name given twice is taken once, and the order of the line is kept: A, B, A gives A and
        // B. The set only remembers what was seen.
        for (const std::string& name : a.names)
            if (seen.insert(name).second)
                engines.push_back(namedEngine(g.get(), a.garage, name, std::nullopt, "NAME").engine);
        // Counted after repeats are dropped, so the same name given twice still passes for CSV.
        if (a.format == Format::csv && engines.size() != 1)
            throw UsageError("--format csv writes one engine's table; allowed: one NAME with --format csv");
    }
    std::string document;
    if (a.format == Format::csv) {
        // What engine import reads back, with --unit the header names.
        const garage::Engine& e = engines.front();
        // Parsed to learn whether the table is torque or power. The numbers below come from the
        // kept texts, so they are exported digit for digit.
        const engine::Engine parsed = *garage::engineOf(e);
        document = "rpm," + quantityWord(parsed) + "_" + e.unit + "\r\n";
        for (const garage::EnginePoint& p : e.points)
            document += p.rpm + "," + p.value + "\r\n";
    } else {
        // The empty first argument stands for the setups: this command shares engines alone.
        document = garage::exportShared({}, engines);
    }
    if (a.outputOption->count() == 0)
        return finish(document);
    ChartFile file = openChart(a.output, "--output");
    Output out(file.fd);
    out.write(document);
    // The result of close decides, because a write error may show up as late as that. Success then
    // still goes through the check of standard output.
    if (out.close())
        return finishStandardOutput(0);
    printError("cannot write " + calc::quoted(a.output, 400) + ": " + std::strerror(out.error()),
               "veltrane-calc engine export");
    // Status 1 and not 2: the command line was right, but the output could not be written.
    return 1;
}

// ---- delete

struct DeleteArgs {
    Common common;
    std::string name;
};

int runDelete(DeleteArgs& a)
{
    const auto g = openGarage(a.common.garage, GarageAccess::change);
    // A missing garage is treated like a missing engine, so both end in the same message and g is
    // not used when null.
    const std::optional<std::int64_t> id = g ? g->findEngine(a.name) : std::nullopt;
    if (!id)
        throw UsageError("NAME " + calc::quoted(a.name) + ": no such engine in the garage " +
                         calc::quoted(garagePath(a.common.garage).string(), 200) +
                         "; allowed: a name that engine list shows");
    // Whatever the file holds in it: deleting is how an engine changed
    // outside Veltrane goes off the list.
    const int number = g->removeEngine(*id);
    // Can be asked after the deletion because setups refer to an engine by its name, which they
    // keep.
    const std::vector<std::string> setups = g->setupsNamingEngine(a.name);
    Document doc;
    doc.command = "engine delete";
    doc.title = "Deleted engine " + quotedName(a.name) + " from the garage " + shownPath(g->file()) +
                "; its revisions are kept";
    doc.sheet.columns = {{"name", "", "Name"}, {"revision", "", "Revision"}};
    doc.sheet.rows.push_back({text(a.name), whole(number)});
    if (!setups.empty()) {
        std::string list;
        for (const std::string& s : setups)
            list += (list.empty() ? "" : ", ") + quotedName(s);
        // Both noun and verb follow the count: "setup A names", but "setups A, B name".
        doc.notes.push_back((setups.size() == 1 ? "setup " : "setups ") + list + (setups.size() == 1 ? " names" : " name") +
                            " this engine: they keep its name, and have an engine again once one of that name is "
                            "saved");
    }
    if (a.common.output.format != Format::json)
        return printDocument(doc, a.common.output.format);
    Json j{{"command", "engine delete"},
           {"garage", g->file().string()},
           {"rows", Json::array({{{"name", a.name}, {"revision", number}}})}};
    // Added when a setup still names the engine; otherwise the key is absent.
    if (!doc.notes.empty())
        j["notes"] = doc.notes;
    return finish(jsonText(j));
}

} // namespace

// Declares the options now and returns a runner for later. The parser writes into the argument
// structs after this function has returned, so they live on the heap, and the runners' lambdas
// share their ownership. Capturing a local by reference instead would leave the options pointing
// at nothing.
Runner addEngineCommand(CLI::App& top, const std::string& separator)
{
    (void)separator;
    CLI::App* app = top.add_subcommand(
        "engine", "the engines in the garage: list, show, import, export, delete\n"
                  "The engines Veltrane keeps beside the setups, each a table of engine speed against torque or "
                  "power with every revision saved; between two points the curve is a straight line, beyond its "
                  "ends there is none.");
    // None is accepted by the parser, so a bare "engine" gets as far as the runner that dispatch
    // returns.
    app->require_subcommand(0, 1);
    // Unknown words are let through the parse and reported afterwards in the tool's own wording,
    // as the top level does.
    app->allow_extras();
    addHelpFlag(*app, "Options");
    app->footer("The engines are kept in the garage file (see veltrane-calc garage --help); a setup names its "
                "engine (garage save --engine NAME), and garage export writes the engines its setups name.\n"
                "\n"
                "Exit status: 0 on success, 1 when the garage cannot be used or the output cannot be written, 2 for "
                "a wrong command line, an engine or revision that is not there, or a table that is refused (one line "
                "on standard error naming the line of the file and why).");
    // Pairs a subcommand with what runs it; dispatch chooses among them once the line has been
    // parsed.
    Subcommands runners;
    const std::string nameAllowed = "the name of an engine in the garage";

    // The options are bound to fields of this struct and the lambda holds a copy of the pointer,
    // so both see the same values. The other subcommands follow the same pattern.
    auto list = std::make_shared<ListArgs>();
    CLI::App* listApp = addSub(*app, "list", "the engines with their unit, points and peaks\n"
                                             "The engines in the garage by name, each with its unit, its count of "
                                             "points, the highest rpm it turns, its peak torque and power with "
                                             "their rpm, and its latest revision; deleted engines are left out.");
    addCommon(*listApp, list->common);
    runners.emplace_back(listApp, [list] { return runList(*list); });

    auto show = std::make_shared<ShowArgs>();
    CLI::App* showApp = addSub(*app, "show", "an engine's table, peaks and notes\n"
                                             "A saved engine: every point of its table as saved, with the torque "
                                             "in N·m and the power in W there, its unit, rev limit, peaks, notes "
                                             "and the setups that name it.");
    showApp->add_option("NAME", show->name, "the engine's name")->required()->transform(nameOfSetup(nameAllowed));
    // The option is remembered as well as its value, because runShow needs to know whether it was
    // given.
    show->revisionOption = showApp->add_option("--revision", show->revision, "that revision (default the latest)")
                               ->option_text("N")
                               ->transform(revisionNumber());
    addCommon(*showApp, show->common);
    runners.emplace_back(showApp, [show] { return runShow(*show); });

    auto imp = std::make_shared<ImportArgs>();
    CLI::App* impApp = addSub(
        *app, "import", "an engine from a CSV or TSV table\n"
                        "Saves the table of a CSV or TSV file (a header row, then a point a line: rpm rising, "
                        "torque or power above zero) as an engine of the garage, checked whole first; --preview "
                        "shows how the file is read and keeps nothing.");
    // In CLI11 a transform that returns an empty string accepts the value, and any other text is
    // the error. An empty path is turned away here, before anything tries to open it.
    impApp->add_option("FILE", imp->path, "the table")->required()->transform(checked(
        [](std::string& s) { return s.empty() ? rejected(s, "is empty", "a file to read") : std::string(); },
        "a file to read"));
    // Required with --preview too, although the preview makes no use of it.
    impApp->add_option("--name", imp->name, "the engine's name")
        ->option_text("NAME")
        ->required()
        ->transform(nameOfSetup("a name for the engine"));
    impApp->add_option("--notes", imp->notes, "notes; line ends and tabs are kept")->option_text("TEXT");
    // Just emptiness is checked at this stage. Whether the number is valid and lies within the
    // table can be told only once the file is read, so runImport does that.
    impApp->add_option("--rev-limit", imp->revLimit,
                       "the most the engine turns, in rpm, above the first point and not above the last (default "
                       "the last point)")
        ->option_text("RPM")
        ->transform(checked([](std::string& s) { return s.empty() ? rejected(s, "is empty", "an rpm") : std::string(); },
                            "an rpm"));
    impApp->add_flag("--as-revision", imp->asRevision,
                     "an engine of that name in the garage gets this table as its next revision (by default it is "
                     "refused)");
    impApp->add_flag("--preview", imp->preview,
                     "show the delimiter, the header, the columns chosen and the first rows; keep nothing");
    addEngineFileOptions(*impApp, imp->file, "Table");
    addCommon(*impApp, imp->common);
    runners.emplace_back(impApp, [imp] { return runImport(*imp); });

    auto exp = std::make_shared<ExportArgs>();
    CLI::App* expApp = addSub(*app, "export", "engines as a JSON document of the share format, or one as CSV\n"
                                              "The named engines (all when none is named), each at its latest "
                                              "revision, as one JSON document of the share format "
                                              "(docs/garage-format.md), or one engine's table as CSV that engine "
                                              "import reads back.");
    // The command line's default keeps the last value of a repeated option. Without TakeAll,
    // naming three engines would export the third alone.
    expApp->add_option("NAME", exp->names, "an engine to export; repeat as needed")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->transform(nameOfSetup(nameAllowed));
    // The check accepts any text, since whether the file can be written shows when runExport opens
    // it. The description still serves the messages.
    exp->outputOption =
        expApp->add_option("-o,--output", exp->output, "write the document to FILE instead of standard output")
            ->option_text("FILE")
            ->transform(checked([](std::string&) { return std::string(); }, "a file that can be written"));
    // Export offers its own two formats, without text, so it sets up --format itself.
    const std::vector<std::pair<std::string, Format>> formats = {{"json", Format::json}, {"csv", Format::csv}};
    expApp->add_option("--format", exp->format,
                       "json (the share format, the default) or csv (one engine: a header row \"rpm,torque_UNIT\" "
                       "or \"rpm,power_UNIT\", then its points as saved)")
        ->option_text("FORMAT")
        ->transform(wordsOf(formats, false, "is no format", "json or csv"))
        ->group("Output");
    // Added one by one where the other subcommands call addCommon, because --output and --format
    // are defined above in this command's own way.
    addGarageOption(*expApp, exp->garage, kGroup);
    addHelpFlag(*expApp);
    runners.emplace_back(expApp, [exp] { return runExport(*exp); });

    auto del = std::make_shared<DeleteArgs>();
    CLI::App* delApp = addSub(*app, "delete", "delete an engine, keeping its revisions\n"
                                              "Deletes an engine: a last revision marks it deleted, so that the "
                                              "garage keeps its history and can bring it back. Setups that name it "
                                              "keep its name.");
    delApp->add_option("NAME", del->name, "the engine's name")->required()->transform(nameOfSetup(nameAllowed));
    addCommon(*delApp, del->common);
    runners.emplace_back(delApp, [del] { return runDelete(*del); });

    // The list is moved into the returned runner, which from then on keeps the argument structs
    // alive.
    return dispatch(app, std::move(runners));
}

} // namespace tools
