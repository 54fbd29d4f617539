// A throw-away data folder for each test, set as XDG_DATA_HOME, and setups
// to fill it with.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "garage/setup.h"
#include "unprivileged.h"
#include "garage/store.h"

namespace garagetest {

namespace fs = std::filesystem;

class ScratchFolder : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "veltrane-garage-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }

    void TearDown() override
    {
        // Give back whatever a test took away, so that it can be removed.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    fs::path file() const { return garage::Garage::defaultPath(); }
};

// A setup that differs from sample(name, k') in its inputs for k != k'.
inline garage::Setup sample(const std::string& name, int k = 0)
{
    garage::Setup s;
    s.name = name;
    s.car = "Korvell T" + std::to_string(1 + k % 5);
    s.track = k % 2 ? "Hall 4" : "Outdoor ring";
    s.date = "2026-0" + std::to_string(1 + k % 9) + "-1" + std::to_string(k % 10);
    s.surface = k % 2 ? "carpet" : "asphalt";
    s.temperatureTenths = 100 + k % 300;
    s.notes = "run " + std::to_string(k) + "\nsecond line";
    s.inputs = garage::defaultInputs();
    s.inputs[calc::indexOf(calc::Input::frontpulley)] = 5 + k % 76;
    s.inputs[calc::indexOf(calc::Input::reartiresize)] = 300 + k % 551;
    s.inputs[calc::indexOf(calc::Input::enginerpm)] = 10000 + 500 * (k % 101);
    return s;
}

// An engine that differs from sampleEngine(name, k') in its table for k != k'.
inline garage::Engine sampleEngine(const std::string& name, int k = 0)
{
    garage::Engine e;
    e.name = name;
    e.notes = "bench run " + std::to_string(k);
    e.unit = "Nm";
    e.points = {{"10000", "0.12"}, {"20000", "0.2" + std::to_string(k % 10)}, {"31000", "0.25"}, {"38000", "0.21"},
                {"42000", "0.1"}};
    return e;
}

inline bool isRoot()
{
    return unprivileged::isRoot();
}

inline std::string bytes(const fs::path& p)
{
    if (!fs::is_regular_file(p)) // a FIFO would block the reading
        return fs::is_fifo(p) ? "<fifo>" : "<other>";
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The error an action throws; fails the test when it throws none.
inline garage::GarageError errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const garage::GarageError& e) {
        return e;
    }
    ADD_FAILURE() << "no GarageError";
    return garage::GarageError(garage::GarageError::Kind::io, {}, "");
}

inline const uid_t kNobody = unprivileged::nobody().uid;

// Runs `work` in a child process, as "nobody" when asked (this process must
// then be root), and returns what it reports; a failure to become nobody or
// an exception is reported too.
inline std::string inChild(const std::function<std::string()>& work, bool nobody)
{
    return unprivileged::inChild(work, nobody);
}

inline std::string asNobody(const std::function<std::string()>& work)
{
    return inChild(work, true);
}

// What an action on the garage ends with, in one line: "ok" or the error.
inline std::string outcome(const std::function<void()>& action)
{
    try {
        action();
        return "ok";
    } catch (const garage::GarageError& e) {
        return e.what();
    }
}

// Root writes through permission bits: as root, runs the current test again
// in this program as "nobody" and takes its outcome. Skips when nobody may
// not run the program.
inline void runAsNobody()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // A copy of this program nobody can reach, with a temporary folder of
    // nobody's own.
    const unprivileged::ReachableCopy copy("/proc/self/exe");
    ASSERT_EQ(copy.problem(), "");
    const fs::path tmp = copy.program().parent_path() / "tmp";
    fs::create_directory(tmp);
    const unprivileged::User nobody = unprivileged::nobody();
    ASSERT_EQ(::chown(tmp.c_str(), nobody.uid, nobody.gid), 0);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).rfind("TMPDIR=", 0) != 0 &&
            !(!copy.lsanOptions().empty() && std::string_view(*e).rfind("LSAN_OPTIONS=", 0) == 0))
            env.emplace_back(*e);
    env.push_back("TMPDIR=" + tmp.string());
    if (!copy.lsanOptions().empty())
        env.push_back("LSAN_OPTIONS=" + copy.lsanOptions());
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string program = copy.program().string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unprivileged::become(nobody))
            ::execle(program.c_str(), "garage_tests", filter.c_str(), static_cast<char*>(nullptr), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test failed when run as nobody";
}

} // namespace garagetest

#include <sqlite3.h>

namespace garagetest {

// Runs SQL on a file with a connection of its own; the text of the first
// column of the last row, "" when none.
inline std::string sql(const fs::path& file, const std::string& statements)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string last;
    char* message = nullptr;
    const int rc = sqlite3_exec(
        db, statements.c_str(),
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "";
            return 0;
        },
        &last, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << statements;
    sqlite3_free(message);
    sqlite3_close(db);
    return last;
}

