// run: the car down a straight with its engine, grip and air; the times to
// distances, the best shift for a straight or a track, two setups side by
// side, the pairs of a gear ranked, and a measurement fitted.

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "calc/quote.h"
#include "calc/valuelists.h"
#include "chart/runcharts.h"
#include "chart/svg.h"
#include "commands.h"
#include "engine/csvimport.h"
#include "engine/examples.h"
#include "engineoptions.h"
#include "help.h"
#include "options.h"
#include "output.h"
#include "run/calibrate.h"
#include "run/compare.h"
#include "run/engineadapter.h"
#include "run/fastest.h"
#include "run/request.h"
#include "run/sheets.h"

namespace tools {

namespace {

using run::ext;

using run::kChartIntervalS;

// Holds everything the command line gives for one run. addRunCommand binds the CLI options to
// these fields, parsing fills them, and runCommand turns them into a setup, an engine, a car's
// physics and a request for the model, then into one report and its charts. The values alone do
// not tell a given option from an untouched default, so the code asks the stored option's count()
// before it uses most of them. The instance is shared between the parser's callbacks and the
// returned runner, and must stay in place while the options refer to its members.
struct RunArgs {
    SetupOptions setup;
    OutputOptions output;
    // The 0 is no usable default: runCommand reads this field when the shift option was given, and
    // otherwise takes the setup's own engine speed.
    std::int32_t shiftRpm = 0;
    std::string engineName, engineFile;
    int engineRevision = 0;
    EngineFileOptions file;
    std::string carName, saveCar;
    int carRevision = 0;
    // Scaled integers, one per parameter, starting at the default set. Because untouched entries
    // hold defaults and not the chosen car's values, chosenCar copies an entry over when its
    // option was given and leaves the others.
    run::PhysicsValues physics = run::defaultPhysicsValues();
    // Runs parallel to physics and run::kParameters: the same index means the same parameter in
    // all three.
    std::array<CLI::Option*, run::kParameterCount> physicsOptions{};
    // Integers in the options' smallest steps: entry in hundredths of the speed unit, straight in
    // hundredths of a metre, traceInterval in thousandths of a second. So 25 km/h is 2500, 30.5 m
    // is 3050 and 0.05 s is 50.
    std::int32_t entry = 0, straight = 0, traceInterval = 0;
    std::string distances, track;
    calc::GearSlot rankSlot = calc::GearSlot::first;
    // Filled by the callbacks of --clutch and --spur, not by plain binding. runCommand uses them
    // when their options were given; otherwise the ranking keeps its whole ranges.
    std::vector<std::int32_t> clutchBells, spurGears;
    std::string vs;
    int vsRevision = 0;
    std::vector<std::string> vsSets;
    bool trace = false, events = false;
    // The measured time is in thousandths of a second and the top speed in hundredths of the speed
    // unit: 4.25 s is held as 4250, 62.5 km/h as 6250.
    std::int32_t fitTime = 0, fitTopSpeed = 0;
    std::string svg, rpmSvg;
    // Set one by one in addRunCommand. runCommand and its helpers call count() on them without a
    // null check, so a new pointer here needs its assignment there before the runner can run.
    CLI::Option *shiftOption, *engineOption, *engineRevisionOption, *engineFileOption, *carOption, *carRevisionOption, *saveCarOption,
        *entryOption,
        *distanceOption, *straightOption, *trackOption, *rankOption, *clutchOption, *spurOption, *vsOption,
        *vsRevisionOption, *vsSetOption, *traceOption, *traceIntervalOption, *fitTimeOption, *fitTopSpeedOption, *svgOption,
        *rpmSvgOption, *eventsOption;
};

// A measured time (s, three decimals) and top speed (in the speed unit, two).
constexpr calc::RequestOption kFitTime{"fit-time", "measured time to the run's last distance", "s", 3, 1, 600000, 0, 10};
// The unit stays empty because it follows --mph, which is not known when the option is described.
// runCommand passes the value to run::msOfSpeed with the chosen unit, in the same hundredths as
// the entry speed.
constexpr calc::RequestOption kFitTopSpeed{"fit-top-speed", "measured top speed, in the speed unit", "", 2, 1, 30000,
                                           0, 100};

// The decimals count for text output alone. The other formats get calc::numberText of the value
// itself, so that a program reading them is not limited to the digits a person is shown.
std::string figure(ext v, int decimals, Format format)
{
    return format == Format::text ? calc::roundedText(calc::Rational::ofBinary(v), decimals) : calc::numberText(v);
}

// The cell carries the number beside its formatted text, and the true marks it as numeric. The key
// in name is what identifies the value to a reader of the output, while caption is the wording for
// people.
report::Document::Extra extra(std::string name, std::string caption, std::string unit, ext v, int decimals,
                              Format format)
{
    return {std::move(name), std::move(caption), std::move(unit), calc::Cell{figure(v, decimals, format), v, true}};
}

// For values that are words: the unit is empty, and the 0 is a filler that the false flag declares
// not to be a number.
report::Document::Extra textExtra(std::string name, std::string caption, std::string text)
{
    return {std::move(name), std::move(caption), "", calc::Cell{std::move(text), 0, false}};
}

// The wording for titles. The request's JSON uses calc::unitSuffix instead, so a change here does
// not alter what is recorded there.
std::string speedSymbol(calc::SpeedUnit unit)
{
    return unit == calc::SpeedUnit::mph ? "mph" : "km/h";
}

// The engine of --engine-file, --engine (the garage's, else an example), or
// the one the saved setup names.
struct ChosenEngine {
    // Held by value, so the engine outlives the garage handle or the import result it was taken
    // from.
    engine::Engine engine;
    std::string source; // for the request: "garage", "example", "file"
};

// Without fromOptions, the engine a saved setup names alone (another setup's).
ChosenEngine chosenEngine(const RunArgs& a, const std::string& setupEngine, bool fromOptions = true)
{
    // The file is tried first and never competes with a name: the option excludes both --engine
    // and --engine-revision. With fromOptions false this block is skipped, which lets the other
    // setup of a comparison be asked for its own engine.
    if (fromOptions && a.engineFileOption->count() > 0) {
        const std::string bytes = readEngineFile(a.engineFile, "--engine-file");
        // The file name without its directories is handed to the import as the engine's name:
        // "data/mine.csv" gives "mine.csv". A path that ends in a separator has no file name,
        // hence the fallback "engine".
        const std::string name = std::filesystem::path(a.engineFile).filename().string();
        const engine::CsvImport imported = engine::importCsv(bytes, csvOptions(a.file), name.empty() ? "engine" : name);
        // A refused table comes back without an engine and with the reason in refusalText. It has
        // to be tested before the dereference below.
        if (!imported.parsed.engine)
            throw UsageError("--engine-file " + calc::quoted(a.engineFile, 400) + ": " + imported.refusalText);
        return {*imported.parsed.engine, "file"};
    }
    // Both flags are false when fromOptions is false, so that the name passed in decides alone and
    // at its latest revision. With fromOptions true, --engine-revision also works without
    // --engine: it then picks a revision of the engine the saved setup names.
    const bool given = fromOptions && a.engineOption->count() > 0;
    const bool byRevision = fromOptions && a.engineRevisionOption->count() > 0;
    const std::string name = given ? a.engineName : setupEngine;
    if (name.empty())
        throw UsageError("an engine is needed; allowed: --engine NAME (an engine of the garage, \".12 example\" or "
                         "\".21 example\") or --engine-file FILE");
    // The handle can be null, and then nothing counts as being in the garage. The example engines
    // can still be used in that case.
    const auto g = openGarage(a.setup.garage, GarageAccess::read);
    const bool inGarage = g && g->findEngine(name);
    // An engine of the garage hides an example of the same name: the example is taken when the
    // garage has none. Examples have no revisions, so a revision asked for is refused here instead
    // of being ignored.
    if (const engine::Engine* example = engine::exampleEngine(name); example && !inGarage) {
        if (byRevision)
                throw UsageError("--engine-revision: " + calc::quoted(name) + " is an example engine, without "
                             "revisions; allowed: an engine of the garage");
        return {*example, "example"};
    }
    if (!inGarage)
        throw UsageError("--engine " + calc::quoted(name) + ": no such engine in the garage " +
                         calc::quoted(garagePath(a.setup.garage).string(), 200) +
                         " and no example of that name; allowed: a name that engine list shows, \".12 example\" or "
                         "\".21 example\"");
    // An empty optional leaves the choice of revision to namedEngine, which is how the default of
    // the latest one is reached.
    const std::optional<int> revision = byRevision ? std::optional<int>(a.engineRevision) : std::nullopt;
    const garage::EngineRevision r = namedEngine(g.get(), a.setup.garage, name, revision, "--engine");
    // A stored engine is converted to the model's type, and that can fail for a stored entry the
    // model cannot use. The empty result becomes a usage error naming the engine.
    const std::optional<engine::Engine> e = garage::engineOf(r.engine);
    if (!e)
        throw UsageError("--engine " + calc::quoted(name) + " cannot be used as the garage holds it");
    return {*e, "garage"};
}

// The saved setup's engine and car names, or none.
garage::Setup savedSetupOf(const RunArgs& a, const std::string& name, std::optional<int> revision)
{
    // Called when --setup was given. chosenSetup yields the drive inputs and their description, so
    // the names of the engine and the car are read from the garage here, with the same name and
    // revision so that both come from one entry.
    const auto g = openGarage(a.setup.garage, GarageAccess::read);
    return namedSetup(g.get(), a.setup.garage, name, revision, "--setup").setup;
}

std::string placeholderOf(const calc::RequestOption& o)
{
    // The word shown in the help for an option's value, chosen by the option's unit. A unit
    // outside these three, or none, gives VALUE.
    return o.unit == "rpm" ? "RPM" : o.unit == "s" ? "SECONDS" : o.unit == "kg" ? "KG" : "VALUE";
}

// The car's physics: the garage's of --car (at --car-revision) or of the
// saved setup's car, else the preset of --car or the first; then the
// options' changes.
struct ChosenCar {
    // Scaled integers as in RunArgs::physics, with the command line's changes already applied.
    run::PhysicsValues values;
    std::string described; // "the 1/10 nitro touring car", "car \"Korvell T1\""
    std::string source;    // "garage" or "preset"
    // Set as soon as one physics option was given, even if its value equals the one the car
    // already had.
    bool changed = false;
};

// Compares without regard to case. The result points into run::kPhysicsPresets and is not the
// caller's to free; null means that no preset has the name.
const run::PhysicsPreset* presetNamed(const std::string& name)
{
    for (const run::PhysicsPreset& p : run::kPhysicsPresets)
        if (CLI::detail::to_lower(std::string(p.name)) == CLI::detail::to_lower(name))
            return &p;
    return nullptr;
}

// Builds the quoted list used in the help and in the refusal of an unknown --car: presets named a
// and b give "a", "b". Empty names means the first entry, which gets no comma.
std::string presetNames()
{
    std::string names;
    for (const run::PhysicsPreset& p : run::kPhysicsPresets)
        names += (names.empty() ? "\"" : ", \"") + std::string(p.name) + "\"";
    return names;
}

// Looks for the name in the garage first and among the presets second, so a saved car hides a
// preset of the same name. Whether the name came from --car matters: an unknown --car is refused,
// while a saved setup's car that the garage does not hold falls back to the first preset without
// an error. The physics options come last and apply to whichever base was found.
ChosenCar chosenCar(const RunArgs& a, const std::string& setupCar)
{
    const bool given = a.carOption->count() > 0;
    const std::string name = given ? a.carName : setupCar;
    // The result when nothing below replaces it: no name at all, or a setup's car that the garage
    // does not know.
    ChosenCar c{run::kPhysicsPresets.front().values, "the " + std::string(run::kPhysicsPresets.front().name), "preset"};
    // With no name there is nothing to look up, so the garage is not opened.
    const auto g = name.empty() ? nullptr : openGarage(a.setup.garage, GarageAccess::read);
    const std::optional<std::int64_t> id = g ? g->findCar(name) : std::nullopt;
    if (id) {
        std::optional<int> revision;
        if (a.carRevisionOption->count() > 0) {
            // The highest revision is known once the car is found, so this bound cannot be checked
            // while the options are parsed. With last = 3, asking for 4 is refused and the message
            // offers 1 to 3; with last = 1 it says "only revision 1".
            const int last = g->lastCarRevision(*id);
            if (a.carRevision > last)
                throw UsageError("--car-revision \"" + std::to_string(a.carRevision) + "\": car " + calc::quoted(name) +
                                 " has " + (last == 1 ? "only revision 1" : "revisions 1 to " + std::to_string(last)) +
                                 "; allowed: 1 to " + std::to_string(last));
            revision = a.carRevision;
        }
        // An empty revision asks for the car as it stands now, its latest revision. The
        // description mentions a revision when one was asked for.
        c.values = g->loadCar(*id, revision).car.values;
        c.described = "car " + calc::quoted(name) + (revision ? ", revision " + std::to_string(*revision) : "");
        c.source = "garage";
    } else if (a.carRevisionOption->count() > 0) {
        // Reached when no car of the garage was found. A preset has no revisions, so this test has
        // to come before the preset is accepted.
        throw UsageError("--car-revision needs a car of the garage; allowed: --car NAME of a car saved with --save-car");
    } else if (const run::PhysicsPreset* p = given ? presetNamed(name) : nullptr) {
        c.values = p->values;
        c.described = "the " + std::string(p->name);
    } else if (given) {
        throw UsageError("--car " + calc::quoted(name) + ": no such car in the garage " +
                         calc::quoted(garagePath(a.setup.garage).string(), 200) +
                         " and no preset of that name; allowed: a car saved with --save-car, or " + presetNames());
    }
    // Copies just the entries whose options were given. Copying the whole array would put the
    // default set over the values of the garage's car or preset chosen above.
    for (std::size_t i = 0; i < run::kParameterCount; ++i)
        if (a.physicsOptions[i]->count() > 0) {
            c.values[i] = a.physics[i];
            c.changed = true;
        }
    if (c.changed)
        c.described += " (changed)";
    return c;
}

// A model error is the command line's: the setup, car or request it cannot run.
template <typename F>
auto modelled(F&& f, const std::string& what = "the run cannot be made")
{
    // Runs the callable and turns std::invalid_argument, the model's way of refusing its input,
    // into a usage error that begins with what. Other exceptions pass through unchanged, so an
    // internal fault is not reported as a mistake on the command line. The result is returned by
    // value.
    try {
        return f();
    } catch (const std::invalid_argument& e) {
        throw UsageError(what + ": " + e.what());
    }
}

std::string limitsText(const run::RunResult& r)
{
    // Joins the stretches in the order of the run, as "LIMIT from A to B, LIMIT from B to C". A
    // run without stretches gives an empty text.
    std::string s;
    for (const run::LimitStretch& l : r.limits)
        s += (s.empty() ? "" : ", ") + std::string(run::limitName(l.limit)) + " from " + run::distanceText(l.fromX) +
             " to " + run::distanceText(l.toX);
    return s;
}

void addEventExtras(report::Document& doc, const run::RunResult& r, Format format)
{
    // first() gives null when the event did not happen on this run, and its row is then left out,
    // so a reader of the output must expect these keys to be absent.
    if (const run::RunEvent* e = r.first(run::EventKind::clutchLocked))
        doc.extras.push_back(extra("clutch_locked_s", "Clutch locked at", "s", e->at.t, run::kTimeDecimals, format));
    if (const run::RunEvent* e = r.first(run::EventKind::shiftStarted)) {
        doc.extras.push_back(extra("shift_started_s", "Shift started at", "s", e->at.t, run::kTimeDecimals, format));
        // The note needs both: no shift started and the run ended in 1st gear.
        doc.extras.push_back(extra("shift_started_m", "Shift started after", "m", e->at.x, run::kDistanceDecimals, format));
    } else if (r.last.gear == 1) {
        doc.notes.push_back("the car does not get to its shift on this run");
    }
    // Tested apart from the start of the shift, so that a run holding a start but no end still
    // shows the start.
    if (const run::RunEvent* e = r.first(run::EventKind::shiftEnded))
        doc.extras.push_back(extra("shift_ended_s", "Shift ended at", "s", e->at.t, run::kTimeDecimals, format));
    // Added for each run, even with an empty text, unlike the event rows above.
    doc.extras.push_back(textExtra("limits", "Limits along the run", limitsText(r)));
}

// Sets the best shift beside the one asked for. yourTime has to be a time over the same straights
// as s.timeS, as the gain is their difference.
void addShiftExtras(report::Document& doc, const run::ShiftAnswer& s, ext yourTime, std::int32_t yourRpm,
                    Format format)
{
    doc.extras.push_back(extra("best_shift_rpm", "Best shift", "rpm", s.rpm, calc::kRpmDecimals, format));
    doc.extras.push_back(extra("best_time_s", "Time at the best shift", "s", s.timeS, run::kTimeDecimals, format));
    doc.extras.push_back(extra("your_time_s", "Time at " + std::to_string(yourRpm) + " rpm", "s", yourTime,
                               run::kTimeDecimals, format));
    // Positive when the best shift is quicker: 4.210 s against 4.185 s gives 0.025 s gained.
    doc.extras.push_back(extra("best_shift_gain_s", "Gained by the best shift", "s", yourTime - s.timeS,
                               run::kTimeDecimals, format));
    doc.extras.push_back(extra("window_low_rpm", "Within 0.005 s of the best from", "rpm", s.windowLowRpm,
                               calc::kRpmDecimals, format));
    doc.extras.push_back(extra("window_high_rpm", "Within 0.005 s of the best to", "rpm", s.windowHighRpm,
                               calc::kRpmDecimals, format));
    // An open side means that the window runs into the end of the searched range, so its rpm is
    // where the search stopped and not where the time began to suffer. The note says so in words.
    if (s.windowOpenLow || s.windowOpenHigh)
        doc.notes.push_back(std::string("the shifts within 0.005 s of the best reach ") +
                            (s.windowOpenLow && s.windowOpenHigh ? "both ends"
                             : s.windowOpenLow                   ? "the lowest end"
                                                                 : "the highest end") +
                            " of the searched range: the shift hardly matters here");
}

run::RunSetup setupOf(const calc::DriveInputs& in, const run::CarPhysics& physics, const engine::Engine& e,
                      std::int32_t shiftRpm)
{
    // The shift comes in as engine rpm in 1st gear, while the model takes it as layshaft rpm. The
    // conversion uses this setup's own first gear, so two setups with the same engine rpm can
    // shift at different layshaft speeds. Callers wrap the call in modelled, which turns a refusal
    // into a usage error.
    return {physics, run::torqueCurveOf(e), run::drivetrainOf(in), run::layshaftRpm(calc::firstGear(in), shiftRpm)};
}

// Settles the inputs first (setup, engine, car, shift, straights, distances), then opens the chart
// files and saves the car, then takes one of three ways: ranking, comparison or a single run. Each
// way fills doc, adds its own keys to req and, except for the ranking, leaves the runs to draw in
// lines. The common end completes the request, writes the charts and prints the document. Returns
// the exit status; wrong input leaves as UsageError.
int runCommand(const CLI::App& app, RunArgs& a, const std::string& separator)
{
    const Format format = a.output.format;
    const calc::SpeedUnit unit = a.output.unit();
    const ChosenSetup chosen = chosenSetup(app, a.setup, separator);
    const std::optional<int> setupRevision =
        a.setup.revision->count() > 0 ? std::optional<int>(a.setup.revisionNumber) : std::nullopt;
    // Without --setup this is an empty setup: its empty engine name makes chosenEngine demand one
    // from the options, and its empty car name leads chosenCar to --car or the first preset.
    const garage::Setup saved =
        a.setup.saved->count() > 0 ? savedSetupOf(a, a.setup.savedName, setupRevision) : garage::Setup{};
    const ChosenEngine chosenEng = chosenEngine(a, saved.engine);
    const engine::Engine& eng = chosenEng.engine;
    const ChosenCar chosenC = chosenCar(a, saved.car);
    const run::PhysicsValues& values = chosenC.values;
    // Checked here, ahead of --save-car below, so that values the model refuses do not reach the
    // garage.
    const run::CarPhysics physics = modelled([&] { return run::carPhysics(values); });
    const calc::DriveInputs in = calc::driveInputs(chosen.setup);
    // --set changes are already in chosen.setup, so without a shift option the run shifts at the
    // engine speed as it stands after them.
    const std::int32_t shiftRpm =
        a.shiftOption->count() > 0 ? a.shiftRpm : chosen.setup[calc::indexOf(calc::Input::enginerpm)];
    const run::RunSetup setup = modelled([&] { return setupOf(in, physics, eng, shiftRpm); });
    const ext entryMs = run::msOfSpeed(a.entry, unit);

    // The straights: --track, or --straight from the entry speed.
    run::Track track;
    // parseTrack returns the problem as text, empty when all went well, and fills track. entryMs
    // is passed along for the straights that name no speed of their own: in "30@25;12" the second
    // starts at --entry-speed.
    if (a.trackOption->count() > 0) {
        const std::string problem = run::parseTrack(a.track, separator, unit, entryMs, track);
        if (!problem.empty())
            throw UsageError("--track " + calc::quoted(a.track) + " " + problem);
    } else if (a.straightOption->count() > 0) {
        // A single straight becomes a track of one, so the ranking and the best-shift search below
        // need to know one form. 3050 hundredths give 30.5 m.
        track.push_back({ext(a.straight) / 100, entryMs});
    }

    run::RunRequest request;
    request.entrySpeedMs = entryMs;
    // --distance decides the timed distances even beside --straight; the straight then still
    // serves as the track of the ranking and the best shift.
    if (a.distanceOption->count() > 0) {
        const std::string problem = run::parseDistances(a.distances, separator, request.distancesM);
        if (!problem.empty())
            throw UsageError("--distance " + calc::quoted(a.distances) + " " + problem);
    } else if (a.straightOption->count() > 0) {
        // The usual distances short of the straight, and the straight.
        const ext length = track.front().lengthM;
        // Drops the distances at or beyond the length before the length itself is added, which
        // keeps the list ascending and free of a double. With 5, 10, 20, 30, 40 a straight of 25
        // gives 5, 10, 20, 25, and one of 20 gives 5, 10, 20.
        std::erase_if(request.distancesM, [&](ext d) { return !(d < length); });
        request.distancesM.push_back(length);
    }
    // The charts are drawn from the trace, so asking for one switches tracing on even when no
    // trace is printed.
    const bool charts = a.svgOption->count() > 0 || a.rpmSvgOption->count() > 0;
    request.trace = a.trace || charts;
    // A given interval wins, in thousandths: 50 is 0.05 s. Next comes --trace with 0, the setting
    // for the full trace its help promises; charts alone make do with the coarser chart interval.
    request.traceIntervalS = a.traceIntervalOption->count() > 0 ? ext(a.traceInterval) / 1000
                             : a.trace                          ? ext(0)
                                                                : kChartIntervalS;

    // Opened before the car is saved and before anything is computed, so that a chart file refused
    // with an exception stops the command while the garage is still unchanged.
    std::optional<ChartFile> speedSvg, rpmSvg;
    if (a.svgOption->count() > 0)
        speedSvg = openChart(a.svg);
    if (a.rpmSvgOption->count() > 0)
        rpmSvg = openChart(a.rpmSvg, "--rpm-svg");

    report::Document doc;
    doc.command = "run";
    doc.setup = chosen.setup;
    const std::string who = chosen.described + " with " + eng.name() + " and " + chosenC.described;
    // The physics kept as the car's next revision, before anything is printed.
    if (a.saveCarOption->count() > 0) {
        // The values saved include the changes from the physics options. The revision shown is
        // read back from the garage after saving, since saving is what determines it.
        const auto g = openGarage(a.setup.garage, GarageAccess::write);
        const std::int64_t id = g->saveCarByName({a.saveCar, values});
        doc.extras.push_back(textExtra("saved_car", "Saved as",
                                       "car " + calc::quoted(a.saveCar) + ", revision " +
                                           std::to_string(g->lastCarRevision(id))));
    }
    // Trims trailing zeros and then a bare point: 2550 becomes "25.50" and then "25.5", 2500
    // becomes "25.00" and then "25". The search for the point in the condition ends the loop once
    // the decimals are gone; without it 2000 would go on from "20" to "2".
    std::string entryText = calc::roundedText(calc::Rational(a.entry, 100), 2);
    while (entryText.find('.') != std::string::npos && (entryText.back() == '0' || entryText.back() == '.'))
        entryText.pop_back();
    const std::string from = " from " + entryText + " " + speedSymbol(unit);
    // lines keeps pointers to the runs, so the runs live in the optionals declared next to it,
    // outside the branches. Inside a branch they would be gone before the charts are drawn.
    std::vector<chart::RunLine> lines;
    std::optional<run::RunResult> mainRun, otherRun;
    std::optional<run::Comparison> comparison;

    // The request as it was understood, with defaults filled in. An ordered JSON object keeps the
    // keys in the order they are set, so moving these statements changes the output.
    nlohmann::ordered_json req;
    req["engine"] = eng.name();
    req["engine_source"] = chosenEng.source;
    req["car_source"] = chosenC.source;
    if (a.carOption->count() > 0)
        req["car_name"] = a.carName;
    nlohmann::ordered_json car;
    // All parameters are recorded, not just the changed ones, so the record stays complete if a
    // preset or the garage's car changes later. Each scaled integer is written as a decimal with
    // its parameter's own number of places.
    for (std::size_t i = 0; i < run::kParameterCount; ++i)
        car[std::string(run::kParameters[i].key)] = report::decimalJson(values[i], run::kParameters[i].option.decimals);
    req["car"] = car;
    req["shift_rpm"] = shiftRpm;
    req["entry_speed"] = report::decimalJson(a.entry, 2);
    req["speed_unit"] = std::string(calc::unitSuffix(unit));

    if (a.rankOption->count() > 0) {
        if (track.empty())
            throw UsageError("--rank needs --straight or --track; allowed: --rank 1st|2nd with --straight LENGTH or "
                             "--track STRAIGHTS");
        // Starts from all pairs of the chosen gear; --clutch and --spur each narrow their own
        // side, so one alone still ranks against the whole range of the other.
        run::RankRequest rank = run::wholeRanges(a.rankSlot, track);
        if (a.clutchOption->count() > 0)
            rank.clutchBells = a.clutchBells;
        if (a.spurOption->count() > 0)
            rank.spurGears = a.spurGears;
        // Takes the drive inputs and the physics apart instead of setup, because each pair gets
        // its own best shift. The shift rpm worked out above has no part in the ranking.
        const run::Ranking ranking =
            modelled([&] { return run::rankPairs(in, physics, run::torqueCurveOf(eng), rank, run::shiftStartOf(eng)); });
        doc.sheet = run::rankingSheet(ranking);
        doc.title = "Pairs of " + std::string(a.rankSlot == calc::GearSlot::first ? "1st" : "2nd") +
                    " gear ranked for " + who + ", each at its own best shift, over " +
                    std::to_string(track.size()) + (track.size() == 1 ? " straight" : " straights");
        req["rank"] = a.rankSlot == calc::GearSlot::first ? "1st" : "2nd";
        // One note per reason, naming its pairs.
        std::vector<std::pair<std::string, std::string>> reasons;
        for (const run::RankedPair& p : ranking.refused) {
            const std::string pair = std::to_string(p.gear.clutchBell) + "/" + std::to_string(p.gear.spurGear);
            // Pairs are gathered under equal refusal texts, in the order the reasons first appear.
            // If 15/44 and 16/44 are refused for one reason and 15/48 for another, two notes
            // result, the first ending in "15/44, 16/44".
            auto at = std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == p.refusal; });
            if (at == reasons.end())
                reasons.emplace_back(p.refusal, pair);
            else
                at->second += ", " + pair;
        }
        for (const auto& [reason, pairs] : reasons)
            doc.notes.push_back("not ranked, as " + reason + ": " + pairs);
    } else if (a.vsOption->count() > 0 || a.vsRevisionOption->count() > 0 || a.vsSetOption->count() > 0) {
        // B: a saved setup (--vs, or --setup's at --vs-revision), or this one,
        // with the changes of --vs-set.
        const bool saved = a.vsOption->count() > 0 || a.vsRevisionOption->count() > 0;
        // --vs-revision without --vs falls back to the name of --setup, which compares two
        // revisions of one setup. With neither name there is nothing to look up, hence the error
        // below.
        const std::string otherName = a.vsOption->count() > 0 ? a.vs : a.setup.savedName;
        if (saved && otherName.empty())
            throw UsageError("--vs-revision needs --vs or --setup; allowed: --vs NAME, or --setup NAME with "
                             "--vs-revision N");
        const std::optional<int> otherRevision =
            a.vsRevisionOption->count() > 0 ? std::optional<int>(a.vsRevision) : std::nullopt;
        // B starts as a full copy of A: inputs, engine and car. What follows replaces just the
        // parts that differ, so with --vs-set alone everything else is equal on both sides.
        calc::StoredInputs otherInputs = chosen.setup;
        std::string nameB = chosen.described;
        ChosenEngine otherEngine = chosenEng;
        ChosenCar otherCar = chosenC;
        if (saved) {
            const auto g = openGarage(a.setup.garage, GarageAccess::read);
            const garage::Revision other =
                namedSetup(g.get(), a.setup.garage, otherName, otherRevision, "--vs", "--vs-revision");
            otherInputs = other.setup.inputs;
            nameB = garage::setupDescription(otherName, otherRevision);
            // The other setup with its own engine where it names one, else this run's.
            if (!other.setup.engine.empty() && a.engineFileOption->count() == 0 && a.engineOption->count() == 0)
                otherEngine = chosenEngine(a, other.setup.engine, false);
            // And its own car's physics, where the garage keeps them.
            if (a.carOption->count() == 0)
                otherCar = chosenCar(a, other.setup.car);
        }
        // Applied after the saved setup's inputs are in place, so the changes sit on top of it.
        // They go in order, and a later change to the same input replaces an earlier one.
        for (std::size_t i = 0; i < a.vsSets.size(); ++i) {
            const std::string& change = a.vsSets[i];
            const std::size_t eq = change.find('=');
            // Dereferenced without a test, because the option's transform has already refused
            // entries without a known name. In "clutch-1st=17" the sign is at index 10: the name
            // is what stands before it, and the value "17" starts at 11.
            const calc::InputInfo& info = *calc::findInput(change.substr(0, eq));
            std::int64_t v = 0;
            // The value passed the same check during parsing, so a problem here is a fault in the
            // program. It is therefore thrown as std::logic_error and not as the user's mistake.
            if (!parseValue(info, change.substr(eq + 1), separator, v).empty())
                throw std::logic_error("--vs-set was not checked");
            otherInputs[calc::indexOf(info.input)] = static_cast<std::int32_t>(v);
            nameB += (i == 0 ? " with " : ", ") + change;
        }
        // Comparing a setup with itself would give both lines the same name, in the title as well
        // as in the charts.
        if (nameB == chosen.described)
            nameB += " (B)";
        const calc::DriveInputs otherIn = calc::driveInputs(otherInputs);
        // A given shift rpm holds for both sides. Otherwise B shifts at its own engine speed, read
        // after the --vs-set changes so that a change to that input counts.
        const std::int32_t otherShift =
            a.shiftOption->count() > 0 ? a.shiftRpm : otherInputs[calc::indexOf(calc::Input::enginerpm)];
        const run::CarPhysics otherPhysics = modelled([&] { return run::carPhysics(otherCar.values); });
        const run::RunSetup b = modelled([&] { return setupOf(otherIn, otherPhysics, otherEngine.engine, otherShift); });
        // Both runs get the same request, so they share the entry speed and the distances, and the
        // rows can be set against each other.
        comparison = modelled([&] { return run::compareRuns(setup, b, request); });
        // A and B in the rows, named once in the title.
        doc.sheet = run::comparisonSheet(*comparison);
        doc.title = "Run of A: " + who + from + ", against B: " + nameB + " with " + otherEngine.engine.name() +
                    " and " + otherCar.described;
        if (saved)
            req["vs"] = otherName;
        if (otherRevision)
            req["vs_revision"] = *otherRevision;
        if (!a.vsSets.empty())
            req["vs_set"] = a.vsSets;
        // The pointers lead into comparison, which must not be assigned again after this.
        lines = {{"A: " + chosen.described, &comparison->a}, {"B: " + nameB, &comparison->b}};
    } else {
        // Made before a fit as well, so a setup that cannot run is reported as that and not as a
        // failed fit.
        mainRun = modelled([&] { return run::simulate(setup, request); });
        if (a.fitTimeOption->count() > 0 || a.fitTopSpeedOption->count() > 0) {
            const bool byTime = a.fitTimeOption->count() > 0;
            // The two fits exclude each other on the command line, so one flag tells them apart.
            // The time is taken to the last distance of the request: with --straight 25 and no
            // --distance that is 25 m.
            const run::Fit fit = modelled(
                [&] {
                    return byTime ? run::fitGripToTime(setup, entryMs, request.distancesM.back(), ext(a.fitTime) / 1000)
                                  : run::fitRollingToTopSpeed(setup, run::msOfSpeed(a.fitTopSpeed, unit));
                },
                byTime ? "--fit-time" : "--fit-top-speed");
            // The run with the fitted value itself, every digit of it.
            const run::ParameterInfo& info = run::parameterInfo(fit.parameter);
            // A copy, so setup keeps the physics it came with. The parameter's field is a pointer
            // to member, which lets one statement write whichever parameter the fit worked on.
            run::RunSetup refitted = setup;
            refitted.physics.*info.field = fit.fitted;
            mainRun = modelled([&] { return run::simulate(refitted, request); });
            doc.extras.push_back(extra(std::string(info.key) + "_fitted", "Fitted " + std::string(info.option.label),
                                       std::string(info.option.unit), fit.fitted, info.option.decimals, format));
            doc.extras.push_back(extra(std::string(info.key) + "_before", "Before", std::string(info.option.unit),
                                       fit.before, info.option.decimals, format));
            doc.extras.push_back(textExtra("fit", "Fit", run::fitSentence(fit)));
            // Gives the result as an option to repeat on a later command line. It uses fit.value,
            // the form the option can take, while the run above used fit.fitted, so the last
            // digits of a repeated run may differ.
            doc.extras.push_back(textExtra("fit_option", "As an option",
                                           "--" + std::string(info.option.option) + " " +
                                               run::valueText(fit.parameter, fit.value)));
            if (fit.gripLimited)
                doc.notes.push_back("at that top speed the tyres' grip, not the engine, holds the car");
            req["fit"] = a.fitTimeOption->count() > 0 ? "time" : "top speed";
        }
        // --trace and --events exclude each other, so the order of these tests hides nothing. The
        // same choice is made again for the title below.
        if (a.trace) {
            doc.sheet = run::traceSheet(*mainRun, unit);
        } else if (a.events) {
            doc.sheet = run::eventSheet(*mainRun, unit);
        } else {
            doc.sheet = run::arrivalSheet(*mainRun, unit);
        }
        addEventExtras(doc, *mainRun, format);
        doc.title = (a.trace ? "Trace of the run of " : a.events ? "Events of the run of " : "Run of ") + who + from;
        if (!track.empty()) {
            // The search runs over the whole track and finds one shift for all its straights.
            // Where the engine has no crossing rpm for these gears, 0 is passed in its place.
            const run::ShiftAnswer best = modelled(
                [&] { return run::fastestShift(setup, calc::firstGear(in), track, run::crossingRpm(eng, in).value_or(0)); });
            // Empty when the car does not reach the end with the shift asked for, even though
            // another shift may get it there.
            const std::optional<ext> yours = modelled([&] { return run::trackTime(setup, track); });
            if (!yours)
                doc.notes.push_back("at " + std::to_string(shiftRpm) + " rpm the car does not get to the end");
            // Without a time of its own the row repeats the best time and the gain comes out as 0;
            // the note added above is what tells this from a shift that is truly the best.
            addShiftExtras(doc, best, yours.value_or(best.timeS), shiftRpm, format);
            if (track.size() > 1)
                doc.title += "; best shift over " + std::to_string(track.size()) + " straights";
            else
                doc.title += "; best shift for " + run::distanceText(track.front().lengthM);
        }
        lines = {{chosen.described, &*mainRun}};
    }
    // Recorded when the user chose the distances, directly or through --straight; the usual ones
    // are left out. Going through numberText and parse puts JSON numbers into the array, not
    // strings.
    if (a.distanceOption->count() > 0 || a.straightOption->count() > 0) {
        nlohmann::ordered_json d = nlohmann::ordered_json::array();
        for (ext m : request.distancesM)
            d.push_back(nlohmann::ordered_json::parse(calc::numberText(m)));
        req["distances_m"] = d;
    }
    if (a.straightOption->count() > 0)
        req["straight_m"] = report::decimalJson(a.straight, 2);
    if (a.trackOption->count() > 0)
        req["track"] = a.track;
    // Has to follow the branches, because each of them adds its own keys to req.
    doc.request = req.dump();
    report::setSource(doc, chosen.source);

