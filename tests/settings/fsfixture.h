// Helpers for the settings tests that meet the file system: a scratch
// folder, byte-exact file access, and work done in a child process, as
// "nobody" where the test runs as root.
#pragma once

#include "settings/textfile.h"
#include "unprivileged.h"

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

inline const uid_t nobody = unprivileged::nobody().uid;

inline bool isRoot()
{
    return unprivileged::isRoot();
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
    return !isRoot() || unprivileged::become(unprivileged::nobody());
}

// Runs `work` in a child process and returns the text it reports. Root
// writes through permission bits, so for refusals the child becomes nobody
// first; without root it runs as it is.
inline std::string inChild(Privilege privilege, const std::function<std::string()>& work)
{
    return unprivileged::inChild(work, privilege == Privilege::Dropped && isRoot());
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