// A garage in the first layout, as the first release wrote it: no conditions,
// and the list's columns only the name. Each setup gets two revisions, the
// second with the front pulley one tooth up.
inline void makeLayout1(const fs::path& file, int setups)
{
    fs::create_directories(file.parent_path());
    std::string inputs, inputColumns;
    for (const calc::InputInfo& info : calc::kInputs) {
        inputs += ", " + std::string(info.name) + " INTEGER NOT NULL";
        inputColumns += ", " + std::string(info.name);
    }
    std::string script =
        "PRAGMA application_id = 1447382100; PRAGMA user_version = 1;"
        "CREATE TABLE setups(id INTEGER PRIMARY KEY, latest INTEGER NOT NULL, deleted INTEGER NOT NULL, "
        "name TEXT NOT NULL);"
        "CREATE TABLE revisions(setup_id INTEGER NOT NULL REFERENCES setups(id), number INTEGER NOT NULL, "
        "saved_at TEXT NOT NULL, deleted INTEGER NOT NULL, name TEXT NOT NULL, car TEXT NOT NULL, "
        "track TEXT NOT NULL, date TEXT NOT NULL, notes TEXT NOT NULL" +
        inputs + ", PRIMARY KEY(setup_id, number)) WITHOUT ROWID; BEGIN;";
    for (int k = 0; k < setups; ++k) {
        const garage::Setup s = sample("Old " + std::to_string(k), k);
        script += "INSERT INTO setups VALUES(" + std::to_string(k + 1) + ", 2, 0, '" + s.name + "');";
        for (int rev = 1; rev <= 2; ++rev) {
            std::string values;
            for (std::size_t i = 0; i < s.inputs.size(); ++i)
                values += ", " + std::to_string(s.inputs[i] + (i == 0 && rev == 2 ? 1 : 0));
            script += "INSERT INTO revisions VALUES(" + std::to_string(k + 1) + ", " + std::to_string(rev) +
                      ", '2025-05-0" + std::to_string(rev) + "T10:00:00.000Z', 0, '" + s.name + "', '" + s.car +
                      "', '" + s.track + "', '" + s.date + "', 'old notes'" + values + ");";
        }
    }
    sql(file, script + "COMMIT;");
}

// Turns a garage this library made into what layout 3 wrote: the same
// setups, without engines and without the engine a setup names.
// Turns a garage this library made into what layout 4 wrote: no cars.
inline void downgradeToLayout4(const fs::path& file)
{
    sql(file, "DROP TRIGGER car_revisions_never_changed; DROP TRIGGER car_revisions_never_dropped;"
              "DROP TABLE car_revisions; DROP TABLE cars;"
              "PRAGMA user_version = 4;");
}

inline void downgradeToLayout3(const fs::path& file)
{
    downgradeToLayout4(file);
    sql(file, "DROP TRIGGER revisions_never_changed; DROP TRIGGER revisions_never_dropped;"
              "DROP TABLE engine_revisions; DROP TABLE engines;"
              "ALTER TABLE revisions DROP COLUMN engine;"
              "CREATE TRIGGER revisions_never_changed BEFORE UPDATE ON revisions"
              "    BEGIN SELECT RAISE(ABORT, 'revisions are kept as saved'); END;"
              "CREATE TRIGGER revisions_never_dropped BEFORE DELETE ON revisions"
              "    BEGIN SELECT RAISE(ABORT, 'revisions are kept as saved'); END;"
              "PRAGMA user_version = 3;");
}

// Turns a garage this library made into what layout 2 wrote: the same
// entries without the save numbers.
inline void downgradeToLayout2(const fs::path& file)
{
    downgradeToLayout3(file);
    sql(file, "DROP TRIGGER revisions_never_changed; DROP TRIGGER revisions_never_dropped;"
              "ALTER TABLE revisions DROP COLUMN revision;"
              "CREATE TRIGGER revisions_never_changed BEFORE UPDATE ON revisions"
              "    BEGIN SELECT RAISE(ABORT, 'revisions are kept as saved'); END;"
              "CREATE TRIGGER revisions_never_dropped BEFORE DELETE ON revisions"
              "    BEGIN SELECT RAISE(ABORT, 'revisions are kept as saved'); END;"
              "PRAGMA user_version = 2;");
}

// What a file's schema holds, one line an entry, by kind and name, with its
// SQL's runs of white space as one space.
inline std::vector<std::string> schemaOf(const fs::path& file)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name", -1,
                                 &st, nullptr),
              SQLITE_OK);
    std::vector<std::string> out;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string line;
        for (int i = 0; i < 4; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            std::string value;
            bool space = false;
            for (const char* p = text ? text : ""; *p; ++p) {
                if (*p == ' ' || *p == '\n' || *p == '\t') {
                    space = true;
                    continue;
                }
                if (space && !value.empty())
                    value += ' ';
                space = false;
                value += *p;
            }
            line += (i ? " | " : "") + value;
        }
        out.push_back(line);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// A garage of layout 3 as the release before engines wrote it (its
// veltrane-calc importing setups A, B and C, a second revision of A with
// the front pulley 38, and C deleted).
inline fs::path layout3Fixture()
{
    return fs::path(VELTRANE_GARAGE_FIXTURES) / "layout3.sqlite";
}

// A garage the release before cars wrote: two setups (one with two
// revisions, naming an engine) and the engine.
inline fs::path layout4Fixture()
{
    return fs::path(VELTRANE_GARAGE_FIXTURES) / "layout4.sqlite";
}

// What makeLayout1 wrote for setup k, revision rev, as the current layout reads it.
inline garage::Setup layout1Setup(int k, int rev)
{
    garage::Setup s = sample("Old " + std::to_string(k), k);
    s.surface.clear();
    s.temperatureTenths.reset();
    s.notes = "old notes";
    s.inputs[0] += rev == 2 ? 1 : 0;
    return s;
}

} // namespace garagetest
