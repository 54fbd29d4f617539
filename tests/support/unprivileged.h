#pragma once

// Being an ordinary user where the tests run as root (as CI does): root
// writes through permission bits, so a read-only file proves nothing to it.
// The one way every suite drops to "nobody". Free of Qt and of any test
// framework.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace unprivileged {

bool isRoot();

struct User {
    uid_t uid;
    gid_t gid;
};

// "nobody" from the password database (65534 where it has none). Look it
// up before forking: the lookup is not async-signal-safe.
const User& nobody();

// Drops the supplementary groups, then the group, then the user, for good.
// Async-signal-safe, for a forked child before exec.
bool become(const User& user) noexcept;

// Runs `work` in a forked child, as nobody when `asNobody` (this process
// must then be root), and returns the text it reports; failing to become
// nobody, an exception and an abnormal end are reported too. Whatever blocks
// for good ends the child after a minute.
std::string inChild(const std::function<std::string()>& work, bool asNobody);

// A copy of a program in a fresh folder of /tmp that every user may enter,
// for running as nobody a program built where nobody cannot reach (a build
// tree under /root). Removed with this object.
class ReachableCopy {
public:
    explicit ReachableCopy(const std::filesystem::path& program);
    ~ReachableCopy();
    ReachableCopy(const ReachableCopy&) = delete;
    ReachableCopy& operator=(const ReachableCopy&) = delete;

    const std::filesystem::path& program() const { return program_; }
    // Empty unless the copy could not be made.
    const std::string& problem() const { return problem_; }
    // The environment's LSAN_OPTIONS naming a copy of its suppressions file
    // beside the program (a sanitizer build names one by a path nobody may
    // not read); empty when there is none to rewrite.
    const std::string& lsanOptions() const { return lsanOptions_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path program_;
    std::string problem_;
    std::string lsanOptions_;
};

} // namespace unprivileged
