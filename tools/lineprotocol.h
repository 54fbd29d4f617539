#pragma once

#include <cstddef>
#include <cstdint>

namespace tools {

// The longest line taken: far more than fourteen values with generous
// blanks need, small enough to keep memory constant.
inline constexpr std::size_t kMaxLineBytes = 1024;

// Reads lines of fourteen values from standard input and writes the
// seventeen result texts of each; returns the exit status (0, or 1 when a
// line was bad or could not be read).
int runLines(bool header);

// Prints one preset model's setup and results in the window's words.
int runPreset(int index, std::int32_t rpm, std::int32_t wanted);

} // namespace tools
