#pragma once

#include <string>
#include <string_view>

namespace settings {

// The settings file's path: the directory text and "/dravomet.ini", joined
// without looking at the text's end, so "/" gives "//dravomet.ini".
std::string settingsPath(std::string_view cwdText);

// settingsPath() of the process's current working directory. Throws FileError
// ("Cannot open file") when that directory has no path, as when it has been
// removed: there is then no file to read or write.
std::string currentSettingsPath();

}  // namespace settings
