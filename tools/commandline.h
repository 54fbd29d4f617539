#pragma once

// The whole command line of veltrane-calc as one CLI11 app: the line
// protocol and --preset at the top, a subcommand per workbench command.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands/commands.h"

namespace tools {

class CommandLine {
public:
    CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Parses and runs; returns the exit status (2 for a wrong command line).
    int run(int argc, char** argv);

    const CLI::App& app() const { return *app_; }

private:
    int usageError(const CLI::App* command, const std::string& message);

    std::string separator_;
    std::unique_ptr<CLI::App> app_;
    Runner lines_;
    std::vector<std::pair<CLI::App*, Runner>> commands_;
};

} // namespace tools
