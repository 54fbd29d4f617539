#pragma once

// Unicode simple case folding, as the list filter matches names, cars and
// tracks in any case: "Été" holds "ét", "ΣΟΦΙΑ" holds "σοφ" and "ς" folds
// with "σ". One code point maps to one, so that a folded text keeps its
// length in code points.

#include <string>
#include <string_view>

namespace garage {

// The code point's simple case folding; itself when it has none.
char32_t foldCase(char32_t c) noexcept;

// Every code point of a UTF-8 text folded; bytes that are not UTF-8 are kept
// as they are.
std::string foldCase(std::string_view utf8);

} // namespace garage
