// wear: the tyres wearing evenly over a run.

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "calc/decimaltext.h"
#include "calc/wear.h"
#include "chart/drivecharts.h"
#include "chart/svg.h"
#include "commands.h"
#include "help.h"
#include "options.h"
#include "output.h"
#include "report/commands.h"

namespace tools {

namespace {

// Holds what the command line gives. The options added by addWearCommand write into these fields
// while the line is parsed, so the struct must live until run has read it; the shared pointer in
// the runner sees to that.
struct WearArgs {
    SetupOptions setup;
    OutputOptions output;
    // Each setting as typed, in 10^-decimals units; the defaults are the window's.
    std::int32_t frontWear = calc::kFrontWear.standard, rearWear = calc::kRearWear.standard,
                 steps = calc::kWearSteps.standard;
    std::int32_t minutes = calc::kRaceMinutes.standard, frontPerMinute = calc::kFrontWearPerMinute.standard,
                 rearPerMinute = calc::kRearWearPerMinute.standard;
    // Kept so that run can ask whether one of them was typed; the values cannot tell, since a
    // default may be typed too.
    std::vector<CLI::Option*> raceOptions;
    std::string svg;
    CLI::Option* svgOption;
};

constexpr std::int32_t kLeastTyre = calc::kTyreTenthsRange.minimum;

// Scales the value to thousandths before it is written: with one decimal 15 becomes 1500, that is
// 1.5. Any other count but 0 passes unscaled, so such a setting has to be in thousandths already.
std::string settingText(const calc::WearSetting& w, std::int32_t value)
{
    return w.decimals == 0 ? std::to_string(value) : calc::thousandthsText(std::int64_t{value} * (w.decimals == 1 ? 100 : 1));
}

// "millimetres with at most one decimal, 0.0 up to the front tyre less 30.0"
std::string wearAllowed(const calc::WearSetting& w, std::string_view tyre)
{
    const std::string amount = w.decimals == 1 ? "one decimal" : std::to_string(w.decimals) + " decimals";
    // The unit decides the wording: a wear per minute is limited through its total over the race,
    // not by itself.
    const bool perMinute = w.unit == "mm/min";
    return std::string(perMinute ? "millimetres a minute" : "millimetres") + " with at most " + amount + ", " +
           settingText(w, 0) + " up to " + (perMinute ? "the " + std::string(tyre) + " tyre less " +
                                                            calc::tenthsText(kLeastTyre) + " over the race"
                                                      : "the " + std::string(tyre) + " tyre less " +
                                                            calc::tenthsText(kLeastTyre));
}

std::string wholeAllowed(const calc::WearSetting& w)
{
    return std::to_string(w.minimum) + " to " + std::to_string(w.maximum);
}

std::string defaultText(const calc::WearSetting& w)
{
    return " (default " + settingText(w, w.standard) + (w.unit.empty() || w.unit == "min" ? "" : " ") +
           (w.unit == "min" ? "" : std::string(w.unit)) + ")";
}

// Settles the request, checks it against the tyres and builds the table before the chart file is
// opened, so a refused wear leaves that file alone. The chart is written before the table is
// printed; when that fails the command ends with 1 and prints no table.
int run(const CLI::App& app, WearArgs& a, const std::string& separator)
{
    const ChosenSetup chosen = chosenSetup(app, a.setup, separator);
    const calc::DriveInputs in = calc::driveInputs(chosen.setup);
    // One typed race option is enough to make it a race; the other two then keep their defaults.
    // Options of the two kinds cannot meet here, as addWearCommand makes them exclude each other.
    const bool race = std::any_of(a.raceOptions.begin(), a.raceOptions.end(),
                                  [](const CLI::Option* o) { return o->count() > 0; });
    const calc::WearRequest r = race ? calc::raceWear(a.minutes, a.frontPerMinute, a.rearPerMinute)
                                     : calc::wearOverRun(a.frontWear, a.rearWear, a.steps);
    // The wear allowed depends on the setup's tyres: checked once they are known.
    const auto front = std::tuple{"front", r.frontWearThousandths, calc::Input::fronttiresize,
                                  race ? &calc::kFrontWearPerMinute : &calc::kFrontWear,
                                  race ? a.frontPerMinute : a.frontWear};
    // Has the same element types as front, the names decaying to const char*, since the braced
    // list in the loop needs one type for both.
    const auto rear = std::tuple{"rear", r.rearWearThousandths, calc::Input::reartiresize,
                                 race ? &calc::kRearWearPerMinute : &calc::kRearWear, race ? a.rearPerMinute : a.rearWear};
    // Tyres are in tenths and wear in thousandths of a millimetre, hence the factor 100: a 61.0
    // tyre with a least size of 30.0 allows (610 - 300) x 100 = 31000, or 31 mm, and exactly that
    // much passes. The front tyre is checked first, so its message wins when both wear too far.
    for (auto [tyre, wear, input, setting, typed] : {front, rear})
        if (wear > std::int64_t{chosen.setup[calc::indexOf(input)] - kLeastTyre} * 100)
            throw UsageError("--" + std::string(setting->option) +
                             rejected(settingText(*setting, typed),
                                      race ? "is out of range over " + std::to_string(a.minutes) + " minutes"
                                           : "is out of range",
                                      wearAllowed(*setting, tyre)));
    report::Document doc = report::wearDocument(chosen.setup, chosen.described, r, a.output.unit());
    report::setSource(doc, chosen.source);
    std::optional<ChartFile> chartFile;
    if (a.svgOption->count() > 0)
        chartFile = openChart(a.svg);

    if (chartFile &&
        !writeChart(*chartFile, chart::renderSvg(chart::wearChart(calc::wearRun(in, r), r, a.output.unit()))))
        return 1;
    return printDocument(doc, a.output.format);
}

} // namespace

// The options keep references into the WearArgs and the runner shares its ownership, so the values
// outlive this function. The runner copies the separator but holds the subcommand by a plain
// pointer: top owns it and must still exist when the runner is called.
Runner addWearCommand(CLI::App& top, const std::string& separator)
{
    auto a = std::make_shared<WearArgs>();
    CLI::App* app = top.add_subcommand(
        "wear", "the results as the tyres wear over a run\n"
                "The tyres wearing evenly over a run, from the setup's sizes: row i has each tyre at new - wear x i / "
                "K, to the nearest 0.1 mm (a half away from zero), and the window's seventeen results for those "
                "tyres. The run is the wear of each tyre over it in K steps, or a race: its length in minutes and "
                "each tyre's wear per minute, one step a minute, the wear over the race the minutes times the wear "
                "per minute.");
    // Parsing can check just the setting's own range; the limit set by the tyre is told in the
    // help and tested in run, once the setup is known.
    const auto decimal = [&](const calc::WearSetting& w, std::int32_t& value, std::string_view tyre) {
        const std::string allowed = wearAllowed(w, tyre);
        return app->add_option("--" + std::string(w.option), value, std::string(w.label) + ": " + allowed + defaultText(w))
            ->option_text("MM")
            ->transform(decimalIn(w.decimals, w.minimum, w.maximum, separator, allowed));
    };
    const auto whole = [&](const calc::WearSetting& w, std::int32_t& value, const char* placeholder) {
        return app->add_option("--" + std::string(w.option), value,
                               std::string(w.label) + ", " + wholeAllowed(w) + defaultText(w))
            ->option_text(placeholder)
            ->transform(wholeIn({w.minimum, w.maximum}, wholeAllowed(w)));
    };
    std::vector<CLI::Option*> runOptions = {decimal(calc::kFrontWear, a->frontWear, "front"),
                                            decimal(calc::kRearWear, a->rearWear, "rear"),
                                            whole(calc::kWearSteps, a->steps, "K")};
    a->raceOptions = {whole(calc::kRaceMinutes, a->minutes, "MINUTES"),
                      decimal(calc::kFrontWearPerMinute, a->frontPerMinute, "front"),
                      decimal(calc::kRearWearPerMinute, a->rearPerMinute, "rear")};
    // Three times three pairs: CLI11 makes an exclusion hold both ways, so a line mixing the kinds
    // is refused when parsed, while race options may be combined with one another.
    for (CLI::Option* o : runOptions) {
        o->group("Wear over the run");
        for (CLI::Option* other : a->raceOptions)
            o->excludes(other);
    }
    for (CLI::Option* o : a->raceOptions)
        o->group("Race length (any of these: one step a minute)");
    // This check itself refuses nothing, an empty text meaning no error; whether the file can be
    // written shows when run opens it.
    a->svgOption = app->add_option("--svg", a->svg,
                                   "also draw both top speeds and the drive difference; not the file standard "
                                   "output goes to")
                       ->option_text("FILE")
                       ->transform(checked([](std::string&) { return std::string(); }, "a file that can be written"));
    addSetupOptions(*app, a->setup, separator, true);
    addOutputOptions(*app, a->output, true);
    addHelpFlag(*app);
    // The column names come from a sheet made with an empty first argument, so the help follows
    // the sheet's columns. The formula lines start with blanks, which makes the help formatter
    // keep them as they are.
    app->footer(commandFooter(
        "Columns: " + columnNames(calc::wearSheet({}, calc::SpeedUnit::kmh).columns, {}, " and ") +
        " (_mph with --mph: in miles per hour). The text form shows the teeth and the wanted drive once above the "
        "rows. The text and JSON forms add the front tyre to fit new so that the wanted drive (reardrive_button) "
        "holds at half wear:\n"
        "  (1 - n / 100) x (rear - rear wear / 2) x rear belt ratio\n"
        "  / front belt ratio + front wear / 2"));
    return [app, a, separator] { return run(*app, *a, separator); };
}

} // namespace tools
