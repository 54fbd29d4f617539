// shift: how far the revs fall when the gearbox shifts from 1st to 2nd gear.

#include <memory>

#include "calc/gearing.h"
#include "chart/drivecharts.h"
#include "chart/svg.h"
#include "commands.h"
#include "help.h"
#include "options.h"
#include "output.h"
#include "report/commands.h"

namespace tools {

namespace {

struct ShiftArgs {
    SetupOptions setup;
    OutputOptions output;
    std::int32_t shiftRpm = 0;
    std::string svg;
    CLI::Option *shiftOption, *svgOption;
};

int run(const CLI::App& app, ShiftArgs& a, const std::string& separator)
{
    const ChosenSetup chosen = chosenSetup(app, a.setup, separator);
    const calc::DriveInputs in = calc::driveInputs(chosen.setup);
    const std::int32_t engineRpm = chosen.setup[calc::indexOf(calc::Input::enginerpm)];
    const std::int32_t shiftRpm = a.shiftOption->count() > 0 ? a.shiftRpm : engineRpm;
    report::Document doc = report::shiftDocument(chosen.setup, chosen.described, shiftRpm, a.output.unit());
    report::setSource(doc, chosen.source);
    std::optional<ChartFile> chartFile;
    if (a.svgOption->count() > 0)
        chartFile = openChart(a.svg);

    if (chartFile && !writeChart(*chartFile, chart::renderSvg(chart::shiftChart(in, shiftRpm, a.output.unit(), chosen.described))))
        return 1;
    return printDocument(doc, a.output.format);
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
    a->svgOption = app->add_option("--svg", a->svg,
                                   "also draw the sawtooth: engine rpm against road speed in both gears, with the "
                                   "shift and its rpm drop; not the file standard output goes to")
                       ->option_text("FILE")
                       ->transform(checked([](std::string&) { return std::string(); }, "a file that can be written"));
    addSetupOptions(*app, a->setup, separator, true);
    addOutputOptions(*app, a->output, true);
    addHelpFlag(*app);
    app->footer(commandFooter("Columns: " +
                              columnNames(calc::shiftColumns(calc::SpeedUnit::kmh),
                                          {{"speed_at_shift_kmh", "1st gear at the shift rpm"},
                                           {"second_top_speed_kmh", "at the setup's engine speed"}}) +
                              "."));
    return [app, a, separator] { return run(*app, *a, separator); };
}

} // namespace tools
