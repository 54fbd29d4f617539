#pragma once

#include <string_view>

namespace tools {

// "table", "shift", "wear" or "solve".
bool isWorkbenchCommand(std::string_view word);

// Runs a workbench command; argv[1] is the command. Returns the exit status:
// 0, 1 when output could not be written, 2 for a wrong command line.
int runWorkbench(int argc, char** argv);

} // namespace tools
