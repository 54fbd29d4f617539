// garage: the setups kept by Veltrane, listed, shown, compared, shared and
// deleted from the command line.

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "calc/decimaltext.h"
#include "calc/drive.h"
#include "calc/presets.h"
#include "calc/quote.h"
#include "commands.h"
#include "garagecommon.h"
#include "garage/clock.h"
#include "garage/compare.h"
#include "garage/share.h"
#include "garageaccess.h"
#include "options.h"
#include "output.h"

namespace tools {

namespace garagecli {

// Builds the garage subcommands and answers them. addGarageCommand registers a CLI11 subcommand
// per action, binds its options to a shared argument struct and pairs it with a runner; dispatch
// turns those pairs into the single Runner it returns. Nothing touches the garage while options
// are declared: after parsing, the Runner looks up the chosen subcommand and calls its run
// function. That function opens the garage with the access it needs, works on it and writes a
// table, CSV or JSON to standard output, except that export writes its own document. Wrong usage
// leaves as a UsageError, while results return an exit status.
CLI::App* addSub(CLI::App& parent, const std::string& name, const std::string& description)
{
    CLI::App* app = parent.add_subcommand(name, description);
    app->allow_extras();
    return app;
}

// Has to run once per subcommand. Without withFormat there is no --format and withMph has no
// effect, which is how export gets only the garage and help options.
void addCommon(CLI::App& app, Common& c, bool withFormat, bool withMph)
{
    addGarageOption(app, c.garage, kGroup);
    if (withFormat) {
        addOutputOptions(app, c.output, withMph);
        // CLI11's get_option throws for an option that does not exist, so both descriptions can be
        // replaced only after addOutputOptions has added the options, and --mph only when it was
        // asked for.
        if (withMph)
            app.get_option("--mph")->description(
                "speeds in miles per hour (km/h / 1.609344): the top speeds' names end in _mph and their numbers "
                "and changes are in mph");
        app.get_option("--format")->description(
            "text (a table for reading, the default), csv (RFC 4180, one header row, every digit) or json (one "
            "document with the garage file and the rows)");
    }
    addHelpFlag(app);
}

// Follows the CLI11 rule that a validator returns an empty string to accept and a message to
// refuse. Only emptiness is tested here; whether the garage has such a setup is found out later by
// the run function. The lambda keeps its own copy of allowed because it is called long after this
// function has returned.
CLI::Validator nameOfSetup(const std::string& allowed)
{
    return checked([allowed](std::string& s) { return s.empty() ? rejected(s, "is empty", allowed) : std::string(); },
                   allowed);
}

// A cell without a number: the value is 0 and the flag false, and line breaks in s go through
// oneLine, so notes must not be made with this.
calc::Cell text(std::string_view s)
{
    return {oneLine(s), 0, false};
}

// Carries the number beside its text, since writeSaved reads the value back for JSON instead of
// parsing the text.
calc::Cell whole(std::int64_t v)
{
    return {std::to_string(v), static_cast<long double>(v), true};
}

// Notes keep their line ends and tabs; other control characters are escaped.
std::string notesText(std::string_view notes)
{
    std::string out;
    std::size_t from = 0;
    // The bound is <= so that the piece after the last separator is handled too, even when it is
    // empty. For "a\nb" (size 3) the first pass ends at 1 and adds "a" and the line end, the
    // second starts at 2, ends at 3 and adds "b", and from becomes 4, which stops the loop.
    while (from <= notes.size()) {
        // find_first_of gives npos when no separator is left; min turns that into the end of the
        // text, which also tells the next test that there is no separator to copy.
        const std::size_t end = std::min(notes.find_first_of("\n\t", from), notes.size());
        out += oneLine(notes.substr(from, end - from));
        if (end < notes.size())
            out += notes[end];
        from = end + 1;
    }
    return out;
}

std::string shownPath(const std::filesystem::path& p)
{
    return calc::quoted(p.string(), 400);
}

// JSON as the garage commands write it. Texts from a garage another program
// wrote may be invalid UTF-8 (replaced) or hold C1 controls, which JSON
// allows raw but terminals take for escapes: written \u0080 to \u009f.
std::string jsonDump(const Json& j, int indent)
{
    // The replace handler keeps dump from throwing on invalid UTF-8, and ensure_ascii is false, so
    // other non-ASCII letters stay readable. An indent of -1 gives the compact one-line form that
    // runList uses.
    const std::string raw = j.dump(indent, ' ', false, Json::error_handler_t::replace);
    std::string out;
    out.reserve(raw.size());
    // The dump is valid UTF-8 whose structure is ASCII: a C2 byte followed
    // by 80 to 9F is a C1 control inside a string.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // At the last byte next is 0, which fails the range test below, so the loop never reads
        // past the end.
        const auto next = i + 1 < raw.size() ? static_cast<unsigned char>(raw[i + 1]) : 0;
        if (static_cast<unsigned char>(raw[i]) == 0xC2 && next >= 0x80 && next < 0xA0) {
            static constexpr char kDigits[] = "0123456789abcdef";
            out += "\\u00";
            out += kDigits[next >> 4];
            out += kDigits[next & 0xF];
            // Skips the second byte, which the escape already stands for; left in, it would be a
            // stray continuation byte and the output would no longer be valid UTF-8.
            ++i;
        } else {
            out += raw[i];
        }
    }
    return out;
}

std::string jsonText(const Json& j)
{
    return jsonDump(j, 2) + "\n";
}

// For output that is already complete as one string. The exit status comes from
// finishStandardOutput, so callers return this result rather than 0.
int finish(const std::string& out)
{
    standardOutput().write(out);
    return finishStandardOutput(0);
}

// The message is put together now, while the returned Runner looks at app only when called, which
// must be after parsing. It holds app and the subcommands as plain pointers, so the CLI11 tree has
// to outlive it.
Runner dispatch(const CLI::App* app, Subcommands runners)
{
    std::string allowed;
    for (const auto& [command, runner] : runners)
        allowed += (allowed.empty() ? "" : ", ") + command->get_name();
    // The names appear in the order the runners were added, so for garage the text reads "garage
    // needs a command; allowed: list, show, compare" and so on.
    std::string missing = app->get_name() + " needs a command; allowed: " + allowed;
    return [app, runners = std::move(runners), missing = std::move(missing)] {
        // get_subcommands without a filter returns the ones seen on the command line.
        // addGarageCommand allows at most one, so looking at the front is enough, and none at all
        // falls through to the UsageError.
        const std::vector<CLI::App*> given = app->get_subcommands();
        for (const auto& [command, runner] : runners)
            if (!given.empty() && command == given.front())
                return runner();
        throw UsageError(missing);
    };
}

} // namespace garagecli

