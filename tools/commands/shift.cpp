// shift: how far the revs fall when the gearbox shifts from 1st to 2nd gear.

#include <filesystem>
#include <memory>

#include "calc/gearing.h"
#include "calc/quote.h"
#include "chart/drivecharts.h"
#include "chart/enginecharts.h"
#include "chart/svg.h"
#include "commands.h"
#include "engine/examples.h"
#include "engineoptions.h"
#include "garage/engine.h"
#include "garage/setup.h"
#include "help.h"
#include "options.h"
#include "output.h"
#include "report/commands.h"

namespace tools {

namespace {

// Registers the shift subcommand with CLI11 and runs it: a report on the drop in revs from 1st to
// 2nd gear, joined by the best shift or the wheel forces when an engine is known, and up to two
// SVG charts. addShiftCommand binds the options to one shared ShiftArgs and returns the runner;
// parsing must come between the two, since run reads what the parser stored. run settles setup,
// shift rpm and engine, refuses options that lack their partner, builds the document, then writes
// the charts before printing. chosenEngine finds the engine and records in report::ShiftEngine
// where it came from.
const std::string kEngineGroup = "Engine and the best shift";

// The CLI11 options write into this object by address, so it must stay in place from registration
// until run has finished. The CLI::Option pointers have no initial value and are set by
// addShiftCommand; their count() tells an option that was given from one left at its default,
// which the stored values alone can't show.
struct ShiftArgs {
    SetupOptions setup;
    OutputOptions output;
    // Zero is no default engine speed: run reads this only when the option was given and takes the
    // setup's engine speed otherwise.
    std::int32_t shiftRpm = 0;
    std::string svg, forceSvg;
    std::string engineName, engineFile;
    EngineFileOptions file;
    engine::ShoesOn shoes = engine::ShoesOn::layshaft;
    // Holds a real gear pair only after --regear-from; run copies it into the report's input in
    // that case alone.
    calc::Gear regearFrom{};
    bool forces = false;
    CLI::Option *shiftOption, *svgOption, *forceSvgOption, *engineOption, *engineFileOption, *forcesOption,
        *shoesOption, *regearOption;
    // The options that say how to read the engine file, gathered so that run can refuse one given
    // without --engine-file.
    std::vector<CLI::Option*> fileOptions;
};

// The separator goes in only once names has content, so a single name gets no comma and no
// examples at all give an empty string. The help and the refusal of an unknown --engine both call
// this, so their lists agree.
std::string exampleNames()
{
    std::string names;
    for (const engine::Engine& e : engine::exampleEngines())
        names += (names.empty() ? "" : ", ") + calc::quoted(e.name());
    return names;
}

// The engine of --engine (the garage's, else a shipped example), of
// --engine-file, or the one the saved setup names; none without any.
std::optional<engine::Engine> chosenEngine(const ShiftArgs& a, const ChosenSetup& chosen, report::ShiftEngine& how)
{
    // The file comes first and ends the search either way: it yields an engine or throws, so a bad
    // file doesn't fall back to the engine the setup names.
    if (a.engineFileOption->count() > 0) {
        const std::string bytes = readEngineFile(a.engineFile, "--engine-file");
        // Only the last part of the path becomes the engine's name, so data/motor.csv gives
        // motor.csv. A name that lineProblem objects to is replaced by plain wording before the
        // import sees it.
        std::string name = std::filesystem::path(a.engineFile).filename().string();
        if (garage::lineProblem(name, true))
            name = "the engine file";
        const engine::CsvImport imported = engine::importCsv(bytes, csvOptions(a.file), name);
        if (!imported.parsed.engine)
            throw UsageError("--engine-file " + calc::quoted(a.engineFile, 400) + " refused: " + imported.refusalText);
        how.from = "file";
        how.file = a.engineFile;
        return imported.parsed.engine;
    }
    // A name typed with --engine wins over the one in the setup. The flag also decides below what
    // how.from says and which of the two refusals fits.
    const bool named = a.engineOption->count() > 0;
    const std::string& name = named ? a.engineName : chosen.engine;
    // An empty name, as from a setup that names no engine, is a normal outcome and not an error:
    // run then builds the report without one.
    if (name.empty())
        return std::nullopt;
    // The garage is asked before the examples, so a kept engine hides a shipped one of the same
    // name. If the garage can't be had or lacks the name, the search goes on to the examples.
    if (const auto g = openGarage(a.setup.garage, GarageAccess::read)) {
        if (const std::optional<garage::EngineRevision> kept = g->engineNamed(name)) {
            how.from = named ? "garage" : "setup";
            return garage::engineOf(kept->engine);
        }
    }
    // A setup may name a shipped example too. For a name taken from the setup, how.from says setup
    // wherever the engine was found; for a typed name it says which of the two places held it.
    if (const engine::Engine* example = engine::exampleEngine(name)) {
        how.from = named ? "example" : "setup";
        return *example;
    }
    // Both places have failed here. A typed name is answered with the names that would work, a
    // name from the setup with the options that override it.
    if (named)
        throw UsageError("--engine " + calc::quoted(name) + ": no such engine in the garage " +
                         calc::quoted(garagePath(a.setup.garage).string(), 200) + " nor among the examples; allowed: a "
                         "name that engine list shows, or " + exampleNames());
    throw UsageError("--setup " + calc::quoted(a.setup.savedName) + " names the engine " + calc::quoted(name) +
                     ", which the garage " + calc::quoted(garagePath(a.setup.garage).string(), 200) +
                     " no longer holds; allowed: --engine NAME or --engine-file FILE for another engine");
}

// Returns the exit code: 1 when a chart can't be written, else what printDocument returns. The
// usage checks made here throw before a chart is opened or the report is printed.
int run(const CLI::App& app, ShiftArgs& a, const std::string& separator)
{
    const ChosenSetup chosen = chosenSetup(app, a.setup, separator);
    const calc::DriveInputs in = calc::driveInputs(chosen.setup);
    const std::int32_t engineRpm = chosen.setup[calc::indexOf(calc::Input::enginerpm)];
    const std::int32_t shiftRpm = a.shiftOption->count() > 0 ? a.shiftRpm : engineRpm;
    const calc::SpeedUnit unit = a.output.unit();

    // Without --engine-file these options would have no effect, so giving one is refused instead
    // of being ignored.
    if (a.engineFileOption->count() == 0)
        for (const CLI::Option* o : a.fileOptions)
            if (o->count() > 0)
                throw UsageError(o->get_name() + " reads the file of --engine-file, which is not given");
    // Filled in two steps: shoes and regear pair from the command line here, the source by
    // chosenEngine. The report calls below take the finished value.
    report::ShiftEngine how;
    how.shoes = a.shoes;
    if (a.regearOption->count() > 0)
        how.regearFrom = a.regearFrom;
    const std::optional<engine::Engine> e = chosenEngine(a, chosen, how);
    // This has to wait for chosenEngine, because a saved setup may bring an engine although
    // neither engine option was given. Once it has passed, e holds an engine whenever --forces or
    // --force-svg was given.
    if (!e)
        for (const CLI::Option* o : {a.forcesOption, a.forceSvgOption, a.shoesOption, a.regearOption})
            if (o->count() > 0)
                throw UsageError(o->get_name() + " needs an engine; allowed: with --engine NAME, --engine-file FILE "
                                 "or a --setup that names its engine");

    report::Document doc =
        !e          ? report::shiftDocument(chosen.setup, chosen.described, shiftRpm, unit)
        : a.forces  ? report::forceDocument(chosen.setup, chosen.described, shiftRpm, unit, *e, how)
                    : report::shiftDocument(chosen.setup, chosen.described, shiftRpm, unit, *e, how);
    report::setSource(doc, chosen.source);
    // Both charts are opened before either is drawn, and after the document is built, so an
    // exception while building the report comes before an output file is opened.
    std::optional<ChartFile> chartFile, forceFile;
    if (a.svgOption->count() > 0)
        chartFile = openChart(a.svg);
    if (a.forceSvgOption->count() > 0)
        forceFile = openChart(a.forceSvg, "--force-svg");

    if (chartFile && !writeChart(*chartFile, chart::renderSvg(chart::shiftChart(in, shiftRpm, unit, chosen.described))))
        return 1;
    if (forceFile) {
        // Dereferencing e is valid because --force-svg without an engine was refused above. The
        // chart gets the best shift and the chosen shiftRpm as separate values, to mark both.
        const engine::BestShiftAnswer best = engine::bestShift(*e, in, shiftRpm);
        if (!writeChart(*forceFile,
                        chart::renderSvg(chart::forceChart(*e, in, unit, best.shift, shiftRpm, chosen.described))))
            return 1;
    }
    return printDocument(doc, a.output.format);
}

// Builds the check for --regear-from. The lambda copies the ranges and the text, since CLI11 keeps
// the validator after this function has returned; an empty string from it means accepted. For
// 16/48 the slash is at index 2 and the halves 16 and 48 are each held against their range.
// 16/48/2 fails because its second half, 48/2, has a character that is no digit.
CLI::Validator firstGearPair()
{
    const calc::Range bells = calc::inputInfo(calc::Input::klokgear2).range;
    const calc::Range spurs = calc::inputInfo(calc::Input::bakgear2).range;
    const std::string allowed = "CLUTCH/SPUR, a clutch bell of " + std::to_string(bells.minimum) + " to " +
                                std::to_string(bells.maximum) + " teeth and a spur of " +
                                std::to_string(spurs.minimum) + " to " + std::to_string(spurs.maximum);
    return checked(
        [=](std::string& s) {
            const std::size_t slash = s.find('/');
            const auto whole = [](const std::string& t, const calc::Range& r) -> std::optional<int> {
                // At most three characters, all digits, keep std::stoi from throwing or
                // overflowing and shut out signs and spaces. The largest number to reach the range
                // check is 999.
                if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos)
                    return std::nullopt;
                const int v = std::stoi(t);
                return v >= r.minimum && v <= r.maximum ? std::optional(v) : std::nullopt;
            };
            // Without a slash both halves stay empty, so the one test below covers a missing
            // slash, a malformed number and one out of range.
            const std::optional<int> bell = slash == std::string::npos ? std::nullopt : whole(s.substr(0, slash), bells);
            const std::optional<int> spur = slash == std::string::npos ? std::nullopt : whole(s.substr(slash + 1), spurs);
            if (!bell || !spur)
                return rejected(s, "is no 1st-gear pair", allowed);
            return std::string();
        },
        allowed);
}

} // namespace

