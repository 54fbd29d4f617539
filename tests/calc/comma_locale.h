#pragma once

#include <optional>
#include <string>

namespace testlocale {

struct CommaLocale {
    std::string name;    // for setlocale() or LC_ALL
    std::string locpath; // LOCPATH needed to find it; empty for an installed one
};

// A locale whose decimal point is a comma: an installed one if there is
// one, else one built with localedef into the build tree (once, shared by
// every test process) with LOCPATH set for this process and its children. On failure
// returns nullopt and says why.
std::optional<CommaLocale> commaLocale(std::string& why);

} // namespace testlocale
