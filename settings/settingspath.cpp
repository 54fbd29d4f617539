#include "settingspath.h"

#include "textfile.h"

#include <filesystem>
#include <system_error>

namespace settings {

std::string settingsPath(std::string_view cwdText)
{
    std::string path(cwdText);
    path += "/dravomet.ini";
    return path;
}

std::string currentSettingsPath()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (!ec)
        return settingsPath(cwd.native());
    // The kernel still names a removed directory, with a mark after it; the
    // message names the place as the user knew it.
    std::error_code unnamed;
    std::string dir = fs::read_symlink("/proc/self/cwd", unnamed).native();
    constexpr std::string_view mark = " (deleted)";
    if (unnamed || dir.empty())
        dir = ".";
    else if (dir.ends_with(mark))
        dir.resize(dir.size() - mark.size());
    throw FileError("Cannot open file \"" + settingsPath(dir) + "\". " + ec.message());
}

}  // namespace settings