Runner addShiftCommand(CLI::App& top, const std::string& separator)
{
    auto a = std::make_shared<ShiftArgs>();
    CLI::App* app = top.add_subcommand("shift", "the rpm drop and speeds of the two-speed shift\n"
                                                "The two-speed view of the setup: how far the revs fall when the "
                                                "gearbox shifts from 1st to 2nd gear.");
    a->shiftOption =
        addShiftRpmOption(*app, a->shiftRpm, "the engine speed at the shift (default the setup's engine speed)");
    // The lambda accepts any text; the path is first used when run opens the chart.
    a->svgOption = app->add_option("--svg", a->svg,
                                   "also draw the sawtooth: engine rpm against road speed in both gears, with the "
                                   "shift and its rpm drop; not the file standard output goes to")
                       ->option_text("FILE")
                       ->transform(checked([](std::string&) { return std::string(); }, "a file that can be written"));
    a->engineOption =
        app->add_option("--engine", a->engineName,
                        "add the best shift with this engine: one of the garage's (engine list), else a shipped "
                        "example (" + exampleNames() + "); default the engine a --setup names, if any")
            ->option_text("NAME")
            ->group(kEngineGroup);
    a->engineFileOption =
        app->add_option("--engine-file", a->engineFile,
                        "add the best shift with the engine table of this CSV or TSV file (a header row, a point a "
                        "line), read with the options below; kept nowhere")
            ->option_text("FILE")
            ->excludes(a->engineOption)
            ->group(kEngineGroup);
    a->engineOption->excludes(a->engineFileOption);
    addEngineFileOptions(*app, a->file, kEngineGroup);
    // get_option throws for a name the app doesn't know, so this loop must come after
    // addEngineFileOptions.
    for (const char* name : {"--rpm-column", "--value-column", "--unit", "--delimiter"})
        a->fileOptions.push_back(app->get_option(name));
    a->shoesOption = app->add_option("--shoes", a->shoes,
                                     "where the 2nd-gear shoes sit: layshaft (the default: the spring sets a "
                                     "layshaft speed, engine rpm x 1st clutch bell / 1st spur) or clutch (the spring "
                                     "sets an engine speed)")
                         ->option_text("layshaft|clutch")
                         ->transform(wordsOf(std::vector<std::pair<std::string, engine::ShoesOn>>{
                                                 {"layshaft", engine::ShoesOn::layshaft},
                                                 {"clutch", engine::ShoesOn::clutch}},
                                             true, "is no place of the shoes", "layshaft or clutch"))
                         ->group(kEngineGroup);
    // CLI11 applies the transform before this callback, so firstGearPair has already made sure of
    // the slash and the short runs of digits that std::stoi needs. The raw pointer is good only
    // while the Runner returned below keeps the shared ShiftArgs alive, so the Runner must be held
    // during parsing.
    a->regearOption =
        app->add_option_function<std::string>(
               "--regear-from",
               [a = a.get()](const std::string& s) {
                   const std::size_t slash = s.find('/');
                   a->regearFrom = {std::stoi(s.substr(0, slash)), std::stoi(s.substr(slash + 1))};
               },
               "the 1st gear the spring was set with at the shift rpm, as clutch bell/spur: say where the same "
               "spring shifts with the setup's 1st gear")
            ->option_text("CLUTCH/SPUR")
            ->transform(firstGearPair())
            ->group(kEngineGroup);
    a->forcesOption = app->add_flag("--forces", a->forces,
                                    "print the wheel force at the rear tyre in 1st and 2nd gear against road speed "
                                    "as the rows, instead of the shift's row")
                          ->group(kEngineGroup);
    a->forceSvgOption = app->add_option("--force-svg", a->forceSvg,
                                        "also draw the wheel force of both gears against road speed with the best "
                                        "shift and yours marked; not the file standard output goes to")
                            ->option_text("FILE")
                            ->transform(checked([](std::string&) { return std::string(); }, "a file that can be written"))
                            ->group(kEngineGroup);
    addSetupOptions(*app, a->setup, separator, true);
    addOutputOptions(*app, a->output, true);
    addHelpFlag(*app);
    // Column names come from the functions that define the columns, so the help follows a change
    // there. The engine details passed to bestShiftColumns include layshaft shoes and a regear
    // pair, since the notes cover layshaft_rpm and shift_after_regear_rpm, which depend on them.
    // As an example of preload_ratio, a best shift of 33000 rpm against a shift at 30000 gives 1.1
    // squared, 1.21.
    app->footer(commandFooter("Columns: " +
                              columnNames(calc::shiftColumns(calc::SpeedUnit::kmh),
                                          {{"speed_at_shift_kmh", "1st gear at the shift rpm"},
                                           {"second_top_speed_kmh", "at the setup's engine speed"}}) +
                              ".\n\nWith an engine, after them: " +
                              columnNames(report::bestShiftColumns(calc::SpeedUnit::kmh, {"", "", engine::ShoesOn::layshaft,
                                                                                          calc::Gear{1, 1}}),
                                          {{"shift_from_best_rpm", "the shift rpm minus the best"},
                                           {"best_shift_found", "crossing, breakpoint, plateau, highest or lowest"},
                                           {"layshaft_rpm", "at the shift rpm, shoes on the layshaft only"},
                                           {"preload_ratio", "(best / shift rpm)^2, the spring's pull being m w^2 r"},
                                           {"shift_after_regear_rpm", "with --regear-from"}}) +
                              "; best_shift_rpm_exact (the exact ratio), spring and regear (sentences) beside the "
                              "row. With --forces the rows are " +
                              columnNames(engine::forceColumns(calc::SpeedUnit::kmh), {}) +
                              " (an empty cell where a gear is off its curve).\n\n"
                              "The best shift: where the wheel force in 2nd equals the force in 1st at the same road "
                              "speed, T(n) G1 = T(n G2 / G1) G2, found exactly segment by segment; the curve is "
                              "straight between the table's points and ends at its last point or rev limit. With "
                              "several crossings the last is given, on a plateau its middle, with none the highest "
                              "rpm, each with a note. The engine of --engine is the garage's of that name, else the "
                              "shipped example; a 2nd gear not taller than 1st is refused."));
    // The copied shared_ptr keeps the parsed values alive for the later call. app is a plain
    // pointer to a subcommand that top owns, so the Runner must not be called after top is gone.
    return [app, a, separator] { return run(*app, *a, separator); };
}

} // namespace tools
