#include "app/settings/settingspath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using settings::currentSettingsPath;
using settings::settingsPath;

TEST(SettingsPath, AppendsNameWithoutLookingAtTheEnd)
{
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
    char tmpl[] = "/tmp/veltrane-cwd-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    ASSERT_EQ(chdir(tmpl), 0);
    EXPECT_EQ(currentSettingsPath(), std::filesystem::canonical(tmpl).native() + "/dravomet.ini");

    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(currentSettingsPath(), "//dravomet.ini");
    rmdir(tmpl);
}

}  // namespace
