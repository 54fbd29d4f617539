/*
 * Checks how the settings path is built from a folder name and from the process's working
 * directory. The first test feeds literal folders to settingsPath(); the fixture tests move the
 * whole process with chdir() and compare currentSettingsPath() and the store opened there with the
 * folder's resolved name. The working directory is shared by the process, so the fixture saves it
 * before each test and restores it after.
 */
#include "settings/settingspath.h"

#include "settings/inifile.h"
#include "fsfixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using settings::currentSettingsPath;
using settings::settingsPath;
using fstest::failureOf;

TEST(SettingsPath, AppendsNameWithoutLookingAtTheEnd)
{
    // The separator is added even after one already there: "/tmp/" gives "/tmp//dravomet.ini", and
    // an empty folder gives "/dravomet.ini", at the root.
    const struct {
        const char* dir;
        const char* path;
    } cases[] = {
        {"/home/user/cars", "/home/user/cars/dravomet.ini"},
        {"/", "//dravomet.ini"},
        {"/tmp/", "/tmp//dravomet.ini"},
        {"C:\\Work", "C:\\Work/dravomet.ini"},
        {"C:\\", "C:\\/dravomet.ini"},
        {"/a b/\xe4\xf6", "/a b/\xe4\xf6/dravomet.ini"},
        {"", "/dravomet.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingsPath(c.dir), c.path) << "directory \"" << c.dir << "\"";
}

class WorkingDirectory : public ::testing::Test {
protected:
    void SetUp() override { saved = std::filesystem::current_path(); }
    void TearDown() override { std::filesystem::current_path(saved); }
    std::filesystem::path saved;
};

TEST_F(WorkingDirectory, PathFollowsTheCurrentDirectory)
{
    // A writable array, since mkdtemp() replaces the X's in place.
    char tmpl[] = "/tmp/veltrane-cwd-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    ASSERT_EQ(chdir(tmpl), 0);
    EXPECT_EQ(currentSettingsPath(), std::filesystem::canonical(tmpl).native() + "/dravomet.ini");

    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(currentSettingsPath(), "//dravomet.ini");
    rmdir(tmpl);
}

// A working folder removed under the program has no path: opening says so,
// as for a file that cannot be read, and the store never writes, not even
// where a folder of that name appears again.
TEST_F(WorkingDirectory, RemovedFolderHasNoFileToReadOrWrite)
{
    char tmpl[] = "/tmp/veltrane-cwd-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Resolved while the folder still exists; canonical() throws for a missing path.
    const std::string folder = std::filesystem::canonical(tmpl).native();
    ASSERT_EQ(chdir(tmpl), 0);
    ASSERT_EQ(rmdir(tmpl), 0);

    const std::string expected = "Cannot open file \"" + folder + "/dravomet.ini\". No such file or directory";
    EXPECT_EQ(failureOf([] { currentSettingsPath(); }), expected);
    settings::OpenedStore opened = settings::openInWorkingFolder();
    EXPECT_EQ(opened.failure, expected);
    EXPECT_EQ(opened.store.readInteger("Main", "Model", 0), 0);

    // The new folder shares only the name: the process still stands in the removed one, so a store
    // going by name would leave a file here.
    ASSERT_EQ(mkdir(tmpl, 0755), 0);
    opened.store.writeInteger("Main", "Model", 3);
    bool written = true;
    EXPECT_EQ(failureOf([&] { written = opened.store.updateFile(); }), "no failure");
    EXPECT_FALSE(written);
    EXPECT_TRUE(std::filesystem::is_empty(tmpl));
    rmdir(tmpl);
}

}  // namespace
