#include "comma_locale.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// Every test is a process of its own, so the built locale is kept in the
// build tree and shared: the first process builds it under a lock, the rest
// find it there.
struct Lock {
    int fd = -1;
    explicit Lock(const std::string& path) : fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd >= 0)
            while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~Lock()
    {
        if (fd >= 0)
            close(fd); // releases the lock
    }
};

std::optional<CommaLocale> find(std::string& why)
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "es_ES.UTF-8"}) {
        if (hasCommaDecimalPoint(name))
            return CommaLocale{name, ""};
    }

    namespace fs = std::filesystem;
    const std::string dir = VELTRANE_TEST_LOCALE_DIR;
    std::error_code ec;
    fs::create_directories(fs::path(dir).parent_path(), ec);
    const Lock lock(dir + ".lock");
    int status = 0;
    // Looked for on disk before glibc is asked, which remembers a miss.
    if (!fs::exists(dir + "/de_DE.UTF-8/LC_NUMERIC", ec)) {
        fs::remove_all(dir, ec);
        fs::create_directories(dir, ec);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
        status = std::system(command.c_str());
    }
    setenv("LOCPATH", dir.c_str(), 1);
    if (hasCommaDecimalPoint("de_DE.UTF-8"))
        return CommaLocale{"de_DE.UTF-8", dir};
    unsetenv("LOCPATH");
    why = "no comma locale installed and localedef could not build de_DE.UTF-8 in " + dir + " (status " +
          std::to_string(status) + "; the Debian package 'locales' provides its sources)";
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
