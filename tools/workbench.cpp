/*
 * Runs the commands table, shift, wear and solve from the command line to the printed result.
 * runWorkbench answers help first and otherwise calls run, which collects the options as plain
 * text in Args, builds the setup, turns the text into a checked request for the calculator and
 * fills a Document. Wrong input throws UsageError at whatever depth it is found; runWorkbench
 * catches it, prints one line and returns 2. A chart, when asked for, is written before the
 * document, and closing standard output decides the final status.
 */
#include "workbench.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "calc/checks.h"
#include "document.h"
#include "calc/gearing.h"
#include "help.h"
#include "output.h"
#include "calc/presets.h"
#include "quote.h"
#include "setup.h"
#include "calc/solve.h"
#include "valuelists.h"
#include "calc/wear.h"
#include "chart/drivecharts.h"
#include "chart/svg.h"

namespace tools {

namespace {

// A wrong command line: one line on standard error, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// run and commandOptions treat a word that is not table, shift or wear as solve, so a new command
// needs its own branch in both, and in parseArguments.
constexpr std::string_view kCommands[] = {"table", "shift", "wear", "solve"};

// One option of a command: its name, what its value is and what it takes.
struct OptionInfo {
    // The name is also the key by which findOption looks up an entry, so it has to match the name
    // given to the parser, dashes included.
    std::string name;    // "--clutch"
    std::string value;   // "LIST"; empty for a flag
    std::string allowed; // for messages: the allowed values
};

// These entries serve messages only. An option also has to be registered in parseArguments, or it
// is refused as unknown although the list of options names it.
std::vector<OptionInfo> commonOptions()
{
    return {
        {"--preset", "MODEL", "1 to 5 or \"Korvell T1\" to \"Korvell T5\""},
        {"--line", "VALUES", "the fourteen values of an input line, separated by blanks"},
        {"--set", "NAME=VALUE", "a drive input's name or alias with a value in its range"},
        {"--format", "FORMAT", "text, csv or json"},
        {"--mph", "", ""},
        {"--help", "", ""},
    };
}

// Wording for messages only. The check in rpmOption takes its limits from the engine speed input,
// so a change of that range has to be repeated here.
const std::string kRpmAllowed = "10000 to 60000 in steps of 500";

// Options of one command beyond the common ones. The ranges in the texts repeat limits that are
// checked elsewhere, partly in literal numbers such as the 100000 of --limit, so both places
// change together.
std::vector<OptionInfo> commandOptions(std::string_view command)
{
    if (command == "table")
        return {{"--clutch", "LIST", "clutch bells 10 to 25 as a list like 16,17,19 or a range like 15-19"},
                {"--spur", "LIST", "spur gears 35 to 60 as a list like 44,48 or a range like 44-48"},
                {"--rpm", "RPM", kRpmAllowed},
                {"--gear", "GEAR", "1st or 2nd"},
                {"--shift-rpm", "RPM", kRpmAllowed + ", with --gear"},
                {"--sort", "COLUMN", "a column of the table"},
                {"--descending", "", ""},
                {"--near", "COLUMN=VALUE", "a column of the table, = and a number"},
                {"--limit", "N", "1 to 100000"}};
    if (command == "shift")
        return {{"--shift-rpm", "RPM", kRpmAllowed}, {"--svg", "FILE", "a file that can be written"}};
    if (command == "wear")
        return {{"--front-wear", "MM", "millimetres with at most one decimal, 0.0 up to the front tyre less 30.0"},
                {"--rear-wear", "MM", "millimetres with at most one decimal, 0.0 up to the rear tyre less 30.0"},
                {"--steps", "K", "1 to 1000"},
                {"--svg", "FILE", "a file that can be written"}};
    return {{"--want", "PERCENT", "-25 to 25 with at most two decimals, positive for more rear drive"},
            {"--vary", "PULLEYS",
             "up to four pulleys, each alone or with a list, e.g. frontpulley=30-40,pulley_rear"},
            {"--tolerance", "POINTS", "0 to 25 percentage points with at most two decimals"},
            {"--limit", "N", "1 to 100000"}};
}

// Every option a command takes: the common ones, then its own.
std::vector<OptionInfo> optionsOf(std::string_view command)
{
    std::vector<OptionInfo> all = commonOptions();
    const std::vector<OptionInfo> own = commandOptions(command);
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

// Joined with commas for the message about an unknown option, in the order of the tables above.
std::string optionList(std::string_view command)
{
    std::string list;
    for (const OptionInfo& o : optionsOf(command))
        list += (list.empty() ? "" : ", ") + o.name;
    return list;
}

// Moving the entry out is fine because optionsOf returns a fresh vector that lives until the loop
// ends.
std::optional<OptionInfo> findOption(std::string_view command, std::string_view name)
{
    for (OptionInfo& o : optionsOf(command))
        if (o.name == name)
            return std::move(o);
    return std::nullopt;
}

[[noreturn]] void badValue(std::string_view command, std::string_view option, std::string_view value,
                           std::string_view problem)
{
    // The allowed values come from the option table, so callers pass only what is wrong. For
    // --steps with 0 the message is: --steps, the quoted 0, "is out of range; allowed: 1 to 1000".
    const std::optional<OptionInfo> info = findOption(command, option);
    throw UsageError(std::string(option) + " " + tools::quoted(value) + " " + std::string(problem) +
                     "; allowed: " + (info ? info->allowed : std::string()));
}

// The words the user gave, as CLI11 collected them.
struct Args {
    // Values stay as text here and are converted later, when the command is known to need them and
    // the locale's separator has been read.
    std::string preset, line, format = "text";
    std::vector<std::string> sets;
    bool mph = false, descending = false;
    std::string clutch, spur, rpm, gear, shiftRpm, sort, near, limit;
    std::string frontWear, rearWear, steps, svg;
    std::string want, tolerance;
    std::vector<std::string> vary;
    // Tells an option that was left out from one given with an empty value; the text fields alone
    // look the same in both cases.
    std::set<std::string> given; // the options that were on the command line

    // The name is compared with its dashes, as in "--rpm".
    bool has(const std::string& option) const { return given.count(option) > 0; }
};

void parseArguments(std::string_view command, int argc, char** argv, Args& a)
{
    CLI::App app;
    // Takes away CLI11's own help flag. runWorkbench looks for --help and -h before the parser
    // runs.
    app.set_help_flag();
    // Unknown words are collected instead of making the parser fail, so that the check after
    // parsing can name them along with the options of the command.
    app.allow_extras();
    auto text = [&app](const std::string& name, std::string& target) {
        // An option given twice keeps its last value instead of being an error. --set and --vary
        // are registered without this because they gather all their values in a list.
        app.add_option(name, target)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    };
    text("--preset", a.preset);
    text("--line", a.line);
    app.add_option("--set", a.sets);
    text("--format", a.format);
    app.add_flag("--mph", a.mph);
    if (command == "table") {
        text("--clutch", a.clutch);
        text("--spur", a.spur);
        text("--rpm", a.rpm);
        text("--gear", a.gear);
        text("--shift-rpm", a.shiftRpm);
        text("--sort", a.sort);
        app.add_flag("--descending", a.descending);
        text("--near", a.near);
        text("--limit", a.limit);
    } else if (command == "shift") {
        text("--shift-rpm", a.shiftRpm);
        text("--svg", a.svg);
    } else if (command == "wear") {
        text("--front-wear", a.frontWear);
        text("--rear-wear", a.rearWear);
        text("--steps", a.steps);
        text("--svg", a.svg);
    } else {
        text("--want", a.want);
        app.add_option("--vary", a.vary);
        text("--tolerance", a.tolerance);
        text("--limit", a.limit);
    }
    try {
        // Values may begin with a minus ("--want -5").
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The option's name is taken from the parser's message as the part before the first colon,
        // so a text starting "--rpm:" gives "--rpm". When that part is no option of this command,
        // the parser's message is passed on whole.
        const std::string what = e.what();
        const std::string option = what.substr(0, what.find(':'));
        const std::optional<OptionInfo> info = findOption(command, option);
        if (info)
            throw UsageError(option + " needs a value (" + info->value + "); allowed: " + info->allowed);
        throw UsageError(what);
    }
    // Filled from the parser's counts, so a flag is recorded in the same way as an option with a
    // value.
    for (const CLI::Option* o : app.get_options())
        if (o->count() > 0)
            a.given.insert(o->get_name());
    const std::vector<std::string> extra = app.remaining();
    if (!extra.empty()) {
        // Only the first leftover word is reported. A leading dash decides whether it is called an
        // option or an argument.
        const std::string& word = extra.front();
        throw UsageError((word.starts_with("-") ? "unknown option " : "unexpected argument ") + tools::quoted(word) +
                         "; options of " + std::string(command) + ": " + optionList(command));
    }
}

// The whole number of an option, in a range and on its steps.
std::int64_t wholeOption(std::string_view command, std::string_view option, const std::string& text,
                         std::int64_t minimum, std::int64_t maximum, std::int64_t step = 1)
{
    std::int64_t v = 0;
    // Zero decimals make parseDecimal read a whole number, so the separator passed here is a
    // formality.
    std::string problem = parseDecimal(text, 0, ".", v);
    // Steps are counted from the minimum, not from zero. With 10000 to 60000 in steps of 500,
    // 10250 leaves a remainder of 250 and is refused, while 10500 leaves none. Each test runs only
    // while no problem has been found, so the first one names the fault.
    if (problem.empty() && (v < minimum || v > maximum))
        problem = "is out of range";
    else if (problem.empty() && (v - minimum) % step != 0)
        problem = "is between two steps";
    if (!problem.empty())
        badValue(command, option, text, problem);
    return v;
}

std::int64_t rpmOption(std::string_view command, std::string_view option, const std::string& text)
{
    // The limits are those of the engine speed input, so --rpm and --shift-rpm accept the same
    // values as --set does for that input.
    const calc::Range& r = calc::inputInfo(calc::Input::enginerpm).range;
    return wholeOption(command, option, text, r.minimum, r.maximum, r.step);
}

// A decimal option as a whole number of 10^-decimals units.
std::int64_t decimalOption(std::string_view command, std::string_view option, const std::string& text, int decimals,
                           std::string_view separator, std::int64_t minimum, std::int64_t maximum)
{
    std::int64_t v = 0;
    std::string problem = parseDecimal(text, decimals, separator, v);
    // minimum and maximum are in the same small units as v: with two decimals, a limit of 25 has
    // to be passed as 2500.
    if (problem.empty() && (v < minimum || v > maximum))
        problem = "is out of range";
    if (!problem.empty())
        badValue(command, option, text, problem);
    return v;
}

std::string inputNames()
{
    std::string names;
    for (const calc::InputInfo& info : calc::kInputs)
        names += (names.empty() ? "" : ", ") + std::string(info.name) + " (" + std::string(info.alias) + ")";
    return names;
}

// A request that makes no sense is a wrong command line; notes go with the answer.
std::vector<std::string> notesOf(const std::vector<calc::Finding>& findings)
{
    std::vector<std::string> notes;
    for (const calc::Finding& f : findings) {
        // The first error ends the command, and notes gathered before it are dropped. Callers
        // therefore run this before they calculate.
        if (f.error)
            throw UsageError(f.message);
        notes.push_back(f.message);
    }
    return notes;
}

// The setup of --preset or --line with every --set applied; its description
// for titles.
Setup buildSetup(std::string_view command, const Args& a, std::string_view sep, std::string& described)
{
    // Checked by presence, not by content, so the two clash even when both describe the same
    // setup.
    if (a.has("--preset") && a.has("--line"))
        throw UsageError("--preset and --line both give a setup; allowed: one of them");
    const calc::InputInfo& rpmInfo = calc::inputInfo(calc::Input::enginerpm);
    // Without --preset or --line the first preset is the setup, at 40000 rpm and with a wanted
    // drive of 0. A named preset gets the same two values, which --set can then change.
    Setup setup = presetSetup(0, 40000, 0);
    described = std::string(calc::presetName(0));
    if (a.has("--preset")) {
        const int index = presetIndex(a.preset);
        // A negative index means that the text matched no model; it has to be stopped before it
        // reaches presetSetup.
        if (index < 0)
            badValue(command, "--preset", a.preset, "is no preset model");
        setup = presetSetup(index, 40000, 0);
        described = std::string(calc::presetName(index));
    } else if (a.has("--line")) {
        const std::vector<std::string> problems = parseFields(a.line, sep, setup);
        // parseFields lists every bad field, but an error is a single line, so only the first is
        // shown.
        if (!problems.empty())
            throw UsageError("--line: " + problems.front());
        described = "the given setup";
    }
    (void)rpmInfo;
    std::string changes;
    for (const std::string& s : a.sets) {
        const std::size_t eq = s.find('=');
        // For "frontpulley=30" the name is the part before the first '=' and the value all that
        // follows it. Without an '=' the lookup is skipped, which leaves info null, so that case
        // has to be reported before the unknown name.
        const calc::InputInfo* info = eq == std::string::npos ? nullptr : calc::findInput(std::string_view(s).substr(0, eq));
        if (eq == std::string::npos)
            throw UsageError("--set " + tools::quoted(s) + " has no '='; allowed: NAME=VALUE with NAME one of " +
                             inputNames());
        if (info == nullptr)
            throw UsageError("--set " + tools::quoted(s) + ": no drive input " + tools::quoted(s.substr(0, eq)) +
                             "; allowed: " + inputNames());
        const std::string value = s.substr(eq + 1);
        std::int64_t v = 0;
        const std::string problem = parseValue(*info, value, sep, v);
        if (!problem.empty())
            throw UsageError("--set " + tools::quoted(s) + ": " + std::string(info->name) + " " + tools::quoted(value) + " " +
                             problem + "; allowed: " + allowedValues(*info, sep));
        // Changes are applied in the order given, after the preset or line. A second --set of the
        // same input overwrites the first in the setup, while the description lists both.
        setup[static_cast<std::size_t>(info->input)] = v;
        // The title uses the input's full name even when an alias was typed, and the value as the
        // user wrote it.
        changes += (changes.empty() ? " with " : ", ") + std::string(info->name) + "=" + value;
    }
    described += changes;
    return setup;
}

std::int64_t at(const Setup& s, calc::Input i)
{
    return s[static_cast<std::size_t>(i)];
}

// Opens a chart file before anything is computed, so that a path that
// cannot be written is a wrong command line with nothing printed.
int openChart(const std::string& path)
{
    // Non-blocking, so that a FIFO without a reader fails instead of waiting.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        throw UsageError("--svg " + tools::quoted(path) + " cannot be written: " + std::strerror(errno) +
                         "; allowed: a file that can be written");
    // Blocking mode is restored once the file is open, because Output counts a write that would
    // have to wait as a failure.
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool writeChart(int fd, const std::string& path, const std::string& svg)
{
    // From here Output owns the descriptor and closes it, so the caller must not close it again.
    // The explicit close below is needed to learn of a late error; the destructor then finds the
    // file closed already.
    Output file(fd);
    file.write(svg);
    if (file.close())
        return true;
    printError("cannot write chart " + tools::quoted(path) + ": " + std::strerror(file.error()));
    return false;
}

calc::SpeedUnit unitOf(const Args& a)
{
    return a.mph ? calc::SpeedUnit::mph : calc::SpeedUnit::kmh;
}

void checkColumn(std::string_view command, std::string_view option, std::string_view value,
                 const calc::Sheet& sheet, std::string_view name)
{
    // A negative index means the sheet has no such column. value is the whole text the user typed
    // and name the column within it: for --near "x=5" the message quotes "x=5" but says there is
    // no column "x".
    const int c = sheet.column(name);
    if (c >= 0)
        return;
    std::string columns;
    for (const auto& n : sheet.columns)
        columns += (columns.empty() ? "" : ", ") + n.name;
    throw UsageError(std::string(option) + " " + tools::quoted(value) + ": no column " + tools::quoted(name) + " in " +
                     std::string(command) + "; allowed: " + columns);
}

// Builds the request, has it checked, computes the whole table, and only then orders and cuts the
// rows. The column names are checked against the finished sheet, which is why --sort and --near
// come after the calculation.
Document tableDocument(const Args& a, const Setup& setup, const std::string& described)
{
    const std::string_view cmd = "table";
    calc::TableRequest r;
    const calc::Range clutchRange = calc::inputInfo(calc::Input::klokgear1).range;
    const calc::Range spurRange = calc::inputInfo(calc::Input::bakgear1).range;
    // Both lists go through the same steps. Each tuple holds pointers, so parseList fills the
    // vectors of r directly instead of copies.
    for (auto [option, text, range, target] :
         {std::tuple{"--clutch", &a.clutch, clutchRange, &r.clutchBells},
          std::tuple{"--spur", &a.spur, spurRange, &r.spurGears}}) {
        // A missing option is turned into text for its full range, for example "10-25", so that it
        // takes the same path as a typed range.
        const std::string given =
            a.has(option) ? *text : std::to_string(range.minimum) + "-" + std::to_string(range.maximum);
        const std::string problem = parseList(given, range, *target);
        if (!problem.empty())
            badValue(cmd, option, given, problem);
    }
    // The speed falls back on the setup's, which --set may have changed; --rpm wins over both.
    r.rpm = static_cast<std::int32_t>(!a.has("--rpm") ? at(setup, calc::Input::enginerpm) : rpmOption(cmd, "--rpm", a.rpm));
    if (a.has("--gear")) {
        if (a.gear != "1st" && a.gear != "2nd")
            badValue(cmd, "--gear", a.gear, "is no gear");
        r.slot = a.gear == "1st" ? calc::GearSlot::first : calc::GearSlot::second;
        // Without --shift-rpm the shift happens at the table's own speed, whether that came from
        // --rpm or from the setup.
        r.shiftRpm = !a.has("--shift-rpm") ? r.rpm : static_cast<std::int32_t>(rpmOption(cmd, "--shift-rpm", a.shiftRpm));
    } else if (a.has("--shift-rpm")) {
        throw UsageError("--shift-rpm " + tools::quoted(a.shiftRpm) + " needs --gear; allowed: --gear 1st or --gear 2nd");
    }
    r.unit = unitOf(a);
    Document doc;
    // Has to precede gearTable, as an error found here throws before a senseless request is
    // calculated.
    doc.notes = notesOf(calc::checkTable(calc::driveInputs(setup), r));
    doc.sheet = calc::gearTable(calc::driveInputs(setup), r);

    if (a.descending && !a.has("--sort"))
        throw UsageError("--descending needs --sort; allowed: --sort COLUMN --descending");
    if (a.has("--sort")) {
        checkColumn(cmd, "--sort", a.sort, doc.sheet, a.sort);
        calc::sortRows(doc.sheet, a.sort, a.descending);
    }
    if (a.has("--near")) {
        const std::size_t eq = a.near.find('=');
        if (eq == std::string::npos)
            badValue(cmd, "--near", a.near, "has no '='");
        const std::string column = a.near.substr(0, eq);
        checkColumn(cmd, "--near", a.near, doc.sheet, column);
        std::int64_t scaled = 0;
        // Six decimals are read as a whole number of millionths and divided back below: "12.5"
        // becomes 12500000 and then 12.5. Only a full stop is passed as the separator here, not
        // the locale's.
        const std::string problem = parseDecimal(a.near.substr(eq + 1), 6, ".", scaled);
        if (!problem.empty())
            badValue(cmd, "--near", a.near, "has a value that " + problem);
        // Runs after --sort, so the nearness order is applied last when both are given.
        calc::sortNear(doc.sheet, column, static_cast<long double>(scaled) / 1000000.0L);
    }
    if (a.has("--limit")) {
        const auto limit = static_cast<std::size_t>(wholeOption(cmd, "--limit", a.limit, 1, 100000));
        // Cutting comes after the ordering, so --limit keeps the first rows of the order asked
        // for. A limit above the number of rows changes nothing; resize would otherwise add empty
        // ones.
        if (doc.sheet.rows.size() > limit)
            doc.sheet.rows.resize(limit);
    }
    // Counts the pairs asked for, not the rows left after --limit: bells 10 to 25 and spurs 35 to
    // 60 are 16 times 26, so 416.
    doc.title = "Gear table of " + described + ": " + std::to_string(r.clutchBells.size() * r.spurGears.size()) +
                " clutch bell and spur gear pairs at " + std::to_string(r.rpm) + " rpm";
    if (r.slot)
        doc.title += ", each as " + a.gear + " gear, shift at " + std::to_string(r.shiftRpm) + " rpm";
    return doc;
}

// Leaves the notes empty. run checks the request beforehand and adds them afterwards.
Document shiftDocument(const Args& a, const Setup& setup, const std::string& described, std::int32_t shiftRpm)
{
    Document doc;
    doc.sheet = calc::shiftSheet(calc::driveInputs(setup), shiftRpm, unitOf(a));
    doc.title = "Two-speed shift of " + described + " at " + std::to_string(shiftRpm) + " rpm; top speeds at " +
                std::to_string(at(setup, calc::Input::enginerpm)) + " rpm";
    return doc;
}

calc::WearRequest wearRequest(const Args& a, const Setup& setup, std::string_view sep)
{
    const std::string_view cmd = "wear";
    calc::WearRequest r;
    // Both amounts are required. When both are missing, the front one is named first.
    if (!a.has("--front-wear") || !a.has("--rear-wear"))
        throw UsageError(std::string(!a.has("--front-wear") ? "--front-wear" : "--rear-wear") +
                         " is needed; allowed: " + findOption(cmd, !a.has("--front-wear") ? "--front-wear" : "--rear-wear")->allowed);
    // The most a tyre may wear is its size less the smallest size allowed, in tenths. A tyre of
    // 610 with a minimum of 300 may lose up to 310, that is 31.0 mm. The front tyre's minimum
    // serves for both.
    const std::int64_t minimum = calc::inputInfo(calc::Input::fronttiresize).range.minimum;
    r.frontWearTenths = static_cast<std::int32_t>(
        decimalOption(cmd, "--front-wear", a.frontWear, 1, sep, 0, at(setup, calc::Input::fronttiresize) - minimum));
    r.rearWearTenths = static_cast<std::int32_t>(
        decimalOption(cmd, "--rear-wear", a.rearWear, 1, sep, 0, at(setup, calc::Input::reartiresize) - minimum));
    // Ten steps unless --steps says otherwise.
    r.steps = !a.has("--steps") ? 10 : static_cast<std::int32_t>(wholeOption(cmd, "--steps", a.steps, 1, 1000));
    return r;
}

calc::SolveRequest solveRequest(const Args& a, const Setup& setup, std::string_view sep)
{
    const std::string_view cmd = "solve";
    calc::SolveRequest r;
    // The setup holds whole percent and the request hundredths, so a stored 5 becomes 500, the
    // same as --want 5.
    const std::int64_t want = !a.has("--want") ? at(setup, calc::Input::reardrive_button) * 100
                                             : decimalOption(cmd, "--want", a.want, 2, sep, -2500, 2500);
    r.wantHundredths = static_cast<std::int32_t>(want);
    // Left out, --tolerance and --limit keep the values a new SolveRequest starts with.
    if (a.has("--tolerance"))
        r.toleranceHundredths = static_cast<std::int32_t>(decimalOption(cmd, "--tolerance", a.tolerance, 2, sep, 0, 2500));
    if (a.has("--limit"))
        r.limit = static_cast<std::size_t>(wholeOption(cmd, "--limit", a.limit, 1, 100000));
    if (!a.has("--vary"))
        throw UsageError("--vary is needed; allowed: " + findOption(cmd, "--vary")->allowed);
    std::string pulleys;
    // This list only serves the message about an unknown pulley. It picks the inputs whose range
    // equals that of frontpulley.
    for (const calc::InputInfo& info : calc::kInputs)
        if (info.range.minimum == calc::inputInfo(calc::Input::frontpulley).range.minimum &&
            info.range.maximum == calc::inputInfo(calc::Input::frontpulley).range.maximum)
            pulleys += (pulleys.empty() ? "" : ", ") + std::string(info.name) + " (" + std::string(info.alias) + ")";
    for (const std::string& given : a.vary) {
        // Items separated by commas: a pulley's name (with "=LIST") starts a
        // new pulley, a number or range continues the last one's list.
        std::vector<std::string> texts;
        // For "frontpulley=30,32,pulley_rear" the items are "frontpulley=30", "32" and
        // "pulley_rear", which give the texts "frontpulley=30,32" and "pulley_rear". The condition
        // includes the full size so that an empty value or a trailing comma still yields an empty
        // item to be checked.
        std::size_t from = 0;
        while (from <= given.size()) {
            const std::size_t comma = std::min(given.find(',', from), given.size());
            const std::string item = given.substr(from, comma - from);
            from = comma + 1;
            // A range like 30-40 counts as a number too, since only the first character is looked
            // at. The cast matters because isdigit is not defined for negative char values.
            const bool number = !item.empty() && (std::isdigit(static_cast<unsigned char>(item[0])) != 0);
            if (number && !texts.empty())
                texts.back() += "," + item;
            else
                texts.push_back(item);
        }
        for (const std::string& t : texts) {
            const std::size_t eq = t.find('=');
            // Without an '=' eq is npos, and substr then takes the whole text as the name.
            const std::string name = t.substr(0, eq);
            const calc::InputInfo* info = calc::findInput(name);
            // Relies on the order of calc::Input: whatever stands up to and including pulley_rear
            // is taken for a pulley, so a new input of another kind must come after it.
            if (info == nullptr || static_cast<int>(info->input) > static_cast<int>(calc::Input::pulley_rear))
                throw UsageError("--vary " + tools::quoted(given) + ": " + tools::quoted(name) + " is no pulley; allowed: " + pulleys);
            // r.vary grows over all --vary options, so a pulley named in two separate ones is
            // caught as well. Comparing the input also catches a name used together with its
            // alias.
            for (const calc::PulleyChoice& c : r.vary)
                if (c.pulley == info->input)
                    throw UsageError("--vary " + tools::quoted(given) + ": " + std::string(info->name) +
                                     " is named twice; allowed: each pulley once");
            calc::PulleyChoice choice{info->input, {}};
            // A pulley named alone is tried with every tooth count in its range, written as text
            // so that parseList handles both cases.
            const std::string list = eq == std::string::npos ? std::to_string(info->range.minimum) + "-" +
                                                                   std::to_string(info->range.maximum)
                                                             : t.substr(eq + 1);
            const std::string problem = parseList(list, info->range, choice.values);
            if (!problem.empty())
                throw UsageError("--vary " + tools::quoted(given) + ": " + std::string(info->name) + " " + tools::quoted(list) + " " +
                                 problem + "; allowed: teeth 5 to 80 as a list like 30,32 or a range like 30-40");
            r.vary.push_back(std::move(choice));
        }
    }
    // Checked after all options are read, because the limit holds for their sum. Each varied
    // pulley multiplies the combinations to try.
    if (r.vary.size() > calc::kMaxVaried)
        throw UsageError("--vary names " + std::to_string(r.vary.size()) + " pulleys; allowed: " +
                         findOption(cmd, "--vary")->allowed);
    return r;
}

// Parses, builds the setup, then lets one branch per command fill the document. Nothing goes to
// standard output before the end, so a wrong value found on the way leaves no partial result
// behind.
int run(std::string_view command, int argc, char** argv)
{
    Args a;
    parseArguments(command, argc, argv, a);
    Format format = Format::text;
    if (a.format == "csv")
        format = Format::csv;
    else if (a.format == "json")
        format = Format::json;
    else if (a.format != "text")
        badValue(command, "--format", a.format, "is no format");

    // Has to come before the setup and the wear and solve requests are read, as their decimals may
    // use this separator.
    const std::string sep = decimalSeparatorOfLocale();
    std::string described;
    const Setup setup = buildSetup(command, a, sep, described);
    const calc::DriveInputs in = calc::driveInputs(setup);

    Document doc;
    // Stays empty unless a branch below sets it for --svg, which only shift and wear accept.
    std::optional<chart::Chart> chart;
    if (command == "table") {
        doc = tableDocument(a, setup, described);
    } else if (command == "shift") {
        const auto shiftRpm = static_cast<std::int32_t>(
            !a.has("--shift-rpm") ? at(setup, calc::Input::enginerpm) : rpmOption(command, "--shift-rpm", a.shiftRpm));
        // Held in a variable of its own because the assignment of the new document on the next
        // line replaces everything in doc, notes included.
        std::vector<std::string> notes = notesOf(calc::checkShift(in, shiftRpm));
        doc = shiftDocument(a, setup, described, shiftRpm);
        doc.notes = std::move(notes);
        if (a.has("--svg"))
            chart = chart::shiftChart(in, shiftRpm, unitOf(a), described);
    } else if (command == "wear") {
        const calc::WearRequest r = wearRequest(a, setup, sep);
        doc.notes = notesOf(calc::checkWear(in, r));
        // The sheet and the chart are made from the same rows, so they cannot disagree.
        const std::vector<calc::WearRow> rows = calc::wearRun(in, r);
        doc.sheet = calc::wearSheet(rows, unitOf(a));
        // Not a row of the table but a single result beside it, so it goes into the extras.
        const calc::FrontTyreToFit fit = calc::frontTyreToFitNew(in, r);
        doc.extras.push_back({"front_tyre_to_fit_new", "Front tyre to fit new for the wanted drive at half wear", "mm",
                              calc::Cell{fit.text, fit.value, true}});
        doc.title = "Tyre wear of " + described + ": rear " + tenthsText(r.rearWearTenths, ".") + " mm, front " +
                    tenthsText(r.frontWearTenths, ".") + " mm over " + std::to_string(r.steps) + " steps";
        if (a.has("--svg"))
            chart = chart::wearChart(rows, r, unitOf(a));
    } else {
        const calc::SolveRequest r = solveRequest(a, setup, sep);
        doc.notes = notesOf(calc::checkSolve(in, r));
        const calc::SolveResult result = calc::solve(in, r);
        doc.sheet = calc::solveSheet(r, result);
        // The counts come from the solver's result, not from the rows of the sheet.
        doc.extras.push_back({"combinations", "Combinations tried", "",
                              calc::Cell{std::to_string(result.combinations),
                                         static_cast<long double>(result.combinations), true}});
        doc.extras.push_back({"matches", "Within the tolerance", "",
                              calc::Cell{std::to_string(result.matches), static_cast<long double>(result.matches), true}});
        // Hundredths are divided back for reading: 550 is shown as 5.5.
        doc.title = "Pulleys for " + calc::numberText(r.wantHundredths / 100.0L) + " % drive difference (positive: more rear drive), within " +
                    calc::numberText(r.toleranceHundredths / 100.0L) + " points, on " + described;
    }
    doc.command = std::string(command);
    doc.setup = setup;

    // Written before the document, so that a chart that cannot be opened or written leaves
    // standard output empty. A failed open ends as a usage error with status 2, a failed write
    // with status 1.
    if (chart) {
        const int fd = openChart(a.svg);
        if (!writeChart(fd, a.svg, chart::renderSvg(*chart)))
            return 1;
    }
    writeDocument(standardOutput(), doc, format);
    return finishStandardOutput(0);
}

} // namespace

// Exact match, case included. The caller can use it to decide whether runWorkbench is the one to
// call.
bool isWorkbenchCommand(std::string_view word)
{
    return std::find(std::begin(kCommands), std::end(kCommands), word) != std::end(kCommands);
}

// Needs argv[1] to be present and to hold one of the command words, since it is read without a
// check. The return value is the exit status.
int runWorkbench(int argc, char** argv)
{
    const std::string_view command = argv[1];
    // Help is looked for among all the words before anything is parsed, so it is answered even
    // when the rest of the line is wrong.
    for (int i = 2; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            standardOutput().write(commandHelp(command));
            return finishStandardOutput(0);
        }
    try {
        // Shifted by one so that the command word stands where the parser expects the program's
        // name, which it skips.
        return run(command, argc - 1, argv + 1);
    } catch (const UsageError& e) {
        // Other exceptions are not caught here and go on to the caller.
        printError(e.what(), "veltrane-calc " + std::string(command));
        return 2;
    }
}

} // namespace tools
