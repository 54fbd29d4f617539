/*
 * Builds the settings path from the working folder, looked up anew at each call.
 */
#include "settingspath.h"

#include <filesystem>

namespace settings {

std::string settingsPath(std::string_view cwdText)
{
    std::string path(cwdText);
    path += "/dravomet.ini";
    return path;
}

std::string currentSettingsPath()
{
    return settingsPath(std::filesystem::current_path().native());
}

}  // namespace settings
