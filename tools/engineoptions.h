#pragma once

// How veltrane-calc reads an engine's table from a CSV or TSV file: the
// columns, the unit and the delimiter, declared once for every command that
// reads one (engine import; a command taking --engine-file adds the same).

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/csvimport.h"

namespace tools {

struct EngineFileOptions {
    std::string rpmColumn = "1", valueColumn = "2";
    engine::Unit unit = engine::Unit::Nm;
    std::string delimiter; // "comma", "semicolon", "tab"; empty: the first of them the header holds
};

// --rpm-column, --value-column, --unit and --delimiter, in that group.
void addEngineFileOptions(CLI::App& app, EngineFileOptions& o, const std::string& group);

// What the CSV reader takes for them: a column by its 1-based number when
// it is digits alone, else by its header's name.
engine::CsvOptions csvOptions(const EngineFileOptions& o);

// The bytes of an engine file, refused (UsageError naming `what` and the
// file) when it cannot be read or is larger than engine::kMostCsvBytes,
// before it is read past that size.
std::string readEngineFile(const std::string& path, const std::string& what);

} // namespace tools
