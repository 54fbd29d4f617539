/*
 * Builds the help texts. CLI11 calls the HelpFormatter, which puts together usage, description,
 * arguments, option groups, commands and footer; words and wrapped break running text to 79
 * columns, and paragraphs decides line by line what to break and what to keep. lineProtocolFooter
 * and commandFooter make footers as plain text laid out for that rule, by which a line starting
 * with a blank is kept. Field, result and column names come from the calc tables, so the help
 * follows the data.
 */
#include "help.h"

#include <stdexcept>

#include <algorithm>

#include "calc/drive.h"
#include "calc/inputs.h"
#include "setup.h"

namespace tools {

namespace {

constexpr std::size_t kWidth = 79;
constexpr std::size_t kOptionColumn = 22;

// The pieces are views into text, which must outlive them. A run of blanks counts as one gap, so
// two blanks between a and bc still give a and bc. The last word may have no blank after it, and
// min turns that npos into the end of text.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', i);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(text.find(' ', start), text.size());
        out.push_back(text.substr(start, end - start));
        i = end;
    }
    return out;
}

// Each line of text wrapped on its own; lines that start with a blank are
// laid out by hand and kept.
std::string paragraphs(std::string_view text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.empty() || line.front() == ' ')
            out.append(line) += '\n';
        else
            out += wrapped(words(line), "", kWidth);
        // Steps over the newline; a text gives the same output with or without one at its end.
        at = end + 1;
    }
    return out;
}

class HelpFormatter final : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override
    {
        std::string out = make_usage(app, name);
        // A command's first line is its summary in the list of commands.
        const std::string full = app->get_description(); // a copy, not a reference
        std::string_view description = full;
        // Without a newline npos + 1 wraps to 0 and nothing is cut, so a one-line description is
        // shown whole. The top command's description is not cut at all.
        if (app->get_parent() != nullptr)
            description.remove_prefix(std::min(description.size(), description.find('\n') + 1));
        if (!description.empty())
            out += "\n" + paragraphs(description);
        std::vector<const CLI::Option*> arguments;
        // The inherited make_groups lists the options with dashes, so the positional arguments are
        // gathered here for a group of their own.
        for (const CLI::Option* o : app->get_options())
            if (!o->nonpositional())
                arguments.push_back(o);
        if (!arguments.empty())
            out += "\n" + make_group("Arguments", true, arguments);
        out += "\n" + make_groups(app, mode);
        out += make_subcommands(app, mode);
        if (!app->get_footer().empty())
            out += "\n" + paragraphs(app->get_footer());
        return out;
    }

    std::string make_usage(const CLI::App* app, std::string name) const override
    {
        if (app->get_parent() == nullptr) {
            std::string commands;
            // The empty filter asks for all subcommands; CLI11's call without an argument would
            // give those found on the parsed line.
            for (const CLI::App* sub : app->get_subcommands({}))
                commands += (commands.empty() ? "" : "|") + sub->get_name();
            return "Usage: " + name + " [--header]\n"
                   "       " + name + " --preset MODEL [--rpm RPM] [--want PERCENT]\n"
                   "       " + name + " " + commands + " [OPTIONS]\n"
                   "       " + name + " --help | --version\n";
        }
        // Each part is one unbreakable word for wrapped, so a required option and its value stay
        // on one line.
        std::vector<std::string> parts{"Usage:", name};
        const std::vector<const CLI::App*> subs = app->get_subcommands({});
        if (!subs.empty()) {
            std::string commands;
            for (const CLI::App* sub : subs)
                commands += (commands.empty() ? "" : "|") + sub->get_name();
            parts.push_back(commands);
        }
        const std::vector<const CLI::Option*> all = app->get_options();
        // One word stands for the Setup options, however many there are; a required one is still
        // named below.
        if (std::any_of(all.begin(), all.end(), [](const CLI::Option* o) { return o->get_group() == "Setup"; }))
            parts.emplace_back("[SETUP]");
        for (const CLI::Option* o : all)
            if (!o->nonpositional()) {
                const std::string word = o->get_name() + (o->get_expected_max() > 1 ? "..." : "");
                parts.push_back(o->get_required() ? word : "[" + word + "]");
            }
        for (const CLI::Option* o : all)
            if (o->nonpositional() && o->get_required())
                parts.push_back(o->get_name() + " " + o->get_option_text());
        parts.emplace_back("[OPTIONS]");
        std::vector<std::string_view> views(parts.begin(), parts.end());
        // All lines are indented by nine blanks and the first loses them again, so the first line
        // has 70 columns and the later ones fill up to 79. The views point into parts, which must
        // not change from here on.
        const std::string lines = wrapped(views, "         ", kWidth);
        return lines.substr(9);
    }

    std::string make_group(std::string group, bool, std::vector<const CLI::Option*> opts) const override
    {
        std::string out = group + ":\n";
        for (const CLI::Option* o : opts)
            out += make_option(o, false);
        return out;
    }

    std::string make_option(const CLI::Option* opt, bool) const override
    {
        std::string left = "  " + opt->get_name();
        if (!opt->get_option_text().empty())
            left += " " + opt->get_option_text();
        const std::string indent(kOptionColumn, ' ');
        // The description comes back with 22 blanks before each line, and left takes the place of
        // as many of the first ones as it is long: 12 characters leave 10 blanks. From 22
        // characters on no blank would remain, so left gets a line of its own, as the 23 of
        // --delimiter DELIMITER with its indent do.
        std::string text = wrapped(words(opt->get_description()), indent, kWidth);
        if (left.size() + 1 > kOptionColumn)
            return left + "\n" + text;
        return left + text.substr(left.size());
    }

    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode) const override
    {
        const std::vector<const CLI::App*> subs = app->get_subcommands({});
        if (subs.empty())
            return {};
        std::string out = "\nCommands (" + commandPath(*app) + " COMMAND --help tells more):\n";
        for (const CLI::App* sub : subs)
            out += make_subcommand(sub);
        return out;
    }

    std::string make_subcommand(const CLI::App* sub) const override
    {
        const std::string& d = sub->get_description();
        std::string left = "  " + sub->get_name();
        // Pads or cuts to 11 characters, two of them the indent: a name of up to eight letters
        // stays whole with a blank before its summary.
        left.resize(11, ' ');
        return left + d.substr(0, d.find('\n')) + "\n";
    }
};

} // namespace

