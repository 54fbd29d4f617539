#pragma once

// Lists and decimals as people type them, read exactly: the command line
// and the window read them the same way.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inputs.h"

namespace calc {

// "16,17,19", "15-19" or a mix ("10,12-14"): whole numbers in the range,
// each once, in the order given. Returns what is wrong, or an empty text.
std::string parseList(std::string_view text, const calc::Range& range, std::vector<std::int32_t>& values);

// A decimal number with at most `decimals` digits after a full stop or the
// locale's separator, as a whole number of 10^-decimals units ("2.5" with
// two decimals -> 250). Returns what is wrong, or an empty text.
std::string parseDecimal(std::string_view text, int decimals, std::string_view localeSeparator,
                         std::int64_t& scaled);

} // namespace calc
