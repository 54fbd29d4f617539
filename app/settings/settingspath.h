#pragma once

#include <string>
#include <string_view>

namespace settings {

// The settings file's path: the directory text and "/dravomet.ini", joined
// without looking at the text's end, so "/" gives "//dravomet.ini".
std::string settingsPath(std::string_view cwdText);

// settingsPath() of the process's current working directory.
std::string currentSettingsPath();

}  // namespace settings
