// solve: which pulleys give a wanted drive difference.

#include <algorithm>
#include <cctype>
#include <memory>

#include <nlohmann/json.hpp>

#include "calc/numfmt.h"
#include "calc/solve.h"
#include "commands.h"
#include "help.h"
#include "options.h"
#include "output.h"
#include "report/commands.h"
#include "calc/valuelists.h"

namespace tools {

namespace {

// Registers the solve subcommand and runs it: a search for pulley combinations whose drive
// difference comes close to a wanted percentage. The parser stores into one SolveArgs, which the
// returned runner keeps alive. parseVary turns the text of one --vary into pulleys with their
// tooth counts and serves twice, first as the option's check with a list that is thrown away, then
// in run, which gathers the pulleys of all --vary options in a calc::SolveRequest. That request
// goes with the setup to report::solveDocument. run must follow parsing, as it reads the option
// counts.
struct SolveArgs {
    SetupOptions setup;
    OutputOptions output;
    std::vector<std::string> vary;
    // Held as whole hundredths, so a setup's 5 becomes 500 in run. The zeros are not defaults: run
    // reads these two and limit only when their options were given.
    std::int64_t wantHundredths = 0, toleranceHundredths = 0;
    std::size_t limit = 0;
    bool keepGearing = false;
    CLI::Option *wantOption, *toleranceOption, *limitOption;
};

// The word four is plain text, whereas run compares with calc::kMaxVaried, so the two must be
// changed together.
const std::string kVaryAllowed = "up to four pulleys, each alone or with a list, e.g. frontpulley=30-40,pulley_rear";

// Picks the names with calc::isPulley, the same test parseVary applies to what was typed.
std::string pulleyNames()
{
    return inputNames([](const calc::InputInfo& info) { return calc::isPulley(info.input); });
}

// The pulleys of one --vary: items separated by commas, where a pulley's
// name (with "=LIST") starts a new pulley and a number or range continues
// the last one's list. Returns the message tail for a bad one.
std::string parseVary(const std::string& given, std::vector<calc::PulleyChoice>& choices)
{
    std::vector<std::string> texts;
    std::size_t from = 0;
    // The test is <= so that an empty text or a trailing comma still yields a last, empty item
    // instead of being dropped. std::min turns npos into the length; from then becomes length + 1
    // and the loop ends.
    while (from <= given.size()) {
        const std::size_t comma = std::min(given.find(',', from), given.size());
        const std::string item = given.substr(from, comma - from);
        from = comma + 1;
        // The cast is needed because std::isdigit is undefined for a negative char. As an example,
        // frontpulley=30,32,pulley_rear has three items but gives two texts, frontpulley=30,32 and
        // pulley_rear. A number with nothing before it becomes a text of its own and is looked up
        // as a name.
        const bool number = !item.empty() && std::isdigit(static_cast<unsigned char>(item[0])) != 0;
        if (number && !texts.empty())
            texts.back() += "," + item;
        else
            texts.push_back(item);
    }
    for (const std::string& t : texts) {
        const std::size_t eq = t.find('=');
        const std::string name = t.substr(0, eq);
        const calc::InputInfo* info = calc::findInput(name);
        if (info == nullptr || !calc::isPulley(info->input))
            return " " + calc::quoted(given) + ": " + calc::quoted(name) + " is no pulley; allowed: " + pulleyNames();
        // choices also holds what earlier calls added, so in run this finds a pulley repeated
        // across separate --vary options, which the check of a single option can't see.
        for (const calc::PulleyChoice& c : choices)
            if (c.pulley == info->input)
                return " " + calc::quoted(given) + ": " + std::string(info->name) + " is named twice; allowed: each pulley once";
        calc::PulleyChoice choice{info->input, {}};
        // A bare name is given its whole range as text, minimum-maximum, and so takes the same
        // path through parseList as a typed list.
        const std::string list = eq == std::string::npos ? std::to_string(info->range.minimum) + "-" +
                                                               std::to_string(info->range.maximum)
                                                         : t.substr(eq + 1);
        const std::string problem = calc::parseList(list, info->range, choice.values);
        if (!problem.empty())
            return " " + calc::quoted(given) + ": " + std::string(info->name) +
                   rejected(list, problem,
                            "teeth " + std::to_string(info->range.minimum) + " to " +
                                std::to_string(info->range.maximum) + " as a list like 30,32 or a range like 30-40");
        // Pulleys ahead of a bad one stay in choices when a message is returned, so a caller must
        // drop the list on failure: run throws, and the option's check uses a local one.
        choices.push_back(std::move(choice));
    }
    return {};
}

int run(const CLI::App& app, SolveArgs& a, const std::string& separator)
{
    const ChosenSetup chosen = chosenSetup(app, a.setup, separator);
    calc::SolveRequest r;
    for (const std::string& given : a.vary) {
        const std::string problem = parseVary(given, r.vary);
        if (!problem.empty())
            throw UsageError("--vary" + problem);
    }
    // Counted once all --vary options are read, since the limit is on their sum: two options with
    // three pulleys each make six.
    if (r.vary.size() > calc::kMaxVaried)
        throw UsageError("--vary names " + std::to_string(r.vary.size()) + " pulleys; allowed: " + kVaryAllowed);
    // The setup's value is widened to 64 bits before it is multiplied by 100, so the product can't
    // overflow; the request takes it as 32 bits.
    const std::int64_t want = a.wantOption->count() > 0
                                  ? a.wantHundredths
                                  : std::int64_t{chosen.setup[calc::indexOf(calc::Input::reardrive_button)]} * 100;
    r.wantHundredths = static_cast<std::int32_t>(want);
    // When the option is absent the request keeps the tolerance it was constructed with, and
    // likewise the limit below; copying the zeros of SolveArgs would overwrite them.
    if (a.toleranceOption->count() > 0)
        r.toleranceHundredths = static_cast<std::int32_t>(a.toleranceHundredths);
    if (a.limitOption->count() > 0)
        r.limit = a.limit;
    r.keepGearing = a.keepGearing;
    report::Document doc = report::solveDocument(chosen.setup, chosen.described, r, a.output.unit());
    report::setSource(doc, chosen.source);
    return printDocument(doc, a.output.format);
}

} // namespace

Runner addSolveCommand(CLI::App& top, const std::string& separator)
{
    auto a = std::make_shared<SolveArgs>();
    CLI::App* app = top.add_subcommand(
        "solve", "pulleys that give a wanted drive difference\n"
                 "Which pulleys give the wanted drive difference: every combination of the varied pulleys whose "
                 "drive percentage lies within the tolerance of the wanted one, closest first, then fewest pulleys "
                 "changed.");
    // TakeAll lets --vary be repeated and collects the texts. The check keeps only the message,
    // empty for a good value, because a validator can pass on text but no parsed pulleys; run
    // therefore parses again.
    app->add_option("--vary", a->vary,
                    "up to four pulleys, each over its whole range or a list: --vary frontpulley=30-40,pulley_rear; "
                    "the pulleys are " + pulleyNames())
        ->option_text("PULLEYS")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->transform(checked(
            [](std::string& s) {
                std::vector<calc::PulleyChoice> ignored;
                return parseVary(s, ignored);
            },
            kVaryAllowed))
        ->required();
    // Labels, limits and standard values in the help are read from the same calc::RequestOption
    // objects that addRequestOption receives, so the wording follows a change to them.
    const auto allowed = [](const calc::RequestOption& o) { return calc::allowedText(o); };
    const auto standard = [](const calc::RequestOption& o) { return calc::optionValueText(o, o.standard); };
    a->wantOption = addRequestOption(*app, calc::kSolveWant, a->wantHundredths,
                                     std::string(calc::kSolveWant.label) + " (default the setup's reardrive_button): " +
                                         allowed(calc::kSolveWant),
                                     "PERCENT", separator);
    a->toleranceOption = addRequestOption(*app, calc::kSolveTolerance, a->toleranceHundredths,
                                          std::string(calc::kSolveTolerance.label) + " (default " +
                                              standard(calc::kSolveTolerance) + "): " + allowed(calc::kSolveTolerance),
                                          "POINTS", separator);
    a->limitOption = addRequestOption(*app, calc::kSolveLimit, a->limit,
                                      std::string(calc::kSolveLimit.label) + ": " + allowed(calc::kSolveLimit) +
                                          " (default " + standard(calc::kSolveLimit) + ")",
                                      "N", separator);
    app->add_flag("--keep-gearing", a->keepGearing,
                  "keep the overall gearing: of the rows within the tolerance, those with the least change of the "
                  "rear final ratio (pulley_rear over mid_pulley_rear, the same factor in both gears) come first");
    addSetupOptions(*app, a->setup, separator, false);
    addOutputOptions(*app, a->output, true);
    addHelpFlag(*app);
    // Without varied pulleys the sheet holds the columns that follow them: the
    // window's two, then the gearing's.
    const std::vector<calc::Column> columns = calc::solveSheet({}, {}).columns;
    // Relies on the window's columns being the first two of the sheet; a column put ahead of them
    // would shift the split and describe the wrong ones.
    const auto window = columns.begin() + 2;
    app->footer(commandFooter("Columns: the varied pulleys, then " + columnNames({columns.begin(), window}, {}, " and ") +
                              " as the window shows them, then " + columnNames({window, columns.end()}, {}, " and ") +
                              " (_mph with --mph): the gearing with those pulleys."));
    // Holding a by value keeps the SolveArgs that the options were bound to alive until the
    // command runs.
    return [app, a, separator] { return run(*app, *a, separator); };
}

} // namespace tools
