// Helpers for the settings tests that meet the file system: a scratch
// folder, byte-exact file access, and work done in a child process, as
// "nobody" where the test runs as root.
#pragma once

#include "settings/textfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fstest {

using settings::FileError;
namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

inline bool isRoot()
{
    return geteuid() == 0;
}

inline std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in `dir`, sorted and joined by commas.
inline std::string listing(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().native());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : ",") + name;
    return joined;
}

inline std::string failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FileError& e) {
        return e.what();
    }
    return "no failure";
}

enum class Privilege { Dropped, Kept };

// Makes a root process nobody for good; any other stays as it is.
inline bool dropPrivileges()
{
    return !isRoot() || (setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0);
}

// Runs `work` in a child process and returns the text it reports. Root
// writes through permission bits, so for refusals the child becomes nobody
// first; without root it runs as it is.
inline std::string inChild(Privilege privilege, const std::function<std::string()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        close(fds[0]);
        // Whatever blocks for good ends the child, and the test fails.
        alarm(60);
        std::string report;
        if (privilege == Privilege::Dropped && !dropPrivileges()) {
            report = "cannot drop privileges";
        } else {
            try {
                report = work();
            } catch (const std::exception& e) {
                report = std::string("unexpected exception: ") + e.what();
            }
        }
        std::string_view rest = report;
        while (!rest.empty()) {
            const ssize_t n = write(fds[1], rest.data(), rest.size());
            if (n <= 0)
                _exit(2);
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return std::string("child killed: ") + strsignal(WTERMSIG(status)) + ": " + report;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child ended abnormally: " + report;
    return report;
}

class SettingsFileSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/veltrane-fs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = (dir / "dravomet.ini").native();
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
    void TearDown() override
    {
        chmod(dir.c_str(), 0755);
        fs::remove_all(dir);
    }

    // Makes the unprivileged child the owner, so that only the mode refuses.
    void giveToNobody(const fs::path& p)
    {
        if (isRoot()) {
            ASSERT_EQ(lchown(p.c_str(), nobody, nobody), 0);
        }
    }

    fs::path dir;
    std::string path;
    const std::string original = "; kept by hand\r\n[Main]\r\nModel=2\r\n";
};

}  // namespace fstest
