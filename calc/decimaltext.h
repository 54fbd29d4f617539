#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace calc {

// A whole number of 10^-decimals units as its decimal, every decimal
// written: "61.9" from 619 with one, "-0.05" from -5 with two, "7" from 7
// with none. The decimal point and the minus sign are the caller's (a
// locale's, any UTF-8); the command line and the files take the defaults.
std::string decimalText(__int128 units, int decimals, std::string_view point = ".", std::string_view minus = "-");

// Tenths (a tyre, a wear, a temperature): "12.3" from 123, "-0.5" from -5.
inline std::string tenthsText(std::int64_t tenths, std::string_view point = ".")
{
    return decimalText(tenths, 1, point);
}

} // namespace calc
