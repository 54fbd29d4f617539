/*
 * Declares the options that commands share, checks their values during parsing, and turns what was
 * given into a setup, an open chart file or an error message. The validators refuse a bad value
 * with a message tail that names what is allowed, and several rewrite a good value to the plain
 * integer that CLI11 then stores. chosenSetup runs after parsing and relies on those checks,
 * treating a value that still fails as a programming error. usageMessage joins a validator's tail
 * to the option's name, or finds the broken rule by asking the options themselves. The option
 * pointers kept in SetupOptions link declaration and use.
 */
#include "options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "calc/presets.h"
#include "output.h"
#include "calc/valuelists.h"

namespace tools {

namespace {

// The name that checked() gives its validators, and by which allowedOf() finds their description
// again on an option.
constexpr const char* kAllowedName = "allowed";

// The command the line is about: the deepest subcommand given, else the
// tool itself.
CLI::App& activeApp(CLI::App& app)
{
    CLI::App* at = &app;
    // Called without a filter, get_subcommands() returns just the subcommands that were parsed, so
    // the loop follows the words typed and not the declared tree.
    while (!at->get_subcommands().empty())
        at = at->get_subcommands().front();
    return *at;
}

std::string allowedOf(CLI::Option* option)
{
    // The parser throws for a validator the option does not have.
    try {
        return option->get_validator(kAllowedName)->get_description();
    } catch (const CLI::OptionNotFound&) {
        return {};
    }
}

// The option of `app` whose name the parser's message names (with or
// without its dashes), the longest such name.
CLI::Option* namedIn(CLI::App& app, std::string_view what)
{
    // The parser's messages start with the option's name; the rest may
    // quote its allowed values, which can name other options.
    for (CLI::Option* o : app.get_options()) {
        const std::string name = o->get_name();
        // The character after the name must end it. For a message that starts with "--setup:", the
        // option --set also matches as a prefix, but the next character is 'u', so it is passed
        // over.
        if (what.starts_with(name) && (what.size() == name.size() || what[name.size()] == ':' || what[name.size()] == ' '))
            return o;
    }
    CLI::Option* best = nullptr;
    std::size_t bestSize = 0;
    for (CLI::Option* o : app.get_options()) {
        const std::string name = o->get_name();
        // Second attempt, with the name anywhere in the message and without its dashes. The
        // longest match wins: a text with "setup" also contains "set", and 5 characters beat 3.
        // Without a match the result is null, which callers have to test.
        const std::string bare = name.substr(name.find_first_not_of('-'));
        if (what.find(bare) != std::string_view::npos && bare.size() > bestSize)
            best = o, bestSize = bare.size();
    }
    return best;
}

std::string optionList(CLI::App& app)
{
    std::string list;
    for (const CLI::Option* o : app.get_options())
        list += (list.empty() ? "" : ", ") + o->get_name();
    return list;
}

std::string commandList(const CLI::App& app)
{
    std::string list;
    // The empty filter asks for every declared subcommand, whether parsed or not; the call without
    // arguments would give only the parsed ones.
    for (const CLI::App* sub : app.get_subcommands({}))
        list += (list.empty() ? "" : ", ") + sub->get_name();
    return list;
}

} // namespace

std::string rejected(std::string_view value, std::string_view problem, std::string_view allowed)
{
    // The leading blank matters: usageMessage cuts the ": " after the option's name, and this
    // blank then separates the name from the value.
    return " " + calc::quoted(value) + " " + std::string(problem) + "; allowed: " + std::string(allowed);
}

CLI::Validator checked(std::function<std::string(std::string&)> check, std::string allowed)
{
    // The allowed text becomes the validator's description, so that allowedOf() can still quote it
    // when an option came without a value and the check never ran.
    return CLI::Validator(std::move(check), std::move(allowed), kAllowedName);
}

CLI::Validator wholeIn(calc::Range range, std::string allowed)
{
    return checked(
        [range, allowed](std::string& s) {
            std::int64_t v = 0;
            std::string problem = calc::parseDecimal(s, 0, ".", v);
            // The bounds are tested before the steps, so a value outside them is reported as out
            // of range even if it also misses a step.
            if (problem.empty() && (v < range.minimum || v > range.maximum))
                problem = "is out of range";
            else if (problem.empty() && !range.contains(v))
                problem = "is between two steps";
            if (!problem.empty())
                return rejected(s, problem, allowed);
            // CLI11 converts the string after the transform, so the bound variable gets this plain
            // integer and not the text as typed.
            s = std::to_string(v);
            return std::string();
        },
        allowed);
}

CLI::Validator decimalIn(int decimals, std::int64_t minimum, std::int64_t maximum, std::string separator,
                         std::string allowed)
{
    return checked(
        [=](std::string& s) {
            std::int64_t v = 0;
            std::string problem = calc::parseDecimal(s, decimals, separator, v);
            // The limits are compared with the integer that parseDecimal yields, so the caller
            // must give them in that same scale. The bound variable receives this integer too.
            if (problem.empty() && (v < minimum || v > maximum))
                problem = "is out of range";
            if (!problem.empty())
                return rejected(s, problem, allowed);
            s = std::to_string(v);
            return std::string();
        },
        allowed);
}

CLI::Validator listIn(calc::Range range, std::string allowed)
{
    return checked(
        [range, allowed](std::string& s) {
            // The parsed values are dropped and the string stays as typed: this validator only
            // checks, and whoever uses the option has to parse the list again.
            std::vector<std::int32_t> values;
            const std::string problem = calc::parseList(s, range, values);
            return problem.empty() ? std::string() : rejected(s, problem, allowed);
        },
        allowed);
}

CLI::Validator inputValue(const calc::InputInfo& info, std::string separator)
{
    const std::string allowed = allowedValues(info, separator);
    // The info is captured by reference and must outlive the option; the separator and the allowed
    // text are copies.
    return checked(
        [&info, separator, allowed](std::string& s) {
            std::int64_t v = 0;
            const std::string problem = parseValue(info, s, separator, v);
            if (!problem.empty())
                return rejected(s, problem, allowed);
            s = std::to_string(v);
            return std::string();
        },
        allowed);
}

std::string inputNames(const std::function<bool(const calc::InputInfo&)>& which)
{
    std::string names;
    // An empty `which` takes every input. Entries read "name (alias)", so that help and error
    // messages show both words that can be typed.
    for (const calc::InputInfo& info : calc::kInputs)
        if (!which || which(info))
            names += (names.empty() ? "" : ", ") + std::string(info.name) + " (" + std::string(info.alias) + ")";
    return names;
}

// Returns an empty string for a good NAME=VALUE, else a message tail. The text is never rewritten,
// because chosenSetup splits it again and shows it as typed.
std::string setProblem(const std::string& s, const std::string& separator)
{
    // The first '=' divides the text: in "rpm=20000" it is at 3, which gives the name "rpm" and
    // the value "20000".
    const std::size_t eq = s.find('=');
    if (eq == std::string::npos)
        return " " + calc::quoted(s) + " has no '='; allowed: NAME=VALUE with NAME one of " + inputNames();
    const calc::InputInfo* info = calc::findInput(std::string_view(s).substr(0, eq));
    if (info == nullptr)
        return " " + calc::quoted(s) + ": no drive input " + calc::quoted(s.substr(0, eq)) + "; allowed: " + inputNames();
    const std::string value = s.substr(eq + 1);
    std::int64_t v = 0;
    const std::string problem = parseValue(*info, value, separator, v);
    // The message names the input by its full name even if the alias was typed. rejected() brings
    // the blank that follows the name.
    if (!problem.empty())
        return " " + calc::quoted(s) + ": " + std::string(info->name) + rejected(value, problem, allowedValues(*info, separator));
    return {};
}

namespace {

std::vector<std::pair<std::string, int>> presetWords()
{
    std::vector<std::pair<std::string, int>> words;
    // Two words lead to each preset: its number counted from 1 and its name. The index behind them
    // counts from 0, so "1" stands for index 0.
    for (int i = 0; i < calc::kPresetCount; ++i) {
        words.emplace_back(std::to_string(i + 1), i);
        words.emplace_back(std::string(calc::presetName(i)), i);
    }
    return words;
}

} // namespace

void addSetupOptions(CLI::App& app, SetupOptions& o, const std::string& separator, bool withWant, bool withGarage)
{
    // The "1 to 5" is fixed text and has to agree with kPresetCount, from which presetWords()
    // makes the numbers.
    const std::string presets = "1 to 5 or \"" + std::string(calc::presetName(0)) + "\" to \"" +
                                std::string(calc::presetName(calc::kPresetCount - 1)) + "\"";
    // The order of the declarations matters: excludes() and needs() take pointers to options that
    // must already exist, so --preset comes before --line, then --setup, then --revision.
    o.preset = app.add_option("--preset", o.presetIndex, "a preset model, " + presets)
                   ->option_text("MODEL")
                   ->transform(wordsOf(presetWords(), true, "is no preset model", presets));
    o.line = app.add_option("--line", o.lineText,
                            "the fourteen values of an input line, in the order of veltrane-calc --help")
                 ->option_text("\"VALUES\"")
                 ->transform(checked(
                     [separator](std::string& s) {
                         // The parsed setup is thrown away, as the option stores the text and
                         // chosenSetup parses it again. Only the first problem is reported; its
                         // tail starts with ": ", so the message reads "--line: problem".
                         Setup ignored{};
                         const std::vector<std::string> problems = parseFields(s, separator, ignored);
                         return problems.empty() ? std::string() : ": " + problems.front();
                     },
                     "the fourteen values of an input line, separated by blanks"))
                 ->excludes(o.preset);
    o.saved = app.add_option("--setup", o.savedName, "a setup saved in the garage, by its name (its latest revision)")
                  ->option_text("NAME")
                  ->transform(checked(
                      [](std::string& s) {
                          // Only an empty name is refused here. Whether the garage has such a
                          // setup is found out in chosenSetup, which opens the garage.
                          return s.empty() ? rejected(s, "is empty", "the name of a setup in the garage") : std::string();
                      },
                      "the name of a setup in the garage"))
                  ->excludes(o.preset)
                  ->excludes(o.line);
    o.revision = app.add_option("--revision", o.revisionNumber, "with --setup: that revision of the setup")
                     ->option_text("N")
                     ->transform(revisionNumber())
                     ->needs(o.saved);
    if (withGarage) {
        // This call has to come first, since the next two statements use the option it stores in
        // o.garage. Without a garage option chosenSetup tests that pointer for null.
        addGarageOption(app, o.garage, "Setup");
        o.garage.option->description("with --setup: " + o.garage.option->get_description());
        o.garage.option->needs(o.saved);
    }
    o.set = app.add_option("--set", o.sets,
                           "change one drive input (repeat as needed; the last value of an input counts), with "
                           "the ranges of an input line. NAME is a name or the alias after it: " +
                               inputNames())
                ->option_text("NAME=VALUE")
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                ->transform(checked([separator](std::string& s) { return setProblem(s, separator); },
                                "a drive input's name or alias with a value in its range"));
    const calc::InputInfo& rpm = calc::inputInfo(calc::Input::enginerpm);
    o.rpm = app.add_option("--rpm", o.rpmValue, "engine speed, as --set rpm=RPM: " + allowedValues(rpm))
                ->option_text("RPM")
                ->transform(inputValue(rpm, separator));
    for (CLI::Option* opt : {o.preset, o.line, o.saved, o.revision, o.set, o.rpm})
        opt->group("Setup");
    // Without --want the pointer is not set here, which is why chosenSetup tests it for null
    // before comparing.
    if (withWant) {
        const calc::InputInfo& want = calc::inputInfo(calc::Input::reardrive_button);
        o.want = app.add_option("--want", o.wantValue,
                                "wanted drive, as --set want=PERCENT: " + allowedValues(want) +
                                    ", positive for more rear drive")
                     ->option_text("PERCENT")
                     ->transform(inputValue(want, separator))
                     ->group("Setup");
    }
}

// Starts from one base (preset, line or saved setup) and then applies the single changes on top.
// `app` must be the parsed command to which addSetupOptions added these options. The source
// records what was asked for, the description is the wording for people.
ChosenSetup chosenSetup(const CLI::App& app, const SetupOptions& o, const std::string& separator)
{
    ChosenSetup chosen;
    // Without --preset the first preset is the base. It is not recorded in the source unless it
    // was asked for.
    const int index = o.preset->count() > 0 ? o.presetIndex : 0;
    chosen.setup = presetSetup(index, calc::kDefaultEngineRpm, 0);
    chosen.described = std::string(calc::presetName(index));
    if (o.preset->count() > 0)
        chosen.source.preset = chosen.described;
    if (o.line->count() > 0) {
        chosen.source.line = o.lineText;
        // The validator of --line has already accepted this text with the same separator, so a
        // problem here means that the check was not attached, not that the user erred.
        if (!parseFields(o.lineText, separator, chosen.setup).empty())
            throw std::logic_error("--line was not checked");
        chosen.described = "the given setup";
    }
    if (o.saved->count() > 0) {
        // The options exclude one another, so at most one of the three bases was given. An absent
        // revision is passed on as such and means the latest one.
        const std::optional<int> revision =
            o.revision->count() > 0 ? std::optional<int>(o.revisionNumber) : std::nullopt;
        const auto g = openGarage(o.garage, GarageAccess::read);
        const garage::Revision saved = namedSetup(g.get(), o.garage, o.savedName, revision, "--setup");
        chosen.setup = saved.setup.inputs;
        chosen.engine = saved.setup.engine;
        chosen.source.setup = o.savedName;
        chosen.source.revision = revision;
        if (o.garage.option != nullptr && o.garage.option->count() > 0)
            chosen.source.garage = o.garage.file;
        chosen.described = garage::setupDescription(o.savedName, revision);
    }
    // Each change as typed, in command-line order; a later one of the same
    // input replaces an earlier one.
    struct Change {
        calc::Input input;
        std::string typed;
    };
    // For "--set rpm=20000 --rpm 25000", both in range, the setup ends with 25000 and this list
    // holds only "rpm=25000", while source.set keeps both in order.
    std::vector<Change> changes;
    std::size_t nextSet = 0, nextRpm = 0, nextWant = 0;
    auto apply = [&](const calc::InputInfo& info, const std::string& name, const std::string& value) {
        std::int64_t v = 0;
        if (!parseValue(info, value, separator, v).empty())
            throw std::logic_error(name + " was not checked");
        chosen.setup[calc::indexOf(info.input)] = static_cast<std::int32_t>(v);
        std::erase_if(changes, [&info](const Change& c) { return c.input == info.input; });
        changes.push_back({info.input, name + "=" + value});
        chosen.source.set.push_back(name + "=" + value);
    };
    // parse_order() is walked instead of the options one by one, because only it tells whether
    // --rpm came before or after a --set of the same input. The counters pick the value that
    // belongs to each occurrence.
    for (const CLI::Option* given : app.parse_order()) {
        if (given == o.set) {
            const std::string& s = o.set->results().at(nextSet++);
            const std::size_t eq = s.find('=');
            // findInput's result is used without a null test because setProblem has already
            // refused unknown names and texts without '='.
            apply(*calc::findInput(s.substr(0, eq)), s.substr(0, eq), s.substr(eq + 1));
        } else if (given == o.rpm) {
            apply(calc::inputInfo(calc::Input::enginerpm), "rpm", o.rpm->results().at(nextRpm++));
        } else if (o.want != nullptr && given == o.want) {
            apply(calc::inputInfo(calc::Input::reardrive_button), "want", o.want->results().at(nextWant++));
        }
    }
    for (std::size_t i = 0; i < changes.size(); ++i)
        chosen.described += (i == 0 ? " with " : ", ") + changes[i].typed;
    return chosen;
}

// Borrows the range of the engine speed input but stores into `value`, not into a setup. CLI11
// keeps a reference, so `value` must live until parsing is done.
CLI::Option* addShiftRpmOption(CLI::App& app, std::int32_t& value, const std::string& help)
{
    const calc::InputInfo& rpm = calc::inputInfo(calc::Input::enginerpm);
    const std::string allowed = allowedValues(rpm);
    return app.add_option("--shift-rpm", value, help + ": " + allowed)
        ->option_text("RPM")
        ->transform(wholeIn(rpm.range, allowed));
}

void addOutputOptions(CLI::App& app, OutputOptions& o, bool withMph)
{
    const std::vector<std::pair<std::string, Format>> formats = {
        {"text", Format::text}, {"csv", Format::csv}, {"json", Format::json}};
    app.add_option("--format", o.format,
                   "text (a table for reading, the default), csv (RFC 4180, one header row, every digit) or json "
                   "(the request, setup, units and rows, every digit)")
        ->option_text("FORMAT")
        ->transform(wordsOf(formats, false, "is no format", "text, csv or json"))
        ->group("Output");
    if (withMph)
        app.add_flag("--mph", o.mph,
                     "speeds in miles per hour (km/h / 1.609344): speed columns end in _mph instead of _kmh, "
                     "and --near takes them in mph")
            ->group("Output");
}

void addHelpFlag(CLI::App& app, const std::string& group)
{
    // Called without a name, this removes CLI11's own help flag, whose names would otherwise clash
    // with the one added next.
    app.set_help_flag();
    // The callback runs as soon as the flag is parsed, so help is shown even if the rest of the
    // line breaks a rule between options. The exception carries the command whose help was asked
    // for; `app` is captured by reference and must outlive parsing.
    app.add_flag_callback(
           "-h,--help", [&app] { throw HelpRequest{&app}; }, "show this help")
        ->trigger_on_parse()
        ->group(group);
}

CLI::Validator revisionNumber()
{
    return wholeIn({1, std::numeric_limits<std::int32_t>::max()}, "a revision number, 1 or more");
}

ChartFile openChart(const std::string& path, std::string_view option)
{
    ChartFile chart{-1, path};
    // Non-blocking, so that a FIFO without a reader fails instead of
    // waiting; not truncated before it is known not to be standard output.
    chart.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (chart.fd < 0)
        throw UsageError(std::string(option) + " " + calc::quoted(path) + " cannot be written: " + std::strerror(errno) +
                         "; allowed: a file that can be written");
    // Both start zeroed: if fstat fails on the target, its mode is 0, which is no regular file,
    // and the truncation below is skipped.
    struct stat target{}, out{};
    // Device and inode together identify a file whatever path leads to it, so this also catches a
    // chart path that equals the target of a shell redirection.
    if (::fstat(chart.fd, &target) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && target.st_dev == out.st_dev &&
        target.st_ino == out.st_ino) {
        ::close(chart.fd);
        throw UsageError(std::string(option) + " " + calc::quoted(path) +
                         " is where standard output goes; allowed: a file other than standard output");
    }
    // Only a regular file has old content to cut off; ftruncate would fail on a FIFO or a
    // terminal.
    if (S_ISREG(target.st_mode) && ::ftruncate(chart.fd, 0) != 0) {
        // Saved first, because close() may change errno before the message is built.
        const int error = errno;
        ::close(chart.fd);
        throw UsageError(std::string(option) + " " + calc::quoted(path) + " cannot be written: " + std::strerror(error) +
                         "; allowed: a file that can be written");
    }
    ::fcntl(chart.fd, F_SETFL, ::fcntl(chart.fd, F_GETFL) & ~O_NONBLOCK);
    // Writes block again from here on, so a slow reader of a FIFO makes them wait instead of fail.
    // The caller now holds the open descriptor until writeChart takes it.
    return chart;
}

bool writeChart(ChartFile& chart, const std::string& svg)
{
    Output file(chart.fd);
    // The descriptor now belongs to `file`; -1 keeps it from being used or closed a second time
    // through the chart.
    chart.fd = -1;
    file.write(svg);
    // Success is decided here and not after write(), since buffered data may meet its error only
    // when the file is closed.
    if (file.close())
        return true;
    printError("cannot write chart " + calc::quoted(chart.path) + ": " + std::strerror(file.error()));
    return false;
}

// Looks at the type of the error first and at the state of the options only after that, since a
// validator's tail is more exact than anything worked out later. The const_cast serves to get
// non-const option pointers; nothing is changed through them.
std::string usageMessage(const CLI::App& constApp, const CLI::ParseError& error)
{
    CLI::App& app = activeApp(const_cast<CLI::App&>(constApp));
    const std::string what = error.what();
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // "NAME: TAIL", with the tail from one of the validators above.
        const std::size_t colon = what.find(": ");
        // In "--rpm:  abc is out of range" the colon is at 5. Dropping two characters there leaves
        // "--rpm abc is out of range", with the blank that rejected() put in front.
        if (colon != std::string::npos)
            return what.substr(0, colon) + what.substr(colon + 2);
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        CLI::Option* o = namedIn(app, what);
        // An option that expects no values is a flag, so the mismatch must be a value too many;
        // for other options it is reported as a missing one.
        if (o != nullptr && o->get_expected_max() == 0)
            return o->get_name() + " takes no value; allowed: " + o->get_name() + " alone, without a value";
        if (o != nullptr)
            return o->get_name() + " needs a value (" + o->get_option_text() + "); allowed: " + allowedOf(o);
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        if (CLI::Option* o = namedIn(app, what))
            return o->get_name() + " takes no value; allowed: " + o->get_name() + " alone, without a value";
    }
    // A group of commands (garage) without one of them.
    if (app.get_parent() != nullptr && !app.get_subcommands({}).empty()) {
        const std::vector<std::string> left = app.remaining();
        return (left.empty() ? app.get_name() + " needs a command"
                             : std::string(left.front().starts_with("-") ? "unknown option " : "unknown command ") +
                                   calc::quoted(left.front())) +
               "; allowed: " + commandList(app);
    }
    // The rules between options, from the options themselves.
    for (CLI::Option* o : app.get_options()) {
        // An option that was not given can only break the rule of being required; its excludes and
        // needs count once it is used.
        if (o->count() == 0) {
            if (o->get_required())
                return o->get_name() + " is needed; allowed: " + allowedOf(o);
            continue;
        }
        for (CLI::Option* other : o->get_excludes())
            if (other->count() > 0)
                return o->get_name() + " and " + other->get_name() + " cannot go together; allowed: one of them";
        for (CLI::Option* other : o->get_needs())
            if (other->count() == 0) {
                const std::vector<std::string>& given = o->results();
                // A flag has a result too, although nobody typed a value, so the value is shown
                // only for options with an option text. For --revision 3 without --setup, the
                // message names the 3 and ends in "--revision together with --setup NAME".
                const bool valued = !o->get_option_text().empty() && !given.empty();
                return o->get_name() + (valued ? " " + calc::quoted(given.back()) : std::string()) + " needs " +
                       other->get_name() + "; allowed: " + o->get_name() + " together with " + other->get_name() +
                       (other->get_option_text().empty() ? "" : " " + other->get_option_text());
            }
    }
    return "the command line cannot be read; allowed: the options of veltrane-calc --help";
}

// Returns an empty string if no word is left over; otherwise reports the first one only. What is
// listed as allowed depends on the place: a group lists its commands, the tool itself its options
// and commands, and a single command its options.
std::string leftOverMessage(const CLI::App& constApp)
{
    CLI::App& app = activeApp(const_cast<CLI::App&>(constApp));
    const std::vector<std::string> left = app.remaining();
    if (left.empty())
        return {};
    const std::string& word = left.front();
    const bool top = app.get_parent() == nullptr;
    if (!top && !app.get_subcommands({}).empty())
        return (word.starts_with("-") ? "unknown option " : "unknown command ") + calc::quoted(word) +
               "; allowed: " + commandList(app);
    return (word.starts_with("-") ? "unknown option " : "unexpected argument ") + calc::quoted(word) +
           (top ? "; allowed: the options " + optionList(app) + " or a command: " + commandList(app)
                : "; options of " + app.get_name() + ": " + optionList(app));
}

} // namespace tools
