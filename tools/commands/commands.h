#pragma once

// The commands of veltrane-calc, one file each: each adds its subcommand
// and options to the command line and returns what runs it once the line
// has been parsed. A runner throws UsageError for a wrong command line and
// returns the exit status otherwise.

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

namespace tools {

using Runner = std::function<int()>;

// The tool itself: the line protocol, --header and --preset.
Runner addLineOptions(CLI::App& top, const std::string& separator);

Runner addTableCommand(CLI::App& top, const std::string& separator);
Runner addShiftCommand(CLI::App& top, const std::string& separator);
Runner addWearCommand(CLI::App& top, const std::string& separator);
Runner addSolveCommand(CLI::App& top, const std::string& separator);
// garage list|show|compare|export|import|delete; its runner runs the one given.
Runner addGarageCommand(CLI::App& top, const std::string& separator);
// engine list|show|import|export|delete, on the garage's engines.
Runner addEngineCommand(CLI::App& top, const std::string& separator);
// run: the car down a straight, the best shift, two setups, the pairs ranked.
Runner addRunCommand(CLI::App& top, const std::string& separator);

} // namespace tools
