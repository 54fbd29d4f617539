#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calc {

// A value from the input as a message shows it: in double quotes, at most
// maxChars characters followed by "…" when there was more, control
// characters, NUL, invalid UTF-8, backslash and double quote escaped (\x1b,
// \0, \xff, \\, \"), so that a message stays one readable line.
std::string quoted(std::string_view value, std::size_t maxChars = 40);

} // namespace calc
