#pragma once

// A request's choices described once, for the command line's options and
// the windows' boxes alike.

#include <cstdint>
#include <string>
#include <string_view>

namespace calc {

// One choice: the option's name, what it is, its unit, the decimals it is
// typed with, its range, default and the window's step in 10^-decimals
// units, and the words its allowed values are said with.
struct RequestOption {
    std::string_view option; // "tolerance", typed as --tolerance
    std::string_view label;  // "percentage points either side, inclusive"
    std::string_view unit;   // "mm", "mm/min", "min", "percentage points", or empty
    int decimals;            // 0 to 9
    std::int32_t minimum, maximum, standard;
    std::int32_t step = 1;
    std::string_view note{}; // after the range: ", positive for more rear drive"
};

// The most rows a request may ask for: a table's or a solver's limit.
inline constexpr std::int32_t kMostRows = 100000;

// "-25", "0.25", "6.1": a value in 10^-decimals units with the digits it needs.
std::string optionValueText(const RequestOption& o, std::int32_t value);

// "-25 to 25 with at most two decimals, positive for more rear drive",
// "0 to 25 percentage points with at most two decimals", "1 to 100000".
std::string allowedText(const RequestOption& o);

} // namespace calc
