/*
 * Runs work in a forked child, as another user if asked, and provides a copy of a program that
 * such a user can reach. inChild() turns what happens in the child into one string: the work's own
 * report, read through a pipe, or a failure put into words. ReachableCopy records a failed step in
 * problem_, so problem() has to be read before program() is used.
 */
#include "unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string_view>

namespace fs = std::filesystem;

namespace unprivileged {

bool isRoot()
{
    return ::geteuid() == 0;
}

const User& nobody()
{
    static const User user = [] {
        if (const passwd* pw = ::getpwnam("nobody"))
            return User{pw->pw_uid, pw->pw_gid};
        return User{65534, 65534};
    }();
    return user;
}

bool become(const User& user) noexcept
{
    // The user goes last because changing groups needs the privilege this step gives up. Setting
    // the real, effective and saved ids together leaves none to return to.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0 &&
           ::setresuid(user.uid, user.uid, user.uid) == 0;
}

std::string inChild(const std::function<std::string()>& work, bool asNobody)
{
    const User user = nobody();
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(60);
        std::string report;
        if (asNobody && !become(user)) {
            report = "cannot become nobody";
        } else {
            try {
                report = work();
            } catch (const std::exception& e) {
                report = std::string("exception: ") + e.what();
            }
        }
        // write() may take only part of the report, so each round steps past what was taken.
        // Ending with _exit() skips the exit handlers and stdio buffers inherited from the parent.
        for (std::string_view rest = report; !rest.empty();) {
            const ssize_t n = ::write(fds[1], rest.data(), rest.size());
            if (n <= 0)
                ::_exit(2);
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    // Reads to the end before waitpid(): a report larger than the pipe holds would block the child
    // while the parent waited for it. The end is seen only because the parent closed its own write
    // end.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The 60-second alarm shows up here, as death by SIGALRM; a failed write, status 2, goes to
    // the next case.
    if (WIFSIGNALED(status))
        return std::string("child killed: ") + ::strsignal(WTERMSIG(status)) + ": " + report;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended abnormally: " + report;
    return report;
}

ReachableCopy::ReachableCopy(const fs::path& program)
{
    std::string pattern = "/tmp/veltrane-unprivileged-XXXXXX";
    // mkdtemp() fills in the X's in place and makes the folder for its owner only, hence the wider
    // permissions set below.
    if (::mkdtemp(pattern.data()) == nullptr) {
        problem_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    folder_ = pattern;
    program_ = folder_ / program.filename();
    std::error_code ec;
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec, ec);
    if (!ec)
        fs::copy_file(program, program_, ec);
    if (!ec)
        fs::permissions(program_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec, ec);
    if (ec) {
        problem_ = "copying " + program.string() + ": " + ec.message();
        return;
    }
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string_view key = "suppressions=";
    if (lsan == nullptr)
        return;
    std::string options = lsan;
    const std::size_t at = options.find(key);
    if (at == std::string::npos)
        return;
    const std::size_t from = at + key.size();
    // For "suppressions=/a/x.supp:verbosity=1", from is 13 and to is 22, so only the path is
    // replaced. Without a colon find() gives npos and the string's end is used.
    const std::size_t to = std::min(options.find(':', from), options.size());
    const fs::path suppressions = folder_ / "lsan.supp";
    fs::copy_file(options.substr(from, to - from), suppressions, ec);
    if (!ec)
        fs::permissions(suppressions, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, ec);
    if (ec) {
        problem_ = "copying the leak suppressions: " + ec.message();
        return;
    }
    lsanOptions_ = options.replace(from, to - from, suppressions.string());
}

ReachableCopy::~ReachableCopy()
{
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!folder_.empty())
        fs::remove_all(folder_, ec);
}

} // namespace unprivileged
