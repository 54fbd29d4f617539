#pragma once
// UTF-8 read and written by hand in one place: every library that walks
// text by code points shares these rules.
#include <cstddef>
#include <string>
#include <string_view>

namespace calc::utf8 {

// The length of the well-formed sequence at s[i], its code point in c; 0 for
// a byte that starts none (overlong forms, surrogates, past U+10FFFF, cut
// short), c then left unspecified.
std::size_t decode(std::string_view s, std::size_t i, char32_t& c) noexcept;

// Appends the code point c (at most U+10FFFF, no surrogate).
void append(std::string& out, char32_t c);

// Whether the whole of s is well-formed UTF-8.
bool valid(std::string_view s) noexcept;

} // namespace calc::utf8