// Fills each line as far as it goes. With width 10, an indent of 2 and abc on the line, defg still
// fits (2 + 3 + 1 + 4 = 10) and defgh starts a new line. A word longer than the width stays whole
// on its own line. Even an empty list gives the indent and a newline, which make_option counts on
// when it cuts the start.
std::string wrapped(const std::vector<std::string_view>& list, std::string_view indent, std::size_t width)
{
    std::string out, line;
    for (const std::string_view w : list) {
        if (!line.empty() && indent.size() + line.size() + 1 + w.size() > width) {
            out.append(indent).append(line) += '\n';
            line.clear();
        }
        if (!line.empty())
            line += ' ';
        line += w;
    }
    return out.append(indent).append(line) += '\n';
}

// Climbs to the top command, whose name is fixed here whatever the program file is called; the
// wear command gives veltrane-calc wear.
std::string commandPath(const CLI::App& command)
{
    return command.get_parent() == nullptr ? "veltrane-calc" : commandPath(*command.get_parent()) + " " + command.get_name();
}

std::string commandHelp(const CLI::App& command)
{
    // CLI11 adds the command's own name to the prefix, so the parent's path is passed; the full
    // path would repeat the name.
    return command.get_parent() == nullptr ? command.help() : command.help(commandPath(*command.get_parent()));
}

std::shared_ptr<CLI::Formatter> helpFormatter()
{
    return std::make_shared<HelpFormatter>();
}

