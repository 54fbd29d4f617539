#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Words joined by blanks into lines of at most `width` columns, each line
// starting with `indent`.
std::string wrapped(const std::vector<std::string_view>& words, std::string_view indent, std::size_t width = 79);

// The help of the line protocol and --preset.
std::string lineHelp();

// The help of a workbench command ("table", "shift", "wear", "solve").
std::string commandHelp(std::string_view command);

} // namespace tools
