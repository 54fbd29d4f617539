#pragma once

// The garage as veltrane-calc reaches it: the file chosen with --garage or
// the user's own, opened for reading or writing, and setups by name.
// Wrong names and revisions are wrong command lines (UsageError); a garage
// that cannot be used throws garage::GarageError, which the command line
// reports with status 1.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "garage/store.h"

namespace tools {

// --garage FILE on a command.
struct GarageOption {
    CLI::Option* option = nullptr;
    std::string file;
};
void addGarageOption(CLI::App& app, GarageOption& o, const std::string& group);

enum class GarageAccess {
    read,   // opened only to read: nothing made, changed or left beside it
    change, // written, but a missing garage is as for reading
    write,  // made by the first write when missing
};

// The garage of --garage, or the user's; nullptr for a missing garage read
// from its default place. A missing --garage FILE is a UsageError when read.
std::unique_ptr<garage::Garage> openGarage(const GarageOption& o, GarageAccess access);

// How long a change waits for another program writing the same garage, for
// help texts: "5 seconds (VELTRANE_GARAGE_BUSY_TIMEOUT sets another wait, in
// milliseconds)".
std::string busyWaitText();

// The file --garage names, or the default; for messages.
std::filesystem::path garagePath(const GarageOption& o);

// The setup of that name (not deleted): its id and the number of the save
// its latest entry holds, whatever the file holds in it; UsageError naming
// the setup when there is none.
struct FoundSetup {
    std::int64_t setupId;
    int number;
};
FoundSetup findSetup(garage::Garage* g, const GarageOption& o, const std::string& name, const std::string& what);

// The setup of that name (not deleted), at its latest revision or the one
// asked for; UsageError naming the setup or the revision when there is none,
// garage::GarageError (unsoundSetup) when it fails the checks of an import.
// `what` says where the name came from in messages ("--setup", "NAME").
garage::Revision namedSetup(garage::Garage* g, const GarageOption& o, const std::string& name,
                            std::optional<int> revision, const std::string& what,
                            const std::string& revisionOption = "--revision");

// The engine of that name (not deleted), as namedSetup gives a setup.
garage::EngineRevision namedEngine(garage::Garage* g, const GarageOption& o, const std::string& name,
                                   std::optional<int> revision, const std::string& what);

// A text from the garage or its messages as one line: control characters
// (C0, DEL and C1) and bytes that are not UTF-8 escaped as \xHH.
std::string oneLine(std::string_view message);

} // namespace tools
