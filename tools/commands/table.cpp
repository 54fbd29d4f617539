// table: one row per clutch bell and spur gear pair of the setup.

#include <memory>

#include <nlohmann/json.hpp>

#include "calc/gearing.h"
#include "commands.h"
#include "help.h"
#include "options.h"
#include "output.h"
#include "calc/valuelists.h"

namespace tools {

namespace {

struct TableArgs {
    SetupOptions setup;
    OutputOptions output;
    calc::TableRequest request;
    calc::GearSlot gear = calc::GearSlot::first;
    std::int32_t shiftRpm = 0;
    std::string sort, near;
    bool descending = false;
    std::size_t limit = 0;
    std::int64_t nearMillionths = 0;
    CLI::Option *clutch, *spur, *gearOption, *shiftOption, *sortOption, *nearOption, *limitOption;
};

constexpr int kNearDecimals = 6;

std::string columnList(const calc::Sheet& sheet)
{
    std::string columns;
    for (const auto& n : sheet.columns)
        columns += (columns.empty() ? "" : ", ") + n.name;
    return columns;
}

void checkColumn(std::string_view option, std::string_view value, const calc::Sheet& sheet, std::string_view name)
{
    if (sheet.column(name) < 0)
        throw UsageError(std::string(option) + " " + calc::quoted(value) + ": no column " + calc::quoted(name) +
                         " in table; allowed: " + columnList(sheet));
}

std::string gearName(calc::GearSlot slot)
{
    return slot == calc::GearSlot::first ? "1st" : "2nd";
}

int run(const CLI::App& app, TableArgs& a, const std::string& separator)
{
    const ChosenSetup chosen = chosenSetup(app, a.setup, separator);
    const calc::DriveInputs in = calc::driveInputs(chosen.setup);
    calc::TableRequest& r = a.request;
    for (auto [option, input, target] : {std::tuple{a.clutch, calc::Input::klokgear1, &r.clutchBells},
                                         std::tuple{a.spur, calc::Input::bakgear1, &r.spurGears}}) {
        if (option->count() > 0)
            continue;
        const calc::Range& range = calc::inputInfo(input).range;
        for (std::int32_t v = range.minimum; v <= range.maximum; v += range.step)
            target->push_back(v);
    }
    r.rpm = chosen.setup[calc::indexOf(calc::Input::enginerpm)];
    if (a.gearOption->count() > 0) {
        r.slot = a.gear;
        r.shiftRpm = a.shiftOption->count() > 0 ? a.shiftRpm : r.rpm;
    }
    r.unit = a.output.unit();

    Document doc;
    doc.notes = notesOf(calc::checkTable(in, r));
    doc.sheet = calc::gearTable(in, r);
    if (a.sortOption->count() > 0) {
        checkColumn("--sort", a.sort, doc.sheet, a.sort);
        calc::sortTable(doc.sheet, in, r, a.sort, a.descending);
    }
    if (a.nearOption->count() > 0) {
        const std::size_t eq = a.near.find('=');
        const std::string column = a.near.substr(0, eq);
        checkColumn("--near", a.near, doc.sheet, column);
        if (!calc::parseDecimal(a.near.substr(eq + 1), kNearDecimals, ".", a.nearMillionths).empty())
            throw std::logic_error("--near was not checked");
        calc::sortTableNear(doc.sheet, in, r, column, a.nearMillionths, kNearDecimals);
    }
    if (a.limitOption->count() > 0 && doc.sheet.rows.size() > a.limit)
        doc.sheet.rows.resize(a.limit);

    doc.command = "table";
    doc.setup = chosen.setup;
    doc.title = "Gear table of " + chosen.described + ": " +
                std::to_string(r.clutchBells.size() * r.spurGears.size()) +
                " clutch bell and spur gear pairs at " + std::to_string(r.rpm) + " rpm";
    if (r.slot)
        doc.title += ", each as " + gearName(*r.slot) + " gear, shift at " + std::to_string(r.shiftRpm) + " rpm";

    nlohmann::ordered_json request;
    request["clutch"] = r.clutchBells;
    request["spur"] = r.spurGears;
    request["rpm"] = r.rpm;
    request["gear"] = r.slot ? nlohmann::ordered_json(gearName(*r.slot)) : nlohmann::ordered_json();
    request["shift_rpm"] = r.slot ? nlohmann::ordered_json(r.shiftRpm) : nlohmann::ordered_json();
    request["sort"] = a.sortOption->count() > 0 ? nlohmann::ordered_json(a.sort) : nlohmann::ordered_json();
    request["descending"] = a.descending;
    if (a.nearOption->count() > 0)
        request["near"] = {{"column", a.near.substr(0, a.near.find('='))},
                           {"value", decimalJson(a.nearMillionths, kNearDecimals)}};
    else
        request["near"] = nullptr;
    request["limit"] = a.limitOption->count() > 0 ? nlohmann::ordered_json(a.limit) : nlohmann::ordered_json();
    request["speed_unit"] = std::string(calc::unitSuffix(r.unit));
    doc.request = request.dump();

    writeDocument(standardOutput(), doc, a.output.format);
    return finishStandardOutput(0);
}

} // namespace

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
    const std::string rpmAllowed = allowedValues(calc::inputInfo(calc::Input::enginerpm));
    a->gearOption = app->add_option("--gear", a->gear,
                                    "each pair in that gear against the setup's other gear: adds ratio_gap and "
                                    "rpm_after_shift")
                        ->option_text("1st|2nd")
                        ->transform(wordsOf<calc::GearSlot>({{"1st", calc::GearSlot::first}, {"2nd", calc::GearSlot::second}},
                                                        false, "is no gear", "1st or 2nd"));
    a->shiftOption = app->add_option("--shift-rpm", a->shiftRpm,
                                     "the shift for rpm_after_shift (default the engine speed): " + rpmAllowed)
                         ->option_text("RPM")
                         ->transform(wholeIn(calc::kEngineRpmRange, rpmAllowed))
                         ->needs(a->gearOption);
    a->sortOption = app->add_option("--sort", a->sort,
                                    "order by a column, smallest first; values that are mathematically equal "
                                    "(compared as exact ratios) keep the table's own order, clutch bells then spur "
                                    "gears as listed")
                        ->option_text("COLUMN")
                        ->transform(checked([](std::string&) { return std::string(); }, "a column of the table"));
    app->add_flag("--descending", a->descending, "with --sort: largest first; equal values still in table order")
        ->needs(a->sortOption);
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
    a->limitOption = app->add_option("--limit", a->limit, "only the first N rows: 1 to 100000")
                         ->option_text("N")
                         ->transform(wholeIn({1, 100000}, "1 to 100000"));
    addSetupOptions(*app, a->setup, separator, true);
    addOutputOptions(*app, a->output, true);
    addHelpFlag(*app);
    app->footer(commandFooter("Columns: clutch_bell, spur_gear, gearbox_ratio, rear_final_ratio, front_final_ratio, "
                              "rear_rollout_mm, front_rollout_mm, engine_rpm, top_speed_kmh; with --gear also "
                              "ratio_gap, rpm_after_shift."));
    return [app, a, separator] { return run(*app, *a, separator); };
}

} // namespace tools
