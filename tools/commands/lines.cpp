// The tool without a command: lines of fourteen values in, seventeen result
// texts out; or one preset model's setup and results.

#include <memory>

#include "buildinfo.h"
#include "calc/presets.h"
#include "commands.h"
#include "help.h"
#include "lineprotocol.h"
#include "options.h"
#include "output.h"

namespace tools {

namespace {

// CLI11 keeps references to these fields and writes to them during the parse, so the object has to
// outlive addLineOptions. The initial values are what the runner sees for options left out.
struct LineArgs {
    bool header = false, version = false;
    int preset = 0;
    std::int32_t rpm = calc::kDefaultEngineRpm, want = 0;
    CLI::Option* presetOption = nullptr;
};

} // namespace

Runner addLineOptions(CLI::App& top, const std::string& separator)
{
    auto a = std::make_shared<LineArgs>();
    top.description("Gearing calculator for belt-driven 4WD model race cars.");
    top.footer(lineProtocolFooter());
    // The same words and checks as the commands' setup options.
    SetupOptions setup;
    // Only a source of texts and checks: the setup options are registered here but not parsed, and
    // their descriptions and validators are copied out below. Both locals end with this function,
    // so nothing added to top may point into them.
    CLI::App scratch;
    addSetupOptions(scratch, setup, separator, true);
    const CLI::Option* header =
        top.add_flag("--header", a->header, "print the seventeen result names as a first line");
    // In CLI11 excludes works both ways, so --header and --preset are refused together in either
    // order.
    a->presetOption = top.add_option("--preset", a->preset,
                                     "print the setup of a preset model and its results; " +
                                         setup.preset->get_description())
                          ->option_text("MODEL")
                          ->transform(*setup.preset->get_validator("allowed"))
                          ->excludes(const_cast<CLI::Option*>(header));
    // needs turns --rpm without --preset into a parse error, so presetOption has to be set before
    // this.
    top.add_option("--rpm", a->rpm,
                   "engine speed for --preset (default " + std::to_string(calc::kDefaultEngineRpm) + "): " +
                       allowedValues(calc::inputInfo(calc::Input::enginerpm)))
        ->option_text("RPM")
        ->transform(*setup.rpm->get_validator("allowed"))
        ->needs(a->presetOption);
    top.add_option("--want", a->want,
                   "wanted drive for --preset (default 0): " +
                       allowedValues(calc::inputInfo(calc::Input::reardrive_button)) +
                       ", positive for more rear drive, negative for more front")
        ->option_text("PERCENT")
        ->transform(*setup.want->get_validator("allowed"))
        ->needs(a->presetOption);
    top.add_flag("--version", a->version, "show the version");
    // The captured shared pointer keeps the fields alive until the parse has filled them.
    return [a] {
        if (a->version) {
            standardOutput().write(std::string("veltrane-calc ") + buildinfo::kShortVersion + "\n");
            return finishStandardOutput(0);
        }
        // Asks whether the option was given, not for its value, as preset starts at 0.
        if (a->presetOption->count() > 0)
            return runPreset(a->preset, a->rpm, a->want);
        return runLines(a->header);
    };
}

} // namespace tools
