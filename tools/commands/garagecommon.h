#pragma once

// What the commands on the garage (garage, engine) share: their options,
// the cells and texts of their tables, and their JSON.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "calc/sheet.h"
#include "commands.h"
#include "garageaccess.h"
#include "options.h"

namespace tools::garagecli {

using Json = nlohmann::ordered_json;

inline constexpr const char* kGroup = "Garage";

// What every garage command takes.
struct Common {
    GarageOption garage;
    OutputOptions output;
};

CLI::App* addSub(CLI::App& parent, const std::string& name, const std::string& description);
// After a command's own options, so that they come first in its help.
void addCommon(CLI::App& app, Common& c, bool withFormat = true, bool withMph = false);
// A name given on the command line: anything but empty.
CLI::Validator nameOfSetup(const std::string& allowed);

calc::Cell text(std::string_view s);
calc::Cell whole(std::int64_t v);
// Notes keep their line ends and tabs; other control characters are escaped.
std::string notesText(std::string_view notes);
std::string shownPath(const std::filesystem::path& p);
// JSON as the garage commands write it (see garage.cpp).
std::string jsonDump(const Json& j, int indent);
std::string jsonText(const Json& j);
// Writes out and finishes standard output: the exit status.
int finish(const std::string& out);

// The runner of a command of subcommands: the one given runs; none given is a
// usage error naming the allowed ones, in the order they were added.
using Subcommands = std::vector<std::pair<CLI::App*, Runner>>;
Runner dispatch(const CLI::App* app, Subcommands runners);

} // namespace tools::garagecli
