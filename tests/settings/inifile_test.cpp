// The store on real files: read, changed and written back.

#include "settings/inifile.h"

#include "cases.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

namespace {

using settings::IniFile;
using settings::parseInteger;
using namespace std::string_literals;
using namespace std::string_view_literals;

namespace fs = std::filesystem;

using settings_cases::FileCase;
using settings_cases::fileCases;

// Runs the store against a real file in a scratch folder made anew for each test and removed after
// it. The parameterised test writes a case's bytes, changes one value, saves and compares the file
// byte for byte; the plain tests cover a missing file and a file changed behind an open store.
// Writes stay in memory until updateFile, so the file's content is compared only after that call.
class SettingsFile : public ::testing::TestWithParam<FileCase> {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/veltrane-ini-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = (dir / "dravomet.ini").native();
    }
    void TearDown() override { fs::remove_all(dir); }

    void writeBytes(const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so a store opened next sees
        // all the bytes.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string readBytes()
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir;
    std::string path;
};

TEST_P(SettingsFile, ReadWriteCycle)
{
    const FileCase& c = GetParam();
    writeBytes(c.before);

    IniFile store(path);
    EXPECT_EQ(store.readInteger("Main", "Model", 77), c.read);
    store.writeInteger("Main", "Model", 4);
    EXPECT_EQ(store.readInteger("MAIN", "model", 77), 4);
    store.updateFile();
    EXPECT_EQ(readBytes(), c.after);

    // What was written reads back to the same store.
    EXPECT_EQ(IniFile(path).text(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFile, ::testing::ValuesIn(fileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// TEST_F runs this once, outside the case table, so GetParam must not be called here.
TEST_F(SettingsFile, NoFileGivesEmptyStoreAndCreatesNothingUntilWritten)
{
    IniFile store(path);
    EXPECT_EQ(store.readInteger("Main", "Model", 0), 0);
    // A second fallback shows that the caller's default comes back, not a fixed zero.
    EXPECT_EQ(store.readInteger("Main", "Model", -5), -5);
    EXPECT_FALSE(fs::exists(path));

    store.writeInteger("Main", "Model", 0);
    EXPECT_FALSE(fs::exists(path));
    store.updateFile();
    EXPECT_EQ(readBytes(), "[Main]\r\nModel=0\r\n\r\n");
}

TEST_F(SettingsFile, LaterWritesReplaceTheWholeFile)
{
    writeBytes("[Main]\nModel=1\n");
    IniFile store(path);
    store.writeInteger("Main", "Model", 2);
    store.updateFile();
    // Changes by others meanwhile are overwritten.
    writeBytes("[Main]\nModel=1\n[Someone]\nelse=1\n");
    // The store saves from memory without taking in [Someone], so that section is gone from the
    // expected bytes.
    store.writeInteger("Main", "Model", 3);
    store.updateFile();
    EXPECT_EQ(readBytes(), "[Main]\r\nModel=3\r\n\r\n");
}

}  // namespace
