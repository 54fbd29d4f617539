#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc/drive.h"
#include "calc/inputs.h"

namespace tools {

// The fourteen drive inputs in stored units, in input order.
using Setup = calc::StoredInputs;

// Parses the text of one drive input into `value`: whole numbers, tyres in
// millimetres with at most one decimal after a full stop or the locale's
// separator. Returns what is wrong with it ("is out of range", ...), or an
// empty text when it is allowed.
std::string parseValue(const calc::InputInfo& info, std::string_view text, std::string_view localeSeparator,
                       std::int64_t& value);

// "whole numbers of teeth from 5 to 80" and the like; tyres name the
// locale's separator too.
std::string allowedValues(const calc::InputInfo& info, std::string_view localeSeparator = ".");

// What separates the values of a line.
inline constexpr std::string_view kBlanks = " \t\r\n\v\f";

// Parses a line of fourteen values into setup. Returns one message per
// problem ("field 3 (outercrossover) \"x\" is not a whole number; allowed:
// ..."), none when the line is good.
std::vector<std::string> parseFields(std::string_view line, std::string_view localeSeparator, Setup& setup);

// A preset model's twelve values with the given engine speed and wanted drive.
Setup presetSetup(int index, std::int32_t rpm, std::int32_t wanted);

// Sets the locale from the environment and returns its decimal separator.
std::string decimalSeparatorOfLocale();

} // namespace tools