namespace {

using namespace garagecli;
using report::Document;

// A setup as the share format writes it: the one writer of that object.
Json shareObject(const garage::Setup& s)
{
    // Exports a list of one, parses the text again and takes the only entry, so show's JSON
    // follows the share format without a second list of fields to keep in step.
    return Json::parse(garage::exportSetups({s}))["setups"][0];
}

std::string revisionText(const garage::Revision& r, int latest)
{
    return "revision " + std::to_string(r.number) + " of " + std::to_string(latest);
}

// ---- list

struct ListArgs {
    Common common;
    // Empty means no filter: JSON then reports null and the title leaves out the "matching" part.
    std::string filter;
};

int runList(ListArgs& a)
{
    const auto g = openGarage(a.common.garage, GarageAccess::read);
    // openGarage can give a null pointer when reading, and that is listed as no setups, not
    // reported as an error.
    const std::vector<garage::Summary> setups = g ? g->list(a.filter) : std::vector<garage::Summary>{};
    const std::string file = garagePath(a.common.garage).string();
    if (a.common.output.format == Format::json) {
        // A row a line, written as it goes: a garage may hold many thousands.
        auto string = [](std::string_view t) { return jsonDump(Json(std::string(t)), -1); };
        Output& out = standardOutput();
        out.write("{\n  \"command\": \"garage list\",\n  \"garage\": " + string(file) + ",\n  \"filter\": " +
                  (a.filter.empty() ? std::string("null") : string(a.filter)) + ",\n  \"rows\": [");
        // The separator is written before a row, not after it, so the last row has no trailing
        // comma and nothing has to be taken back once written.
        for (std::size_t i = 0; i < setups.size(); ++i) {
            const garage::Summary& s = setups[i];
            out.write(i == 0 ? "\n    {\"name\": " : ",\n    {\"name\": ");
            // Texts go through jsonDump, which adds the quotes and escapes. The literals around
            // them must supply the remaining punctuation, as no JSON library checks this document.
            out.write(string(s.name));
            out.write(", \"car\": ");
            out.write(string(s.car));
            out.write(", \"track\": ");
            out.write(string(s.track));
            out.write(", \"date\": ");
            out.write(string(s.date));
            out.write(", \"revision\": ");
            out.write(std::to_string(s.revision));
            out.put('}');
        }
        // With no rows the bracket opened above is still on the same line, giving "rows": [];
        // otherwise it closes on a line of its own.
        out.write(setups.empty() ? "]\n}\n" : "\n  ]\n}\n");
        return finishStandardOutput(0);
    }
    Document doc;
    doc.command = "garage list";
    // Only exactly 1 takes the singular, so an empty garage reads "0 setups".
    doc.title = std::to_string(setups.size()) + (setups.size() == 1 ? " setup" : " setups") +
                (a.filter.empty() ? "" : " matching " + calc::quoted(a.filter)) + " in the garage " + shownPath(file);
    doc.sheet.columns = {{"name", "", "Name"}, {"car", "", "Car"}, {"track", "", "Track"}, {"date", "", "Date"},
                         {"revision", "", "Revision"}};
    for (const garage::Summary& s : setups)
        doc.sheet.rows.push_back({text(s.name), text(s.car), text(s.track), text(s.date), whole(s.revision)});
    return printDocument(doc, a.common.output.format);
}

// ---- show

struct ShowArgs {
    Common common;
    std::string name;
    int revision = 0;
    // Tells a revision that was typed from the default 0. addGarageCommand sets it before a runner
    // can be called.
    CLI::Option* revisionOption = nullptr;
};

// Receives the result texts from calc::recalculate. Slots are indexed by the numeric value of
// calc::Result, not by reading order, so a reader must index with the Result too.
struct ResultTexts final : calc::TextSink {
    std::array<std::string, calc::kResultCount> text;
    // The assignment copies the characters, so the view need not stay valid after the call.
    void setText(calc::Result which, std::string_view t) override { text[static_cast<std::size_t>(which)] = t; }
};

// Tyre inputs are stored as whole tenths and go through tenthsText; the other kinds are plain
// integers.
std::string inputText(const calc::InputInfo& info, std::int32_t v)
{
    return info.kind == calc::InputKind::tyreTenths ? calc::tenthsText(v) : std::to_string(v);
}

int runShow(ShowArgs& a)
{
    const auto g = openGarage(a.common.garage, GarageAccess::read);
    // Without --revision the request stays nullopt, so the default 0 is not mistaken for a
    // revision number.
    const std::optional<int> asked = a.revisionOption->count() > 0 ? std::optional(a.revision) : std::nullopt;
    // Comes before the other uses of g on purpose: the lines below dereference g and therefore
    // rely on this call returning only when there is a garage with that setup.
    const garage::Revision r = namedSetup(g.get(), a.common.garage, a.name, asked, "NAME");
    // Looked up by the setup's id, so the count belongs to the same setup even when an older
    // revision is shown.
    const int latest = g->lastRevision(r.setupId);
    const garage::Setup& s = r.setup;
    ResultTexts results;
    calc::ResultValues values;
    // Results are worked out from the stored inputs each time they are shown. The call fills both
    // the texts and the numeric values, and the mph conversion below needs the latter.
    calc::recalculate(calc::driveInputs(s.inputs), results, ".", values);
    // The window's speed texts are km/h; in mph they are its speeds converted.
    const calc::SpeedUnit unit = a.common.output.unit();
    // Results by the names the other tables use, speeds in the unit asked for.
    std::array<std::string, calc::kResultCount> names;
    for (int i = 0; i < calc::kResultCount; ++i)
        names[i] = calc::resultKey(static_cast<calc::Result>(i), unit);
    // The two speeds are converted from their binary values, not from the km/h texts, so no
    // rounding is applied twice. A speed without a value keeps the text recalculate gave it.
    if (unit == calc::SpeedUnit::mph)
        for (const calc::Result which : {calc::Result::speed1, calc::Result::speed2})
            if (const auto& v = values[which])
                results.text[static_cast<std::size_t>(which)] = calc::numberText(calc::speedIn(unit, v->binary));
    // An absent temperature becomes an empty string, which is an empty value in CSV and a "-" in
    // the text output. A temperature of 0 is still a value and is shown.
    const std::string temperature = s.temperatureTenths ? calc::tenthsText(*s.temperatureTenths) : "";

    if (a.common.output.format == Format::json) {
        // "revision" is the one shown and "revisions" the number of the latest. "deleted" belongs
        // to the revision shown, since a deletion is itself stored as a revision.
        Json doc{{"command", "garage show"},
                 {"garage", garagePath(a.common.garage).string()},
                 {"revision", r.number},
                 {"revisions", latest},
                 {"saved_at", r.savedAt},
                 {"deleted", r.deleted},
                 {"setup", shareObject(s)}};
        Json texts = Json::object();
        // Walks the reading order but indexes both arrays by Result, so a key and its text stay
        // paired whatever that order is.
        for (const calc::Result which : calc::kResultReadingOrder)
            texts[names[static_cast<std::size_t>(which)]] = results.text[static_cast<int>(which)];
        doc["results"] = std::move(texts);
        doc["speed_unit"] = std::string(calc::unitSuffix(unit));
        return finish(jsonText(doc));
    }

    Document doc;
    doc.command = "garage show";
    // Three cases share this title: a deletion is marked as such, a restored revision says
    // "brought back", and the rest say "saved", each followed by the time in local form.
    doc.title = "Setup " + calc::quoted(s.name, garage::kMaxLineChars) + ", " + revisionText(r, latest) +
                (r.deleted ? " (its deletion)" : "") +
                (r.change == garage::Change::restored ? ", brought back " : ", saved ") +
                garage::localTimeText(r.savedAt);
    doc.sheet.columns = {{"field", "", "Field"}, {"value", "", "Value"}, {"unit", "", "Unit"}};
    auto row = [&doc](std::string_view field, std::string_view value, std::string_view unit) {
        doc.sheet.rows.push_back({text(field), text(value), text(unit)});
    };
    const bool csv = a.common.output.format == Format::csv;
    // Text puts the racer's words under the table, where long notes fit.
    const std::pair<std::string_view, std::string> about[] = {
        {garage::field::car, s.car},
        {garage::field::track, s.track},
        {garage::field::date, s.date},
        {garage::field::surface, s.surface},
        {garage::field::temperature, temperature},
        {garage::field::engine, s.engine},
    };
    // CSV has only the table, so the name, the revision data and the descriptive fields become
    // rows ahead of the inputs. Text puts the name and revision in the title and the rest in the
    // extras.
    if (csv) {
        row(garage::field::name, s.name, "");
        row("revision", std::to_string(r.number), "");
        row("revisions", std::to_string(latest), "");
        row("saved_at", r.savedAt, "");
        row("deleted", r.deleted ? "yes" : "no", "");
        for (const auto& [field, value] : about)
            row(field, value, field == garage::field::temperature ? "degrees Celsius" : "");
        // Built by hand because text() would treat line ends and tabs like other control
        // characters, whereas notesText keeps them.
        doc.sheet.rows.push_back({text(garage::field::notes), {notesText(s.notes), 0, false}, text("")});
    }
    // People read labels, machines the names --set and the share format
    // take (inputs) and the other tables use (results); 1st gear before 2nd.
    for (const calc::Input input : calc::kInputReadingOrder) {
        const calc::InputInfo& info = calc::inputInfo(input);
        row(csv ? info.name : info.label, inputText(info, s.inputs[calc::indexOf(input)]), calc::kindUnit(info.kind));
    }
    for (const calc::Result which : calc::kResultReadingOrder) {
        // Only the two speeds carry a unit here; their texts were already converted above, so the
        // unit and the number agree.
        const bool speed = which == calc::Result::speed1 || which == calc::Result::speed2;
        row(csv ? std::string_view(names[static_cast<std::size_t>(which)]) : calc::resultLabel(which),
            results.text[static_cast<int>(which)], speed ? calc::unitName(unit) : "");
    }
    if (!csv) {
        for (const auto& [field, value] : about) {
            std::string caption(field);
            // Raises the first letter by ASCII arithmetic: 'c' is 99, and 99 - 97 + 65 is 67, 'C'.
            // This holds only for names that begin with a lowercase a to z, so a new field in
            // about must do so too.
            caption[0] = static_cast<char>(caption[0] - 'a' + 'A');
            // The unit is left out when there is no temperature, so the line does not read "-
            // degrees Celsius".
            const bool degrees = field == garage::field::temperature && !value.empty();
            doc.extras.push_back({std::string(field), caption, degrees ? "degrees Celsius" : "",
                                  text(value.empty() ? "-" : value)});
        }
        // Unlike the other fields, empty notes are left out altogether and not shown as "-".
        if (!s.notes.empty())
            doc.extras.push_back({"notes", "Notes", "", {notesText(s.notes), 0, false}});
    }
    return printDocument(doc, a.common.output.format);
}

// ---- compare

struct CompareArgs {
    Common common;
    std::string left, right;
    int leftRevision = 0, rightRevision = 0;
    int presetIndex = 0;
    std::string lineText;
    // Their counts tell what was typed from what is a default; runCompare picks the right side by
    // them. addGarageCommand has to set all five before the runner is called.
    CLI::Option *rightOption, *leftRevisionOption, *rightRevisionOption, *presetOption, *lineOption;
};

// One side of the comparison in a common form, whether it came from a saved revision, a preset or
// an input line, so that the output code need not know which.
struct Side {
    calc::StoredInputs inputs{};
    // Used in the title of the text output only; JSON identifies the side with the json member
    // instead.
    std::string described;
    // Its keys depend on the source: name, revision and revisions for a saved setup, "preset" for
    // a preset, "line" for an input line.
    Json json;
    // Stays empty for a preset or an input line, which name no engine.
    std::string engine; // the engine a saved setup names
};

Side savedSide(const garage::Revision& r, int latest)
{
    Json j{{"name", r.setup.name}, {"revision", r.number}, {"revisions", latest}};
    return {r.setup.inputs, "setup " + calc::quoted(r.setup.name, garage::kMaxLineChars) + ", " + revisionText(r, latest),
            std::move(j), r.setup.engine};
}

// Keeps a default value from passing as a request: the int counts only if its option was on the
// command line.
std::optional<int> given(const CLI::Option* option, int value)
{
    return option->count() > 0 ? std::optional(value) : std::nullopt;
}

int runCompare(CompareArgs& a, const std::string& separator)
{
    const auto g = openGarage(a.common.garage, GarageAccess::read);
    // True when nothing names a right side, so both sides are revisions of LEFT. Then
    // --right-revision applies to LEFT as well.
    const bool sameSetup =
        a.rightOption->count() == 0 && a.presetOption->count() == 0 && a.lineOption->count() == 0;
    const FoundSetup leftLatest = findSetup(g.get(), a.common.garage, a.left, "LEFT");
    std::optional<int> leftAsked = given(a.leftRevisionOption, a.leftRevision);
    if (sameSetup && !leftAsked) {
        // One setup alone: what changed from the revision before.
        const int right = a.rightRevisionOption->count() > 0 ? a.rightRevision : leftLatest.number;
        // The first revision has nothing before it. With the latest at 5, LEFT alone compares 4
        // with 5; with --right-revision 3 it compares 2 with 3; with --right-revision 1 it ends
        // here.
        if (right <= 1)
            throw UsageError("LEFT " + calc::quoted(a.left) + " alone compares a revision with the one before, and " +
                             (a.rightRevisionOption->count() > 0 ? "--right-revision 1" : "the setup") +
                             " has none before it; allowed: a second setup (RIGHT), --preset, --line or "
                             "--left-revision N");
        // Only the left side is filled in. The right side is resolved further down from the same
        // option or the latest revision, which gives the same number as right here.
        leftAsked = right - 1;
    }
    // A preset or an input line has no revisions. The option is refused rather than ignored, so
    // the user does not believe it had an effect.
    if (!sameSetup && a.rightOption->count() == 0 && a.rightRevisionOption->count() > 0)
        throw UsageError("--right-revision \"" + std::to_string(a.rightRevision) +
                         "\" needs a saved setup on the right; allowed: --right-revision with RIGHT or without "
                         "--preset and --line");
    const Side left =
        savedSide(namedSetup(g.get(), a.common.garage, a.left, leftAsked, "LEFT", "--left-revision"),
                  g->lastRevision(leftLatest.setupId));
    Side right;
    if (a.presetOption->count() > 0) {
        // Uses the same engine speed and 0 that the --preset help text promises; a change here
        // must be made there too.
        right.inputs = presetSetup(a.presetIndex, calc::kDefaultEngineRpm, 0);
        right.described = std::string(calc::presetName(a.presetIndex));
        right.json = {{"preset", right.described}};
    } else if (a.lineOption->count() > 0) {
        // parseFields returns an empty string on success. The option's validator has already seen
        // this text during parsing, so a failure here is a programming error and not a usage
        // error.
        if (!parseFields(a.lineText, separator, right.inputs).empty())
            throw std::logic_error("--line was not checked");
        right.described = "the given setup";
        right.json = {{"line", a.lineText}};
    } else {
        // Reached with LEFT's own name when only --left-revision is given: with 2 asked for and 5
        // the latest, the left side is revision 2 and the right side revision 5.
        const std::string& name = sameSetup ? a.left : a.right;
        // The name is looked up for its id, which gives the latest number for "revision N of M";
        // the next call then loads the revision asked for.
        const FoundSetup latest = findSetup(g.get(), a.common.garage, name, "RIGHT");
        right = savedSide(namedSetup(g.get(), a.common.garage, name, given(a.rightRevisionOption, a.rightRevision),
                                     "RIGHT", "--right-revision"),
                          g->lastRevision(latest.setupId));
    }

    garage::Comparison c = garage::inReadingOrder(garage::compare(left.inputs, right.inputs, a.common.output.unit()));
    // Adds to c after the rows have been put in reading order, and before the sections below are
    // read. It takes the engine names because the inputs alone do not say which engine a setup
    // runs with.
    garage::addEngineRows(*g, {left.inputs, left.engine}, {right.inputs, right.engine}, c);
    // Points at the vectors inside c, so c must stay in place and alive until the output is
    // written. The order matters: the text output pairs these entries with titles and heads by
    // index.
    const std::pair<const char*, const std::vector<garage::CompareRow>*> sections[] = {
        {"input", &c.inputs}, {"result", &c.results}, {"figure", &c.figures}};
    // A numeric change wins; a row that differs without one, such as a sentence, reads "changed";
    // an equal row with no delta is blank.
    auto change = [](const garage::CompareRow& row) {
        return !row.delta.empty() ? row.delta : row.differs ? std::string("changed") : std::string();
    };

    if (a.common.output.format == Format::json) {
        Json doc{{"command", "garage compare"}, {"garage", garagePath(a.common.garage).string()},
                 {"left", left.json}, {"right", right.json},
                 {"speed_unit", std::string(calc::unitSuffix(a.common.output.unit()))}};
        for (const auto& [section, rows] : sections) {
            Json list = Json::array();
            for (const garage::CompareRow& row : *rows)
                list.push_back({{"name", row.name}, {"label", row.label}, {"left", row.left}, {"right", row.right},
                                {"differs", row.differs}, {"delta", row.delta}});
            // The section name is made plural for the key: "inputs", "results" and "figures".
            doc[std::string(section) + "s"] = std::move(list);
        }
        return finish(jsonText(doc));
    }
    // The three sections share one table with a section column, so there is a single header row.
    // Delta and differs stay separate here, while the text output merges them into one column.
    if (a.common.output.format == Format::csv) {
        Document doc;
        doc.command = "garage compare";
        doc.sheet.columns = {{"section", "", ""}, {"name", "", ""}, {"left", "", ""}, {"right", "", ""},
                             {"delta", "", ""}, {"differs", "", ""}};
        for (const auto& [section, rows] : sections)
            for (const garage::CompareRow& row : *rows)
                doc.sheet.rows.push_back({text(section), text(row.name), text(row.left), text(row.right),
                                          text(row.delta), text(row.differs ? "yes" : "no")});
        return printDocument(doc, Format::csv);
    }
    const char* titles[] = {"Drive inputs", "Results", "Key figures"};
    const char* heads[] = {"Input", "Result", "Figure"};
    // Each section is a document of its own, with a blank line ahead of the second and third. Only
    // the first title says what left and right are.
    for (std::size_t k = 0; k < 3; ++k) {
        Document doc;
        doc.command = "garage compare";
        doc.title = k == 0 ? std::string(titles[k]) + " of " + left.described + " (left) and " + right.described +
                                 " (right)"
                           : std::string(titles[k]);
        // The change next to the name, so that rows too wide for a table
        // (the results' sentences) still read as one line per change.
        doc.sheet.columns = {{"name", "", heads[k]}, {"change", "", "Change"}, {"left", "", "Left"}, {"right", "", "Right"}};
        for (const garage::CompareRow& row : *sections[k].second)
            doc.sheet.rows.push_back({text(row.label), text(change(row)), text(row.left), text(row.right)});
        if (k > 0)
            standardOutput().put('\n');
        // Written without finishing standard output, because two more tables may follow; the
        // status is taken once, after the loop.
        writeDocument(standardOutput(), doc, Format::text);
    }
    return finishStandardOutput(0);
}

// ---- export

struct ExportArgs {
    Common common;
    // Empty means every setup on the list, not none.
    std::vector<std::string> names;
    std::string output;
    CLI::Option* outputOption = nullptr;
};

int runExport(ExportArgs& a)
{
    const auto g = openGarage(a.common.garage, GarageAccess::read);
    std::vector<garage::Setup> setups;
    if (a.names.empty()) {
        // Without a garage the list stays empty and a document with no setups is written.
        if (g)
            for (garage::Revision& r : g->latestRevisions())
                setups.push_back(std::move(r.setup));
    } else {
        // A name given twice is exported once, at the place it was first mentioned; setups itself
        // keeps the order typed.
        std::set<std::string> seen;
        for (const std::string& name : a.names)
            if (seen.insert(name).second)
                setups.push_back(namedSetup(g.get(), a.common.garage, name, std::nullopt, "NAME").setup);
    }
    // The engines they name go with them, each once, at its latest revision.
    std::vector<garage::Engine> engines;
    std::set<std::string> named;
    // An engine the garage does not find is passed over: the setup is still exported with the
    // engine's name, but no engine entry goes with it. With no setups the loop does not run, so a
    // null g is not used here.
    for (const garage::Setup& s : setups)
        if (!s.engine.empty() && named.insert(s.engine).second)
            if (const auto e = g->engineNamed(s.engine))
                engines.push_back(e->engine);
    // The whole document is ready before the output file is opened, so a name that is not found
    // leaves an existing FILE as it was.
    const std::string document = garage::exportShared(setups, engines);
    if (a.outputOption->count() == 0)
        return finish(document);
    ChartFile file = openChart(a.output, "--output");
    Output out(file.fd);
    out.write(document);
    // The result of close decides success, since a write error may show only when the remaining
    // bytes go out.
    if (out.close())
        return finishStandardOutput(0);
    printError("cannot write " + calc::quoted(a.output, 400) + ": " + std::strerror(out.error()), "veltrane-calc garage export");
    return 1;
}

// ---- import

struct ImportArgs {
    Common common;
    // The name is handed to the reader for a setup that has none, and is empty when --name was not
    // given.
    std::string file, name;
    // Changes a taken name from a refusal into a new revision, for setups and engines alike.
    bool asRevisions = false;
};

// Each setup's name with the revision it now has.
Document savedRows(garage::Garage& g, const std::vector<std::string>& names, const std::string& command)
{
    Document doc;
    doc.command = command;
    doc.sheet.columns = {{"name", "", "Name"}, {"revision", "", "Revision"}};
    // One read for all of them: an import may name thousands.
    std::map<std::string, int, std::less<>> revisions;
    // The list is read after the write, so the numbers are those the garage now holds. The caller
    // must save before calling this.
    for (const garage::Summary& s : g.list())
        revisions.emplace(s.name, s.revision);
    for (const std::string& name : names) {
        // A name that the list does not have is shown with revision 0 instead of being dropped, so
        // there is a row for each name passed in.
        const auto it = revisions.find(name);
        doc.sheet.rows.push_back({text(name), whole(it == revisions.end() ? 0 : it->second)});
    }
    return doc;
}

// JSON depends on the column order the callers use: name in cell 0 and the revision in cell 1. A
// column put in front of them would change what is written here.
int writeSaved(const Document& doc, const std::filesystem::path& file, Format format)
{
    if (format != Format::json)
        return printDocument(doc, format);
    Json rows = Json::array();
    for (const auto& row : doc.sheet.rows)
        rows.push_back({{"name", row[0].text}, {"revision", static_cast<int>(row[1].value)}});
    return finish(jsonText(Json{{"command", doc.command}, {"garage", file.string()}, {"rows", std::move(rows)}}));
}

int runImport(ImportArgs& a)
{
    // Read and checked whole before the garage is touched.
    garage::Shared shared;
    // A ShareError is turned into a UsageError so that a refused file is reported like a wrong
    // command line. At this point the garage has not been opened.
    try {
        shared = garage::readSharedFile(a.file, a.name);
    } catch (const garage::ShareError& e) {
        std::string message = oneLine(e.what());
        // The hint is given only where --name would help: it was not used, the error is about a
        // setup and not an engine, and the name is missing rather than wrong.
        if (a.name.empty() && e.engineNumber() == 0 && e.field() == garage::field::name &&
            message.ends_with(" is missing.")) {
            // Drops the full stop so the sentence can go on: "is missing." becomes "is missing;
            // allowed: --name NAME for a setup that has none".
            message.pop_back();
            message += "; allowed: --name NAME for a setup that has none";
        }
        throw UsageError(message);
    }
    const auto g = openGarage(a.common.garage, GarageAccess::write);
    // An engine of a taken name is kept only when it is the same engine.
    if (!a.asRevisions)
        for (std::size_t i = 0; i < shared.engines.size(); ++i)
            if (const auto id = g->findEngine(shared.engines[i].name);
                id && !garage::sameEngine(g->loadEngineAsStored(*id).engine, shared.engines[i]))
                throw UsageError("Refused: engine " + std::to_string(i + 1) + " " +
                                 calc::quoted(shared.engines[i].name, garage::kMaxLineChars) +
                                 ", field \"name\": an engine of that name with another table or notes is in the "
                                 "garage; allowed: another name, or --as-revisions to save it as that engine's next "
                                 "revision");
    // Stricter than for engines: a setup's name that is taken is refused even if the contents are
    // equal. The position in the message counts from 1, as i + 1.
    if (!a.asRevisions)
        for (std::size_t i = 0; i < shared.setups.size(); ++i)
            if (g->find(shared.setups[i].name))
                throw UsageError("Refused: setup " + std::to_string(i + 1) + " " +
                                 calc::quoted(shared.setups[i].name, garage::kMaxLineChars) +
                                 ", field \"name\": a setup of that name is in the garage; allowed: another name, or "
                                 "--as-revisions to save it as that setup's next revision");
    // The loops above look for conflicts first so that the message can name the entry and the way
    // out. The mode still tells the garage itself to reject taken names when --as-revisions is
    // absent.
    g->importShared(shared.setups, shared.engines,
                    a.asRevisions ? garage::ImportMode::addRevision : garage::ImportMode::rejectExisting);
    std::vector<std::string> names;
    for (const garage::Setup& s : shared.setups)
        names.push_back(s.name);
    Document doc = savedRows(*g, names, "garage import");
    const std::size_t setups = shared.setups.size(), engines = shared.engines.size();
    // One setup and two engines read "Imported 1 setup and 2 engines into the garage"; with no
    // engines that part is left out.
    doc.title = "Imported " + std::to_string(setups) + (setups == 1 ? " setup" : " setups") +
                (engines == 0 ? "" : " and " + std::to_string(engines) + (engines == 1 ? " engine" : " engines")) +
                " into the garage " + shownPath(g->file());
    return writeSaved(doc, g->file(), a.common.output.format);
}

// ---- save

struct SaveArgs {
    Common common;
    SetupOptions setup;
    std::string name, car, track, date, surface, notes, engine;
    // Whole tenths of a degree. Its 0 is also a real temperature, so temperatureOption decides
    // whether it was given.
    std::int32_t temperatureTenths = 0;
    CLI::Option *temperatureOption = nullptr, *carOption = nullptr;
    bool asRevision = false;
};

// Checks the typed fields before opening the garage for writing, then tests engine and name
// against it, and saves only when all of that has passed.
int runSave(const CLI::App& app, SaveArgs& a, const std::string& separator)
{
    // --setup reads the garage the setup is saved into.
    a.setup.garage = a.common.garage;
    const ChosenSetup chosen = chosenSetup(app, a.setup, separator);
    garage::Setup s;
    s.name = garage::trimmedLine(a.name);
    // As the save dialog fills it in: a preset's setup is of that car unless
    // --car says another (or, given empty, none).
    s.car = a.carOption->count() > 0 ? garage::trimmedLine(a.car) : chosen.source.preset.value_or("");
    s.track = garage::trimmedLine(a.track);
    s.date = garage::trimmedLine(a.date);
    s.surface = garage::trimmedLine(a.surface);
    // Left unset without the option; testing the value instead would lose a temperature of 0
    // degrees.
    if (a.temperatureOption->count() > 0)
        s.temperatureTenths = a.temperatureTenths;
    // Not trimmed like the other texts, because blanks and line ends in notes are kept as typed.
    s.notes = a.notes;
    s.engine = garage::trimmedLine(a.engine);
    s.inputs = chosen.setup;
    // The save dialog's checks, said as the command line says a wrong value.
    if (const auto p = garage::checkSetup(s)) {
        // Maps a field that checkSetup names to the text the user typed, so the message can quote
        // it. A new text field needs an entry here, or its error is described as if it were an
        // input.
        const std::pair<std::string_view, const std::string*> typed[] = {
            {garage::field::name, &s.name}, {garage::field::car, &s.car}, {garage::field::track, &s.track},
            {garage::field::date, &s.date}, {garage::field::surface, &s.surface}, {garage::field::notes, &s.notes},
            {garage::field::engine, &s.engine}};
        std::string what = "the setup's " + p->field; // an input
        // The name becomes NAME because it is a positional argument; the others become their
        // option, so a refused car "X" starts with --car "X" and the message follows.
        for (const auto& [field, value] : typed)
            if (field == p->field)
                what = (field == garage::field::name ? std::string("NAME") : "--" + p->field) + " " + calc::quoted(*value);
        // The temperature has no typed string in the table above, so it is named without a quoted
        // value.
        if (p->field == garage::field::temperature)
            what = "--temperature";
        throw UsageError(what + " " + p->message);
    }
    const auto g = openGarage(a.common.garage, GarageAccess::write);
    // Only a name is stored in the setup, so an engine the garage does not have is refused before
    // anything is saved.
    if (!s.engine.empty() && !g->findEngine(s.engine))
        throw UsageError("--engine " + calc::quoted(s.engine, garage::kMaxLineChars) +
                         ": the garage has no engine of that name; allowed: an engine of veltrane-calc engine list");
    if (g->find(s.name) && !a.asRevision)
        throw UsageError("NAME " + calc::quoted(s.name, garage::kMaxLineChars) +
                         ": a setup of that name is in the garage; allowed: another name, or --as-revision to save "
                         "it as that setup's next revision");
    // Comes after the name test above: without --as-revision this line is reached only for a new
    // name, with it a taken name gets its next revision.
    g->saveByName(s);
    Document doc = savedRows(*g, {s.name}, "garage save");
    doc.title = "Saved setup " + calc::quoted(s.name, garage::kMaxLineChars) + " into the garage " +
                shownPath(g->file());
    return writeSaved(doc, g->file(), a.common.output.format);
}

// ---- delete

struct DeleteArgs {
    Common common;
    std::string name;
};

int runDelete(DeleteArgs& a)
{
    const auto g = openGarage(a.common.garage, GarageAccess::change);
    // Whatever the file holds in it: deleting is how a setup changed
    // outside Veltrane goes off the list.
    const FoundSetup found = findSetup(g.get(), a.common.garage, a.name, "NAME");
    // Goes by the id and returns the number of the revision that marks the deletion, which the row
    // below reports.
    const int number = g->remove(found.setupId);
    // The deletion is itself a revision: the setup can be brought back.
    Document doc;
    doc.command = "garage delete";
    doc.title = "Deleted setup " + calc::quoted(a.name, garage::kMaxLineChars) + " from the garage " +
                shownPath(g->file()) + "; its revisions are kept";
    doc.sheet.columns = {{"name", "", "Name"}, {"revision", "", "Revision"}};
    // The row is made from the returned number and not with savedRows, which looks names up in the
    // garage's list, where a deleted setup no longer appears.
    doc.sheet.rows.push_back({text(a.name), whole(number)});
    return writeSaved(doc, g->file(), a.common.output.format);
}

} // namespace

