#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ext.h"

namespace calc {

// General number text: up to 15 significant digits, taken from the value
// rounded first to 18 digits (ties to even) and then cut to 15 (a 16th digit
// of 5 or more rounds up); trailing zeros removed. Plain notation for a
// rounded magnitude in [0.0001, 1e15), else scientific ("8.61672794117647E-5").
// Zero, of either sign, is "0". The separator is the caller's (any UTF-8).
std::string generalText(ext v, std::string_view decimalSeparator);

// Fixed two-decimal text: the exact value rounded to the nearest hundredth,
// an exact half away from zero, always with a full stop, no separators.
std::string fixedTwoText(ext v);

// The same with 0 to kMaxFixedDecimals decimals (clamped): the exact value
// rounded once, an exact half away from zero; "-" only when the rounded
// value is not zero. For people reading tables.
inline constexpr int kMaxFixedDecimals = 18;
std::string fixedText(ext v, int decimals);

// Allocation-free forms for hot paths. They return the length written.
// generalText needs kGeneralTextMax + decimalSeparator.size() bytes;
// fixedTwoText needs kFixedTwoTextMax bytes (enough for the largest extended).
inline constexpr std::size_t kGeneralTextMax = 32;
inline constexpr std::size_t kFixedTwoTextMax = 4944;
std::size_t writeGeneralText(char* out, ext v, std::string_view decimalSeparator);
std::size_t writeFixedTwoText(char* out, ext v);
// Needs kFixedTwoTextMax + kMaxFixedDecimals bytes.
std::size_t writeFixedText(char* out, ext v, int decimals);

} // namespace calc
