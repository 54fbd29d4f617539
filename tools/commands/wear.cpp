// wear: the tyres wearing evenly over a run.

#include <memory>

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

// Filled by CLI11 during the parse. Both wears are whole tenths of a millimetre, the same scale as
// the tyre sizes in the setup, so run can subtract and compare them without conversion.
struct WearArgs {
    SetupOptions setup;
    OutputOptions output;
    calc::WearRequest request;
    std::string svg;
    CLI::Option* svgOption;
};

// In tenths of a millimetre. No tyre may be worn below the smallest size the calculation accepts
// for a new one.
constexpr std::int32_t kLeastTyre = calc::kTyreTenthsRange.minimum;

// Words the limit as a difference instead of a number, because the help text is made before any
// setup is known. The error message in run uses the same words.
std::string wearAllowed(std::string_view tyre)
{
    return "millimetres with at most one decimal, 0.0 up to the " + std::string(tyre) + " tyre less " +
           tenthsText(kLeastTyre, ".");
}

// Checks the wear, builds the document, opens the chart file, writes the chart and prints, in that
// order. Returns 1 when the chart cannot be written, otherwise the status of printDocument.
int run(const CLI::App& app, WearArgs& a, const std::string& separator)
{
    const ChosenSetup chosen = chosenSetup(app, a.setup, separator);
    const calc::DriveInputs in = calc::driveInputs(chosen.setup);
    const calc::WearRequest& r = a.request;
    // The wear allowed depends on the setup's tyres: checked once they are known.
    for (auto [option, tyre, wear, input] :
         {std::tuple{"--front-wear", "front", r.frontWearTenths, calc::Input::fronttiresize},
          std::tuple{"--rear-wear", "rear", r.rearWearTenths, calc::Input::reartiresize}})
        if (wear > chosen.setup[calc::indexOf(input)] - kLeastTyre)
            throw UsageError(option + rejected(tenthsText(wear, "."), "is out of range", wearAllowed(tyre)));
    // Built before the chart file is opened, so an exception from here leaves before openChart is
    // reached.
    const report::Document doc = report::wearDocument(chosen.setup, chosen.described, r, a.output.unit());
    std::optional<ChartFile> chartFile;
    if (a.svgOption->count() > 0)
        chartFile = openChart(a.svg);

    // The chart goes first: if it fails, the command ends with status 1 and nothing is printed to
    // standard output by printDocument.
    if (chartFile &&
        !writeChart(*chartFile, chart::renderSvg(chart::wearChart(calc::wearRun(in, r), r, a.output.unit()))))
        return 1;
    return printDocument(doc, a.output.format);
}

} // namespace

Runner addWearCommand(CLI::App& top, const std::string& separator)
{
    // Shared with the returned closure, since CLI11 writes into these fields after this function
    // has returned.
    auto a = std::make_shared<WearArgs>();
    CLI::App* app = top.add_subcommand(
        "wear", "the results as the tyres wear over a run\n"
                "The tyres wearing evenly over a run, from the setup's sizes: row i has each tyre at new - wear x i / "
                "K, to the nearest 0.1 mm (a half away from zero), and the window's seventeen results for those "
                "tyres.");
    // The widest wear possible for any setup, from the largest tyre down to the smallest. The
    // parser can check no closer than this; run then applies the limit of the actual tyre, which
    // for a 61.0 mm tyre is 610 - kLeastTyre tenths.
    const std::int64_t most = calc::kTyreTenthsRange.maximum - kLeastTyre;
    app->add_option("--front-wear", a->request.frontWearTenths, "front wear over the run: " + wearAllowed("front"))
        ->option_text("MM")
        ->transform(decimalIn(1, 0, most, separator, wearAllowed("front")))
        ->required();
    app->add_option("--rear-wear", a->request.rearWearTenths, "rear wear over the run: " + wearAllowed("rear"))
        ->option_text("MM")
        ->transform(decimalIn(1, 0, most, separator, wearAllowed("rear")))
        ->required();
    // At least 1, because row i divides by K. With K 4 and a rear wear of 2.0, a new 61.0 tyre
    // stands at 60.5 in row 1 and at 59.0 in row 4.
    app->add_option("--steps", a->request.steps,
                    "steps of the run, 1 to 1000 (default " + std::to_string(calc::kDefaultWearSteps) + ")")
        ->option_text("K")
        ->transform(wholeIn({1, 1000}, "1 to 1000"));
    // Any name passes the parser; whether the file can be written shows when run opens it.
    a->svgOption = app->add_option("--svg", a->svg,
                                   "also draw both top speeds and the drive difference; not the file standard "
                                   "output goes to")
                       ->option_text("FILE")
                       ->transform(checked([](std::string&) { return std::string(); }, "a file that can be written"));
    addSetupOptions(*app, a->setup, separator, true);
    addOutputOptions(*app, a->output, true);
    addHelpFlag(*app);
    app->footer(commandFooter(
        "Columns: step, reartiresize, fronttiresize, then the seventeen results under the names of veltrane-calc "
        "--header (with --mph, speed1_mph and speed2_mph in miles per hour). The text and JSON forms add the front "
        "tyre to fit new so that the wanted drive (reardrive_button) holds at half wear:\n"
        "  (1 - n / 100) x (rear - rear wear / 2) x rear belt ratio\n"
        "  / front belt ratio + front wear / 2"));
    return [app, a, separator] { return run(*app, *a, separator); };
}

} // namespace tools
