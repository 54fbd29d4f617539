#include "commandline.h"

#include "help.h"
#include "options.h"
#include "output.h"
#include "report/commands.h"
#include "setup.h"

namespace tools {

CommandLine::CommandLine() : separator_(decimalSeparatorOfLocale()), app_(std::make_unique<CLI::App>("", "veltrane-calc"))
{
    CLI::App& app = *app_;
    app.formatter(helpFormatter());
    // An option given twice counts once, with its last value; subcommands
    // take these defaults when they are added.
    // A flag takes no value ("--mph=yes" is wrong).
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();
    // Wrong words are reported in this tool's words after the parse.
    app.allow_extras();
    lines_ = addLineOptions(app, separator_);
    for (auto add : {addTableCommand, addShiftCommand, addWearCommand, addSolveCommand}) {
        Runner runner = add(app, separator_);
        CLI::App* command = app.get_subcommands({}).back();
        command->allow_extras();
        commands_.emplace_back(command, std::move(runner));
    }
    addHelpFlag(app, "Options");
    app.require_subcommand(0, 1);
}

int CommandLine::usageError(const CLI::App* command, const std::string& message)
{
    if (command == nullptr || command == app_.get()) {
        printError(message + "\nTry 'veltrane-calc --help'.");
    } else {
        printError(message, "veltrane-calc " + command->get_name());
    }
    return 2;
}

int CommandLine::run(int argc, char** argv)
{
    CLI::App& app = *app_;
    const auto given = [&app]() -> CLI::App* {
        const std::vector<CLI::App*> subs = app.get_subcommands();
        return subs.empty() ? &app : subs.front();
    };
    try {
        app.parse(argc, argv);
    } catch (const HelpRequest& help) {
        standardOutput().write(help.app == &app ? app.help() : help.app->help("veltrane-calc"));
        return finishStandardOutput(0);
    } catch (const CLI::ParseError& e) {
        return usageError(given(), usageMessage(app, e));
    }
    const std::string leftOver = leftOverMessage(app);
    if (!leftOver.empty())
        return usageError(given(), leftOver);
    try {
        for (const auto& [command, runner] : commands_)
            if (command == given())
                return runner();
        return lines_();
    } catch (const UsageError& e) {
        return usageError(given(), e.what());
    } catch (const report::Refused& e) {
        // A request the checks refuse is a wrong command line.
        return usageError(given(), e.what());
    }
}

} // namespace tools
