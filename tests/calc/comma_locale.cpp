#include "comma_locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace testlocale {
namespace {

// Through setlocale rather than newlocale: glibc's newlocale leaks its copy
// of LOCPATH, which the leak checker of sanitizer builds reports.
bool hasCommaDecimalPoint(const char* name)
{
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    bool comma = false;
    if (std::setlocale(LC_NUMERIC, name) != nullptr)
        comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    std::setlocale(LC_NUMERIC, saved.c_str());
    return comma;
}

struct TempDir {
    std::string path;
    ~TempDir()
    {
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
};

std::optional<CommaLocale> find(std::string& why)
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "es_ES.UTF-8"}) {
        if (hasCommaDecimalPoint(name))
            return CommaLocale{name, ""};
    }

    static TempDir dir;
    char pattern[] = "/tmp/veltrane-locale-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        why = "no comma locale installed and no temporary directory for localedef";
        return std::nullopt;
    }
    dir.path = pattern;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + dir.path + "/de_DE.UTF-8' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    setenv("LOCPATH", dir.path.c_str(), 1);
    if (hasCommaDecimalPoint("de_DE.UTF-8"))
        return CommaLocale{"de_DE.UTF-8", dir.path};
    unsetenv("LOCPATH");
    why = "no comma locale installed and localedef could not build de_DE.UTF-8 (status " + std::to_string(status) +
          "; the Debian package 'locales' provides its sources)";
    return std::nullopt;
}

} // namespace

std::optional<CommaLocale> commaLocale(std::string& why)
{
    static std::string reason;
    static const std::optional<CommaLocale> found = find(reason);
    why = reason;
    return found;
}

} // namespace testlocale
