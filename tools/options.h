#pragma once

// What the commands share on the command line: validators built from the
// inputs description, the setup and output options, the help flag, and the
// translation of a parse failure into this tool's own message.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "calc/checks.h"
#include "calc/gearing.h"
#include "calc/inputs.h"
#include "report/commands.h"
#include "report/document.h"
#include "garageaccess.h"
#include "calc/quote.h"
#include "calc/requestoption.h"
#include "setup.h"

namespace tools {

// A wrong command line: one line on standard error, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown as soon as --help is read, so that help wins over anything else on
// the line; names the command whose help is asked for.
struct HelpRequest {
    const CLI::App* app;
};

// The tail of a message about a rejected value, after the option's name:
// ` "9" is out of range; allowed: ...`.
std::string rejected(std::string_view value, std::string_view problem, std::string_view allowed);

// A validator whose check returns the tail of the message for a bad value
// (see rejected) or nothing, and may rewrite the value into the form the
// option's type reads. `allowed` is kept with it for messages that name the
// option alone ("--clutch needs a value").
CLI::Validator checked(std::function<std::string(std::string&)> check, std::string allowed);

// A whole number in a range, on its steps; rewritten without leading zeros
// or sign, so that the conversion reads it as written.
CLI::Validator wholeIn(calc::Range range, std::string allowed);
// A decimal with at most `decimals` digits after a full stop or the locale's
// separator, rewritten as a whole number of 10^-decimals units ("6.1" with
// two decimals -> "610"), which must lie in [minimum, maximum].
CLI::Validator decimalIn(int decimals, std::int64_t minimum, std::int64_t maximum, std::string separator,
                         std::string allowed);
// A list of whole numbers like "16,17,19" or "15-19" in a range.
CLI::Validator listIn(calc::Range range, std::string allowed);
// One drive input's value as an input line takes it, rewritten in stored units.
CLI::Validator inputValue(const calc::InputInfo& info, std::string separator);

// A request's choice as an option "--NAME PLACEHOLDER", read in its
// 10^-decimals units and checked against its range; the help as given.
template <typename T>
CLI::Option* addRequestOption(CLI::App& app, const calc::RequestOption& o, T& value, const std::string& help,
                              const std::string& placeholder, const std::string& separator)
{
    const std::string allowed = calc::allowedText(o);
    return app.add_option("--" + std::string(o.option), value, help)
        ->option_text(placeholder)
        ->transform(o.decimals == 0 ? wholeIn({o.minimum, o.maximum}, allowed)
                                    : decimalIn(o.decimals, o.minimum, o.maximum, separator, allowed));
}

// Words mapped to values: only the words in the table are taken (in any case
// with ignoreCase), each rewritten to its value.
template <typename T>
CLI::Validator wordsOf(const std::vector<std::pair<std::string, T>>& table, bool ignoreCase, std::string problem,
                       std::string allowed)
{
    std::vector<std::string> words;
    for (const auto& [word, value] : table)
        words.push_back(word);
    const auto filter = ignoreCase ? std::function<std::string(std::string)>(CLI::ignore_case)
                                   : std::function<std::string(std::string)>();
    const CLI::Validator member = CLI::IsMember(words, filter);
    const CLI::Validator toValue = CLI::CheckedTransformer(table, filter);
    return checked([=](std::string& s) {
        std::string copy = s;
        try {
            if (member(copy).empty() && toValue(s).empty())
                return std::string();
        } catch (const CLI::ValidationError&) {
        }
        return rejected(copy, problem, allowed);
    }, allowed);
}

// What is wrong with "NAME=VALUE" for --set (the tail of the message, as
// `rejected` gives it), or nothing.
std::string setProblem(const std::string& change, const std::string& separator);

// "frontpulley (front-pulley), innercrossover (inner-crossover), ..." for
// the inputs passing the filter.
std::string inputNames(const std::function<bool(const calc::InputInfo&)>& which = {});

// --preset, --line, --setup (with --revision and --garage), --set, --rpm and
// (for commands whose wanted drive is the setup's) --want.
struct SetupOptions {
    CLI::Option *preset = nullptr, *line = nullptr, *set = nullptr, *rpm = nullptr, *want = nullptr;
    CLI::Option *saved = nullptr, *revision = nullptr;
    int presetIndex = 0;
    std::string lineText;
    std::string savedName;
    int revisionNumber = 0;
    GarageOption garage;
    std::vector<std::string> sets;
    std::int32_t rpmValue = calc::kDefaultEngineRpm;
    std::int32_t wantValue = 0;
};

// Without withGarage, --setup reads the garage the command names itself,
// whose GarageOption the caller puts into options.garage before chosenSetup.
void addSetupOptions(CLI::App& app, SetupOptions& options, const std::string& separator, bool withWant,
                     bool withGarage = true);

// The setup of --preset, --line or --setup with the changes of --set, --rpm and
// --want applied in command-line order, each input once (its last value);
// and its description for titles, with the names the user typed.
struct ChosenSetup {
    Setup setup{};
    std::string described;
    report::SetupSource source; // the options as given, for the JSON request
    std::string engine;         // the engine a saved setup names; empty for none
};
ChosenSetup chosenSetup(const CLI::App& app, const SetupOptions& options, const std::string& separator);

using Format = report::Format;

// --shift-rpm RPM: an engine speed as the setup's enginerpm takes it, after
// the help's first words.
CLI::Option* addShiftRpmOption(CLI::App& app, std::int32_t& value, const std::string& help);

// --format and (where speeds are shown) --mph.
struct OutputOptions {
    Format format = Format::text;
    bool mph = false;
    calc::SpeedUnit unit() const { return mph ? calc::SpeedUnit::mph : calc::SpeedUnit::kmh; }
};
void addOutputOptions(CLI::App& app, OutputOptions& options, bool withMph);

// --help and -h on an app, in that group of its options: throws HelpRequest
// when read.
void addHelpFlag(CLI::App& app, const std::string& group = "Output");

// --svg FILE (or another option's FILE), opened before anything is
// computed; refused when it is the file standard output goes to.
struct ChartFile {
    int fd = -1;
    std::string path;
};
ChartFile openChart(const std::string& path, std::string_view option = "--svg");
// A revision number: 1 or more.
CLI::Validator revisionNumber();
// Writes and closes the chart; on failure says so and returns false.
bool writeChart(ChartFile& file, const std::string& svg);

// This tool's message for a parse failure of `app` (the whole command line):
// the option, the value and what it allows, never the parser's own words.
std::string usageMessage(const CLI::App& app, const CLI::ParseError& error);

// A wrong word left over after parsing, or nothing.
std::string leftOverMessage(const CLI::App& app);

} // namespace tools
