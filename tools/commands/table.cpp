// table: one row per clutch bell and spur gear pair of the setup.

#include <memory>

#include "calc/gearing.h"
#include "commands.h"
#include "help.h"
#include "options.h"
#include "output.h"
#include "report/commands.h"
#include "calc/valuelists.h"

namespace tools {

namespace {

// Registers and runs the table subcommand, which prints a row per pairing of clutch bell and spur
// gear with the setup's other parts held fixed. Parsing fills one shared TableArgs, mostly by
// binding and, for the two gear lists, through callbacks. run then copies just the options that
// were given into report::TableChoices, so the rest keep that type's own defaults, and passes it
// to report::tableDocument. Column names are not checked during parsing; a wrong one comes back as
// report::NoColumn and is turned into a usage error.
struct TableArgs {
    SetupOptions setup;
    OutputOptions output;
    calc::TableRequest request;
    // This initial value, like those of shiftRpm and limit, has no effect unless the matching
    // option was given, because run looks at the option's count first.
    calc::GearSlot gear = calc::GearSlot::first;
    std::int32_t shiftRpm = 0;
    std::string sort, near;
    bool descending = false;
    std::size_t limit = 0;
    CLI::Option *clutch, *spur, *gearOption, *shiftOption, *sortOption, *nearOption, *limitOption;
};

// Decimal places of the --near value, which is held as a scaled integer: 40 becomes 40000000. The
// option's check and run share it, so a number that passes the first also parses in the second.
constexpr int kNearDecimals = 6;

int run(const CLI::App& app, TableArgs& a, const std::string& separator)
{
    const ChosenSetup chosen = chosenSetup(app, a.setup, separator);
    report::TableChoices c;
    if (a.clutch->count() > 0)
        c.clutchBells = a.request.clutchBells;
    if (a.spur->count() > 0)
        c.spurGears = a.request.spurGears;
    // The shift rpm is read only inside this branch, matching the needs() rule at registration: it
    // serves rpm_after_shift, a column that comes with --gear.
    if (a.gearOption->count() > 0) {
        c.slot = a.gear;
        if (a.shiftOption->count() > 0)
            c.shiftRpm = a.shiftRpm;
    }
    c.unit = a.output.unit();
    if (a.sortOption->count() > 0)
        c.sort = a.sort;
    c.descending = a.descending;
    if (a.nearOption->count() > 0) {
        // For rear_rollout_mm=40 the sign is at index 15, which gives the column rear_rollout_mm
        // and the number text 40. The option's check has made sure that there is an equals sign.
        const std::size_t eq = a.near.find('=');
        report::TableChoices::Near near{a.near.substr(0, eq), 0, kNearDecimals};
        // The same text was parsed with the same settings while the options were read, so a
        // failure here means a programming error, not bad input; hence std::logic_error and no
        // UsageError.
        if (!calc::parseDecimal(a.near.substr(eq + 1), kNearDecimals, ".", near.scaled).empty())
            throw std::logic_error("--near was not checked");
        c.near = std::move(near);
    }
    if (a.limitOption->count() > 0)
        c.limit = a.limit;
    // The column given to --sort or --near is first looked up while the document is built. The
    // exception carries the unknown name and the allowed ones, and the handler adds the option as
    // the user typed it.
    try {
        report::Document doc = report::tableDocument(chosen.setup, chosen.described, c);
        report::setSource(doc, chosen.source);
        return printDocument(doc, a.output.format);
    } catch (const report::NoColumn& e) {
        // --sort and --near exclude each other: the one given names it.
        const bool sort = a.sortOption->count() > 0;
        throw UsageError(std::string(sort ? "--sort " : "--near ") + calc::quoted(sort ? a.sort : a.near) +
                         ": no column " + calc::quoted(e.column) + " in table; allowed: " + e.allowed);
    }
}

} // namespace

// Options are created in dependency order: needs() and excludes() take pointers to existing
// options, so --gear must come before the shift rpm, and --sort before --descending and --near.
Runner addTableCommand(CLI::App& top, const std::string& separator)
{
    auto a = std::make_shared<TableArgs>();
    CLI::App* app = top.add_subcommand(
        "table", "ratios, rollouts and top speeds of clutch bell and spur pairs\n"
                 "One row per clutch bell and spur gear pair, with the setup's pulleys and tyres: a chooser for the "
                 "gearbox.");
    const calc::Range clutch = calc::inputInfo(calc::Input::klokgear1).range;
    const calc::Range spur = calc::inputInfo(calc::Input::bakgear1).range;
    const std::string clutchAllowed = "clutch bells " + std::to_string(clutch.minimum) + " to " +
                                      std::to_string(clutch.maximum) +
                                      " as a list like 16,17,19 or a range like 15-19";
    const std::string spurAllowed = "spur gears " + std::to_string(spur.minimum) + " to " +
                                    std::to_string(spur.maximum) + " as a list like 44,48 or a range like 44-48";
    // CLI11 applies the listIn transform before the callback, so the text is already checked and
    // the message parseList returns can be ignored. The callback captures the shared_ptr itself;
    // this makes no ownership cycle, since TableArgs points back to the options with plain
    // pointers only. --spur works the same way.
    a->clutch = app->add_option_function<std::string>(
                       "--clutch", [a, clutch](const std::string& s) { calc::parseList(s, clutch, a->request.clutchBells); },
                       clutchAllowed + ", or both (default all)")
                    ->option_text("LIST")
                    ->transform(listIn(clutch, clutchAllowed));
    a->spur = app->add_option_function<std::string>(
                     "--spur", [a, spur](const std::string& s) { calc::parseList(s, spur, a->request.spurGears); },
                     spurAllowed + " (default all)")
                  ->option_text("LIST")
                  ->transform(listIn(spur, spurAllowed));
    a->gearOption = app->add_option("--gear", a->gear,
                                    "each pair in that gear against the setup's other gear: adds ratio_gap and "
                                    "rpm_after_shift")
                        ->option_text("1st|2nd")
                        ->transform(wordsOf<calc::GearSlot>({{"1st", calc::GearSlot::first}, {"2nd", calc::GearSlot::second}},
                                                        false, "is no gear", "1st or 2nd"));
    a->shiftOption = addShiftRpmOption(*app, a->shiftRpm, "the shift for rpm_after_shift (default the engine speed)")
                         ->needs(a->gearOption);
    // The lambda accepts any text, so a misspelt column passes here and is refused in run.
    a->sortOption = app->add_option("--sort", a->sort,
                                    "order by a column, smallest first; values that are mathematically equal "
                                    "(compared as exact ratios) keep the table's own order, clutch bells then spur "
                                    "gears as listed")
                        ->option_text("COLUMN")
                        ->transform(checked([](std::string&) { return std::string(); }, "a column of the table"));
    app->add_flag("--descending", a->descending, "with --sort: largest first; equal values still in table order")
        ->needs(a->sortOption);
    // The check covers the form only, an equals sign followed by a number of at most kNearDecimals
    // decimals; the column name is left to run. Excluding --sort leaves a single ordering, which
    // the error handler in run counts on.
    a->nearOption =
        app->add_option("--near", a->near,
                        "the rows closest to VALUE first, e.g. --near rear_rollout_mm=40 or --near top_speed_kmh=80; "
                        "rows equally close keep the table's own order")
            ->option_text("COLUMN=VALUE")
            ->transform(checked(
                [](std::string& s) {
                    const std::size_t eq = s.find('=');
                    if (eq == std::string::npos)
                        return rejected(s, "has no '='", "a column of the table, = and a number");
                    std::int64_t ignored = 0;
                    const std::string problem = calc::parseDecimal(s.substr(eq + 1), kNearDecimals, ".", ignored);
                    return problem.empty() ? std::string()
                                           : rejected(s, "has a value that " + problem,
                                                      "a column of the table, = and a number");
                },
                "a column of the table, = and a number"))
            ->excludes(a->sortOption);
    a->limitOption = addRequestOption(*app, calc::kTableLimit, a->limit,
                                      std::string(calc::kTableLimit.label) + ": " + calc::allowedText(calc::kTableLimit),
                                      "N", separator);
    addSetupOptions(*app, a->setup, separator, true);
    addOutputOptions(*app, a->output, true);
    addHelpFlag(*app);
    // The gear columns are found by length: what slotted holds beyond the size of plain is taken
    // as the part --gear adds. With 10 plain and 12 slotted columns the last two would be listed.
    // This holds only while the added columns stand at the end.
    const std::vector<calc::Column> plain = calc::tableColumns(false, calc::SpeedUnit::kmh);
    const std::vector<calc::Column> slotted = calc::tableColumns(true, calc::SpeedUnit::kmh);
    app->footer(commandFooter("Columns: " + columnNames(plain) + "; with --gear also " +
                              columnNames({slotted.begin() + static_cast<std::ptrdiff_t>(plain.size()), slotted.end()}) +
                              "."));
    // The runner shares ownership of the arguments but not of app, which belongs to top and must
    // still exist when the runner is called.
    return [app, a, separator] { return run(*app, *a, separator); };
}

} // namespace tools
