#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "calc/sheet.h"

namespace tools {

// Words joined by blanks into lines of at most `width` columns, each line
// starting with `indent`.
std::string wrapped(const std::vector<std::string_view>& words, std::string_view indent, std::size_t width = 79);

// Lays out every help of the command line from its options: usage, the
// description, each group of options with its text wrapped to fit 80
// columns, the commands, and the footer.
std::shared_ptr<CLI::Formatter> helpFormatter();

// "veltrane-calc garage list": the words that call a command.
std::string commandPath(const CLI::App& command);
// The help of a command, under its full name.
std::string commandHelp(const CLI::App& command);

// The help after the options of the tool itself: the line protocol.
std::string lineProtocolFooter();

// "a, b (note) and c": the columns' names, each followed by its note in
// brackets where `notes` has one, the last joined by `last`.
std::string columnNames(const std::vector<calc::Column>& columns,
                        const std::vector<std::pair<std::string_view, std::string_view>>& notes = {},
                        std::string_view last = ", ");

// The help after a command's options: its columns, then the terms, the
// drive convention, the numbers and the exit status that all commands share.
std::string commandFooter(std::string_view columns);

} // namespace tools
