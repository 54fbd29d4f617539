#pragma once

// The core as the phone page calls it: one function named by a text, its
// request and its answer JSON objects whose numbers are all texts, so that
// no value passes through JavaScript's floating point. README.md beside
// this file lists the functions.

#include <string>
#include <string_view>

namespace webcore {

// The answer to one request. A request the core refuses answers with an
// "error" member (and what else the function says it keeps); a malformed
// request or an unknown function too. Never throws.
std::string call(std::string_view function, std::string_view request);

// readShare of a file's bytes as they are, which a JavaScript string could
// not carry unchanged where they are not UTF-8.
std::string readShare(std::string_view bytes, std::string_view nameForUnnamed);

} // namespace webcore