// Declares the options only; the returned Runner does the work after parsing. The separator is
// copied into the runners and validators that need it, so the caller's string need not live on.
Runner addGarageCommand(CLI::App& top, const std::string& separator)
{
    CLI::App* app = top.add_subcommand(
        "garage", "the saved setups: list, show, compare, export, import, save, delete\n"
                  "The setups Veltrane keeps, each with every revision saved, in the garage file.");
    // Zero subcommands are allowed so that a bare "garage" reaches dispatch and gets its message
    // with the allowed names, instead of CLI11's own error.
    app->require_subcommand(0, 1);
    app->allow_extras();
    addHelpFlag(*app, "Options");
    app->footer("The garage is $XDG_DATA_HOME/veltrane/garage.sqlite (by default "
                "~/.local/share/veltrane/garage.sqlite) unless --garage names another file. Commands that read "
                "never make a garage: a garage not made yet holds no setups. A garage that is damaged, of a newer "
                "Veltrane, locked by another program for longer than " + busyWaitText() +
                " or read-only (for import, save and delete) is never written; the message names the file and what "
                "to do.\n"
                "\n"
                "Exit status: 0 on success, 1 when the garage cannot be used or the output cannot be written, 2 for "
                "a wrong command line, a setup or revision that is not there, or a file to import that is refused "
                "(one line on standard error naming the setup and the field).");
    Subcommands runners;

    // CLI11 options keep references to the fields they fill, so the struct must stay at one
    // address until parsing is done. The runner holds a shared pointer to it, which keeps it alive
    // until the command has run. The other subcommands follow the same pattern.
    auto list = std::make_shared<ListArgs>();
    CLI::App* listApp = addSub(*app, "list", "the setups with car, track, date and latest revision\n"
                                             "The setups in the garage by name, each with its car, track, date and "
                                             "latest revision; deleted setups are left out.");
    // The validator accepts any text, including an empty one; it is there for its description of
    // what is allowed.
    listApp->add_option("--filter", list->filter, "only setups whose name, car or track holds TEXT (in any case, as the garage window filters)")
        ->option_text("TEXT")
        ->transform(checked([](std::string&) { return std::string(); }, "a text to look for"));
    addCommon(*listApp, list->common);
    runners.emplace_back(listApp, [list] { return runList(*list); });

    auto show = std::make_shared<ShowArgs>();
    CLI::App* showApp = addSub(*app, "show", "a setup's fields, inputs and results\n"
                                             "A saved setup: its name, car, track, date, conditions and notes, the "
                                             "fourteen drive inputs and the seventeen results.");
    showApp->add_option("NAME", show->name, "the setup's name")->required()->transform(nameOfSetup("the name of a setup in the garage"));
    show->revisionOption = showApp->add_option("--revision", show->revision, "that revision (default the latest)")
                               ->option_text("N")
                               ->transform(revisionNumber());
    addCommon(*showApp, show->common, true, true);
    runners.emplace_back(showApp, [show] { return runShow(*show); });

    auto cmp = std::make_shared<CompareArgs>();
    CLI::App* cmpApp = addSub(
        *app, "compare", "two setups side by side, with signed changes\n"
                         "Two setups side by side: the fourteen inputs, the seventeen results and the key figures "
                         "(top speeds, rollouts, ratio gap, rpm after the shift), each with its change from LEFT to "
                         "RIGHT in its unit. RIGHT is a second saved setup, a preset (--preset) or an input line "
                         "(--line); without any, LEFT's revision before the one compared.");
    cmpApp->add_option("LEFT", cmp->left, "the saved setup the changes are counted from")
        ->required()
        ->transform(nameOfSetup("the name of a setup in the garage"));
    cmp->rightOption = cmpApp->add_option("RIGHT", cmp->right, "the saved setup compared with it")
                           ->transform(nameOfSetup("the name of a setup in the garage"));
    cmp->leftRevisionOption = cmpApp->add_option("--left-revision", cmp->leftRevision, "that revision of LEFT (default its latest)")
                                  ->option_text("N")
                                  ->transform(revisionNumber());
    cmp->rightRevisionOption = cmpApp->add_option("--right-revision", cmp->rightRevision,
                                                  "that revision of RIGHT (default its latest)")
                                   ->option_text("N")
                                   ->transform(revisionNumber());
    {
        // The same words and checks as the workbench commands' setup options.
        SetupOptions scratchOptions;
        // A throwaway app that only lends its options. It is never parsed, and transform takes its
        // own copy of each validator, so scratch can go at the end of the block.
        CLI::App scratch;
        addSetupOptions(scratch, scratchOptions, separator, true);
        cmp->presetOption = cmpApp->add_option("--preset", cmp->presetIndex,
                                               "compare LEFT with a preset model (1 to 5 or its name) at " +
                                                   std::to_string(calc::kDefaultEngineRpm) + " rpm and 0 %")
                                ->option_text("MODEL")
                                ->transform(*scratchOptions.preset->get_validator("allowed"))
                                ->excludes(cmp->rightOption);
        // Together with the exclusions on --preset, this makes RIGHT, --preset and --line rule
        // each other out, so the order in which runCompare tests them does not matter.
        cmp->lineOption = cmpApp->add_option("--line", cmp->lineText, "compare LEFT with " +
                                                                          scratchOptions.line->get_description())
                              ->option_text("\"VALUES\"")
                              ->transform(*scratchOptions.line->get_validator("allowed"))
                              ->excludes(cmp->rightOption)
                              ->excludes(cmp->presetOption);
    }
    addCommon(*cmpApp, cmp->common, true, true);
    runners.emplace_back(cmpApp, [cmp, separator] { return runCompare(*cmp, separator); });

    auto exp = std::make_shared<ExportArgs>();
    CLI::App* expApp = addSub(*app, "export", "setups as a JSON document of the share format\n"
                                              "The named setups (all when none is named), each at its latest "
                                              "revision, as one JSON document of the share format "
                                              "(docs/garage-format.md).");
    // Take-all keeps every NAME, including repeats; runExport drops those.
    expApp->add_option("NAME", exp->names, "a setup to export; repeat as needed")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->transform(nameOfSetup("the name of a setup in the garage"));
    // The path is not tried here. Whether the file can be written shows only when runExport opens
    // it, after the setups have been found.
    exp->outputOption = expApp->add_option("-o,--output", exp->output, "write the document to FILE instead of standard output")
                            ->option_text("FILE")
                            ->transform(checked([](std::string&) { return std::string(); }, "a file that can be written"));
    addCommon(*expApp, exp->common, false);
    runners.emplace_back(expApp, [exp] { return runExport(*exp); });

    auto imp = std::make_shared<ImportArgs>();
    CLI::App* impApp = addSub(*app, "import", "setups from a JSON document, all or none\n"
                                              "Every setup of a JSON document (the share format, a single setup, or a "
                                              "JSON answer of veltrane-calc), checked whole before any is saved: one "
                                              "setup or field that is wrong and none is imported.");
    impApp->add_option("FILE", imp->file, "the document")->required()->transform(
        checked([](std::string& s) { return s.empty() ? rejected(s, "is empty", "a file to read") : std::string(); },
                "a file to read"));
    impApp->add_flag("--as-revisions", imp->asRevisions,
                     "a setup whose name is taken becomes the next revision of that setup (by default the import is "
                     "refused)");
    impApp->add_option("--name", imp->name,
                       "the name of a setup that has none, such as the setup of a veltrane-calc JSON answer")
        ->option_text("NAME")
        ->transform(nameOfSetup("a name for the setup"));
    addCommon(*impApp, imp->common);
    runners.emplace_back(impApp, [imp] { return runImport(*imp); });

    auto save = std::make_shared<SaveArgs>();
    CLI::App* saveApp = addSub(
        *app, "save", "save a setup with a name, as the window's save dialog does\n"
                      "Saves a setup into the garage with the fields of the window's save dialog: its name, car, "
                      "track, date, surface, temperature and notes, checked as the dialog checks them, and the "
                      "fourteen inputs of --preset, --line or --setup with the --set changes.");
    saveApp->add_option("NAME", save->name, "the setup's name")->required()->transform(nameOfSetup("a name for the setup"));
    // Returns the option so that a caller can keep it for its count, as --car does, or replace the
    // TEXT placeholder, as --date and --engine do.
    const auto field = [&](const char* option, std::string& value, const std::string& what) {
        return saveApp->add_option(option, value, what)->option_text("TEXT")->group("Fields");
    };
    save->carOption = field("--car", save->car, "the car (default with --preset: the preset's name)");
    field("--track", save->track, "the track");
    field("--date", save->date, "the date, written YYYY-MM-DD")->option_text("DATE");
    field("--surface", save->surface, "the surface: carpet, asphalt or another word");
    const std::string degrees = calc::tenthsText(garage::kMinTemperatureTenths) + " to " +
                                calc::tenthsText(garage::kMaxTemperatureTenths) +
                                " degrees Celsius with at most one decimal";
    // The transform replaces the typed decimal with whole tenths in range before it is stored, so
    // 21.5 arrives as 215. The same limits appear in the help text above.
    save->temperatureOption =
        saveApp->add_option("--temperature", save->temperatureTenths, "the temperature: " + degrees + " (default not given)")
            ->option_text("DEGREES")
            ->transform(decimalIn(1, garage::kMinTemperatureTenths, garage::kMaxTemperatureTenths, separator, degrees))
            ->group("Fields");
    field("--notes", save->notes, "notes; line ends and tabs are kept");
    field("--engine", save->engine, "the engine of the garage the setup runs with, by its name (default none)")
        ->option_text("NAME");
    saveApp->add_flag("--as-revision", save->asRevision,
                      "a name the garage has gets this setup as its next revision (by default it is refused)")
        ->group("Fields");
    addSetupOptions(*saveApp, save->setup, separator, true, false);
    // Must follow addSetupOptions, which sets the saved option this line describes anew. The
    // wording fits because runSave points --setup at the garage being saved into.
    save->setup.saved->description("the inputs of a setup saved in this garage, by its name (its latest revision)");
    addCommon(*saveApp, save->common);
    // Takes saveApp along because chosenSetup reads from the app itself which setup options were
    // given.
    runners.emplace_back(saveApp, [saveApp, save, separator] { return runSave(*saveApp, *save, separator); });

    auto del = std::make_shared<DeleteArgs>();
    CLI::App* delApp = addSub(*app, "delete", "delete a setup, keeping its revisions\n"
                                              "Deletes a setup: a last revision marks it deleted, so that the "
                                              "garage keeps its history and can bring it back.");
    delApp->add_option("NAME", del->name, "the setup's name")->required()->transform(nameOfSetup("the name of a setup in the garage"));
    addCommon(*delApp, del->common);
    runners.emplace_back(delApp, [del] { return runDelete(*del); });

    // Comes last, since dispatch makes its list of allowed commands from the runners present now;
    // one added later would be neither listed nor run.
    return dispatch(app, std::move(runners));
}

} // namespace tools