    // The charts come before the printed document, so a chart that cannot be written ends the
    // command with status 1 and nothing of the report printed.
    if (speedSvg || rpmSvg) {
        // lines is empty after a ranking and filled by the other two ways.
        if (lines.empty())
            throw UsageError("--svg and --rpm-svg draw a run or two; allowed: without --rank");
        if (speedSvg && !writeChart(*speedSvg, chart::renderSvg(chart::speedChart(lines, unit))))
            return 1;
        if (rpmSvg && !writeChart(*rpmSvg, chart::renderSvg(chart::rpmChart(lines))))
            return 1;
    }
    return printDocument(doc, format);
}

} // namespace

// Declares the options in the order the help shows them, ties together those that cannot be
// combined, and returns the runner that is called after parsing. Options have to exist before
// others can exclude or need them, which fixes part of the order here.
Runner addRunCommand(CLI::App& top, const std::string& separator)
{
    // Shared ownership, because the options write into this object after this function has
    // returned. The runner and two of the callbacks hold it too.
    auto a = std::make_shared<RunArgs>();
    CLI::App* app = top.add_subcommand(
        "run", "the car down a straight: times to distances and the fastest gearing\n"
               "The car as a point mass pushed by its engine through the two-speed gearbox, held back by the air "
               "and its tyres, limited by their grip, from an entry speed down a level straight.");
    // Reports no problem whatever the name is, so a file is not refused while the options are
    // parsed. Reading and opening happen in runCommand, and errors show there.
    const auto file = [](std::string&) { return std::string(); };

    // The engine.
    a->engineOption = app->add_option("--engine", a->engineName,
                                      "the engine: one of the garage (engine list), or \".12 example\" or "
                                      "\".21 example\"; default the engine the saved setup names")
                          ->option_text("NAME")
                          ->group("Engine");
    a->engineRevisionOption = app->add_option("--engine-revision", a->engineRevision,
                                              "that revision of the garage's engine (default its latest)")
                                  ->option_text("N")
                                  ->transform(revisionNumber())
                                  ->group("Engine");
    a->engineFileOption = app->add_option("--engine-file", a->engineFile,
                                          "the engine's table from a CSV or TSV file, read as engine import reads it")
                              ->option_text("FILE")
                              ->transform(checked(file, "a file that can be read"))
                              ->excludes(a->engineOption)
                              ->group("Engine");
    // Stated here and not with the option itself, as --engine-file did not exist yet at that
    // point.
    a->engineRevisionOption->excludes(a->engineFileOption);
    addEngineFileOptions(*app, a->file, "Engine");

    // The car.
    a->carOption = app->add_option("--car", a->carName,
                                   "the car's physics: those the garage keeps for that car (--save-car), or a "
                                   "starting set: " + presetNames() +
                                       "; default the garage's for the saved setup's car, else the first set; the "
                                       "options below change single values")
                       ->option_text("NAME")
                       ->group("Car");
    a->carRevisionOption = app->add_option("--car-revision", a->carRevision,
                                           "that revision of the garage's car (default its latest)")
                               ->option_text("N")
                               ->transform(revisionNumber())
                               ->group("Car");
    a->saveCarOption = app->add_option("--save-car", a->saveCar,
                                       "keep the physics of this run in the garage as that car's next revision "
                                       "(its first when new): a name as a setup's car field gives it")
                           ->option_text("NAME")
                           ->group("Car");
    // One option per model parameter, with its range, default and help taken from
    // run::kParameters, so a parameter added to that table gets its option without a change here.
    // The index ties the option to its value.
    for (std::size_t i = 0; i < run::kParameterCount; ++i) {
        const run::ParameterInfo& p = run::kParameters[i];
        const std::string unit(p.option.unit);
        a->physicsOptions[i] =
            addRequestOption(*app, p.option, a->physics[i],
                             std::string(p.option.label) + (unit.empty() ? "" : " (" + unit + ")") + ": " +
                                 calc::allowedText(p.option) + "; default " +
                                 run::valueText(p.parameter, run::defaultPhysicsValues()[i]) + ". " + std::string(p.help),
                             placeholderOf(p.option), separator)
                ->group("Car");
    }

    // The run.
    a->shiftOption = addShiftRpmOption(*app, a->shiftRpm, "the engine speed in 1st at which 2nd gear takes over "
                                                          "(default the setup's engine speed)")
                         ->group("Run");
    a->entryOption = addRequestOption(*app, run::kEntrySpeed, a->entry,
                                      "speed at the start of the straight, a corner's exit, in km/h (mph with --mph): " +
                                          calc::allowedText(run::kEntrySpeed) + "; default 0, a standing start",
                                      "SPEED", separator)
                         ->group("Run");
    a->distanceOption =
        app->add_option("--distance", a->distances,
                        "the distances to time, in m, ascending, like 5,10,20,30,40 (the default) or 5;12.5;20 "
                        "where the decimal separator is a comma: " +
                            calc::allowedText(run::kStraightLength) + " each")
            ->option_text("LIST")
            ->group("Run");
    a->straightOption = addRequestOption(*app, run::kStraightLength, a->straight,
                                         "a straight of this length (m): the times to it and the best shift for it; "
                                         "with --rank the pairs ranked on it: " +
                                             calc::allowedText(run::kStraightLength),
                                         "LENGTH", separator)
                            ->group("Run");
    a->trackOption =
        app->add_option("--track", a->track,
                        "straights, each with its entry speed, summed: \"30 m from 25 km/h, 12 m from 15 km/h\" or "
                        "\"30@25;12@15\" (a straight without a speed starts at --entry-speed); the best shift is one "
                        "for the whole track")
            ->option_text("STRAIGHTS")
            ->excludes(a->straightOption)
            ->group("Run");
    a->traceOption =
        app->add_flag("--trace", a->trace, "print the trace of the run instead: every step and event")->group("Run");
    a->traceIntervalOption =
        addRequestOption(*app, run::kTraceInterval, a->traceInterval,
                         std::string(run::kTraceInterval.label) + " (s): " + calc::allowedText(run::kTraceInterval),
                         "SECONDS", separator)
            ->group("Run");
    a->eventsOption = app->add_flag("--events", a->events,
                                    "print what happened when instead: the clutch, the shift, the grip limit, the "
                                    "torque table's points, the rev limit")
                          ->excludes(a->traceOption)
                          ->group("Run");

    // Side by side, ranked, fitted.
    a->vsOption = app->add_option("--vs", a->vs,
                                  "another saved setup down the same straight (with its own engine where it names "
                                  "one, and the same car): the gain at each distance")
                      ->option_text("NAME")
                      ->group("Compare");
    a->vsRevisionOption = app->add_option("--vs-revision", a->vsRevision,
                                          "that revision of --vs, or of --setup without --vs (default the latest)")
                              ->option_text("N")
                              ->transform(revisionNumber())
                              ->group("Compare");
    // TakeAll keeps each --vs-set instead of refusing or dropping repeats. setProblem checks the
    // entries during parsing, and runCommand depends on that when it splits them at the equals
    // sign.
    a->vsSetOption =
        app->add_option("--vs-set", a->vsSets,
                        "the other setup is this one (or --vs) with this drive input changed, as --set takes it "
                        "(repeat as needed): --vs-set clutch-1st=17")
            ->option_text("NAME=VALUE")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->transform(checked([separator](std::string& s) { return setProblem(s, separator); },
                                "a drive input's name or alias with a value in its range"))
            ->group("Compare");
    // Excludes what belongs to the other two ways through runCommand. The ranking is tested first
    // there, so without these lines such options would be accepted and then have no effect.
    a->rankOption = app->add_option("--rank", a->rankSlot,
                                    "rank the pairs of that gear by the time over --straight or --track, the other "
                                    "gear kept, each at its own best shift")
                        ->option_text("1st|2nd")
                        ->transform(wordsOf<calc::GearSlot>({{"1st", calc::GearSlot::first},
                                                             {"2nd", calc::GearSlot::second}},
                                                            false, "is no gear", "1st or 2nd"))
                        ->excludes(a->vsOption)
                        ->excludes(a->vsRevisionOption)
                        ->excludes(a->vsSetOption)
                        ->excludes(a->traceOption)
                        ->excludes(a->eventsOption)
                        ->group("Compare");
    // The bounds come from the 1st gear's inputs and hold for whichever gear --rank names. The
    // help, the check and the parsing below all use the same two ranges.
    const calc::Range clutch = calc::inputInfo(calc::Input::klokgear1).range;
    const calc::Range spur = calc::inputInfo(calc::Input::bakgear1).range;
    const std::string clutchAllowed = "clutch bells " + std::to_string(clutch.minimum) + " to " +
                                      std::to_string(clutch.maximum) +
                                      " as a list like 16,17,19 or a range like 15-19";
    const std::string spurAllowed = "spur gears " + std::to_string(spur.minimum) + " to " +
                                    std::to_string(spur.maximum) + " as a list like 44,48 or a range like 44-48";
    // The transform runs before the callback, so the list has passed its check when parseList
    // turns it into numbers, and the result of parseList needs no test. needs makes the list
    // without --rank an error.
    a->clutchOption =
        app->add_option_function<std::string>(
               "--clutch", [a, clutch](const std::string& s) { calc::parseList(s, clutch, a->clutchBells); },
               "with --rank: the " + clutchAllowed + " (default all)")
            ->option_text("LIST")
            ->transform(listIn(clutch, clutchAllowed))
            ->needs(a->rankOption)
            ->group("Compare");
    a->spurOption = app->add_option_function<std::string>(
                           "--spur", [a, spur](const std::string& s) { calc::parseList(s, spur, a->spurGears); },
                           "with --rank: the " + spurAllowed + " (default all)")
                        ->option_text("LIST")
                        ->transform(listIn(spur, spurAllowed))
                        ->needs(a->rankOption)
                        ->group("Compare");
    a->fitTimeOption = addRequestOption(*app, kFitTime, a->fitTime,
                                        "a measured time (s) to the run's last distance from --entry-speed: fits the "
                                        "tyre friction coefficient μ to it: " +
                                            calc::allowedText(kFitTime),
                                        "SECONDS", separator)
                           ->excludes(a->rankOption)
                           ->excludes(a->vsOption)
                           ->group("Calibration");
    a->fitTopSpeedOption =
        addRequestOption(*app, kFitTopSpeed, a->fitTopSpeed,
                         "a measured top speed (km/h, mph with --mph): fits the rolling resistance to it: " +
                             calc::allowedText(kFitTopSpeed),
                         "SPEED", separator)
            ->excludes(a->fitTimeOption)
            ->excludes(a->rankOption)
            ->excludes(a->vsOption)
            ->group("Calibration");

    a->svgOption = app->add_option("--svg", a->svg,
                                   "also draw speed against distance, the shift marked and the grip-limited "
                                   "stretches shaded (with --vs both runs); not the file standard output goes to")
                       ->option_text("FILE")
                       ->transform(checked(file, "a file that can be written"))
                       ->excludes(a->rankOption);
    a->rpmSvgOption = app->add_option("--rpm-svg", a->rpmSvg, "also draw engine rpm against time, as --svg")
                          ->option_text("FILE")
                          ->transform(checked(file, "a file that can be written"))
                          ->excludes(a->rankOption);
    addSetupOptions(*app, a->setup, separator, false);
    addOutputOptions(*app, a->output, true);
    a->svgOption->group("Output");
    a->rpmSvgOption->group("Output");
    addHelpFlag(*app);
    // Empty results, made to ask each sheet for its column names. The functions that build the
    // sheets are thus called with no data each time the command is registered, and have to cope
    // with that. The footer names the km/h columns, since --mph has not been parsed yet.
    const run::RunResult none;
    app->footer(commandFooter(
        "Columns: " + columnNames(run::arrivalSheet(none, calc::SpeedUnit::kmh).columns) + "; with --trace " +
        columnNames(run::traceSheet(none, calc::SpeedUnit::kmh).columns) + "; with --events " +
        columnNames(run::eventSheet(none, calc::SpeedUnit::kmh).columns) + "; with --vs " +
        columnNames(run::comparisonSheet(run::Comparison{}).columns) + "; with --rank " +
        columnNames(run::rankingSheet(run::Ranking{}).columns) +
        ". The model and its assumptions: the Veltrane documentation, run.md."));
    // Captures by value: the shared pointer keeps the arguments alive, and the copied separator
    // does not depend on the caller's string. The CLI::App is held as a plain pointer and has to
    // outlive the runner.
    return [app, a, separator] { return runCommand(*app, *a, separator); };
}

} // namespace tools