std::string lineProtocolFooter()
{
    std::vector<std::string_view> fields, results;
    std::string ranges;
    for (const calc::InputInfo& info : calc::kInputs) {
        fields.push_back(info.name);
        const std::string allowed = allowedValues(info);
        // Pads the name to 18 characters after two blanks, so that the allowed values start in one
        // column. A name must not be longer than 18, or the unsigned difference wraps. The name
        // then replaces the 20 blanks of the block's first line.
        const std::string first = "  " + std::string(info.name) + std::string(18 - info.name.size(), ' ');
        const std::string block = wrapped(words(allowed), std::string(first.size(), ' '));
        ranges += first + block.substr(first.size());
    }
    // Relies on the Result values running from 0 to kResultCount - 1 without gaps.
    for (int r = 0; r < calc::kResultCount; ++r)
        results.push_back(calc::resultName(static_cast<calc::Result>(r)));
    return "Reads lines from standard input, each holding fourteen values separated by white space, in this "
           "order:\n" +
           wrapped(fields, "  ") + "\n" + ranges +
           "\n"
           "For each line it writes one line: the seventeen result texts, separated by TAB, in this order:\n" +
           wrapped(results, "  ") +
           "\n"
           "Numbers in the result texts use the decimal separator of the locale (LC_ALL, LC_NUMERIC, LANG); the "
           "drive percentage and the required front tyre always use a full stop. Tyres are read with a full stop "
           "or the locale's separator. Lines end with LF, CR or CRLF; empty lines are skipped. A bad line is "
           "reported on standard error with its line number, the field and the allowed values, and gives no "
           "output line; the other lines are still computed.\n"
           "\n"
           "Example:\n"
           "  echo '35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000 5' | veltrane-calc\n"
           "\n"
           "Exit status: 0 when every line was good, 1 when a line was bad or the output could not be written "
           "(a pipe whose reader has gone ends the tool quietly, by SIGPIPE), 2 for a wrong command line.\n";
}

std::string columnNames(const std::vector<calc::Column>& columns,
                        const std::vector<std::pair<std::string_view, std::string_view>>& notes, std::string_view last)
{
    // A note whose column has been renamed or removed throws here instead of silently dropping out
    // of the help.
    for (const auto& [name, note] : notes)
        if (std::none_of(columns.begin(), columns.end(), [&](const calc::Column& c) { return c.name == name; }))
            throw std::logic_error("a note for no column " + std::string(name));
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The test for the first comes before the test for the last, so a single column gets no
        // joint; with " and " as last, three columns read a, b and c.
        text += i == 0 ? "" : i + 1 == columns.size() ? std::string(last) : ", ";
        text += columns[i].name;
        for (const auto& [name, note] : notes)
            if (name == columns[i].name)
                text += " (" + std::string(note) + ")";
    }
    return text;
}

std::string commandFooter(std::string_view columns)
{
    // The caller's text comes first and an empty line parts it from the terms, so it may end in
    // hand-laid lines, as the wear command's does. The term lines start with blanks to keep their
    // columns; the other paragraphs are left for the formatter to wrap.
    return std::string(columns) +
           "\n"
           "\n"
           "Terms: 1st gear is clutch bell klokgear2 with spur gear bakgear2, 2nd gear klokgear1 with bakgear1 "
           "(the window's speed rows). For a clutch bell c and a spur gear s:\n"
           "  gearbox ratio      s / c (engine turns per middle-shaft turn)\n"
           "  rear final ratio   (s x pulley_rear) / (c x mid_pulley_rear)\n"
           "  front final ratio  (s x frontpulley x outercrossover)\n"
           "                     / (c x innercrossover x side_pulley_rear)\n"
           "  rollout            pi x tyre / final ratio (mm rolled per engine turn)\n"
           "  top speed          the window's top speed for that gear\n"
           "  ratio gap          1st gear's rear final ratio / 2nd gear's\n"
           "  rpm after shift    shift rpm / ratio gap\n"
           "  rpm drop           (1 - 1 / ratio gap) x 100 percent\n"
           "\n"
           "Drive difference as the window gives it: drive ratio = front travel / rear travel, and the percentage "
           "is taken against the rear travel; here it counts positive for more rear drive. Other tools use other "
           "conventions.\n"
           "\n"
           "Numbers are exact to 15 digits, computed in 80-bit extended precision, and always written with a full "
           "stop; the window's texts are its own, digit for digit.\n"
           "\n"
           "Exit status: 0 on success, 1 when the output or a chart could not be written (a pipe whose reader has "
           "gone ends the tool quietly, by SIGPIPE), 2 for a wrong command line (one line on standard error).\n";
}

} // namespace tools
