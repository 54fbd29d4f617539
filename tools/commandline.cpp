#include "commandline.h"

#include "garage/error.h"
#include "garage/share.h"
#include "garageaccess.h"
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
    for (auto add : {addTableCommand, addShiftCommand, addWearCommand, addSolveCommand, addRunCommand,
                      addGarageCommand, addEngineCommand}) {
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
        printError(message, commandPath(*command));
    }
    return 2;
}

int CommandLine::run(int argc, char** argv)
{
    CLI::App& app = *app_;
    // The command the line is about: the deepest one given.
    const auto given = [&app]() -> CLI::App* {
        CLI::App* at = &app;
        while (!at->get_subcommands().empty())
            at = at->get_subcommands().front();
        return at;
    };
    try {
        app.parse(argc, argv);
    } catch (const HelpRequest& help) {
        standardOutput().write(help.app == &app ? app.help() : commandHelp(*help.app));
        return finishStandardOutput(0);
    } catch (const CLI::ParseError& e) {
        return usageError(given(), usageMessage(app, e));
    }
    const std::string leftOver = leftOverMessage(app);
    if (!leftOver.empty())
        return usageError(given(), leftOver);
    const std::vector<CLI::App*> first = app.get_subcommands();
    try {
        for (const auto& [command, runner] : commands_)
            if (!first.empty() && command == first.front())
                return runner();
        return lines_();
    } catch (const UsageError& e) {
        return usageError(given(), e.what());
    } catch (const report::Refused& e) {
        // A request the checks refuse is a wrong command line.
        return usageError(given(), e.what());
    } catch (const garage::ShareError& e) {
        return usageError(given(), oneLine(e.what()));
    } catch (const garage::GarageError& e) {
        // A missing setup or revision, or a name taken, is the request's
        // fault; a garage that cannot be used is not.
        using K = garage::GarageError::Kind;
        const bool request = e.kind() == K::notFound || e.kind() == K::duplicateName || e.kind() == K::invalid;
        printError(oneLine(e.what()), commandPath(*given()));
        return request ? 2 : 1;
    }
}

} // namespace tools
