// veltrane-calc engine, run as a user would against throw-away garages: each
// subcommand's main path in every format, the import's refusals with the line
// of the file, revisions, and engines travelling with the setups that name
// them through garage export and import.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "calc_runner.h"
#include "unprivileged.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A torque table of a .21 in N·m, a header row and a point a line.
const std::string kTable = "rpm,torque\n10000,0.12\n20000,0.36\n31000,0.46\n38000,0.40\n42000,0.15\n";

class EngineCli : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "veltrane-engine-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    Outcome run(const std::vector<std::string>& args) const
    {
        return runCalc(args, "", {"LC_ALL=C", "TZ=UTC", "XDG_DATA_HOME=" + (dir / "data").string()});
    }
    std::string write(const std::string& name, const std::string& content) const
    {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    Json json(std::vector<std::string> args) const
    {
        args.insert(args.end(), {"--format", "json"});
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 ? Json::parse(r.out) : Json();
    }
    void importTable(const std::string& name, const std::string& table, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"engine", "import", write("table.csv", table), "--name", name};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST_F(EngineCli, ImportListShowInEveryFormat)
{
    // oz-in by its header, the rpm in the second column, a tab between.
    importTable(".12 bench", "note\trpm\ttorque_ozin\nx\t12000\t20.5\ny\t30000\t35.40\nz\t36000\t28\n",
                {"--rpm-column", "rpm", "--value-column", "torque_ozin", "--unit", "oz-in", "--notes", "bench, warm"});
    importTable(".21 bench", kTable, {"--rev-limit", "40000"});

    const Json list = json({"engine", "list"});
    ASSERT_EQ(list["rows"].size(), 2u) << list.dump();
    const Json& first = list["rows"][0];
    EXPECT_EQ(first["name"], ".12 bench");
    EXPECT_EQ(first["unit"], "oz-in");
    EXPECT_EQ(first["points"], 3);
    EXPECT_EQ(first["highest_rpm"], 36000);
    // 35.40 oz-in is 35.4 × 0.00706155181422604375 N·m.
    EXPECT_NEAR(first["peak_torque_nm"].get<double>(), 35.4 * 0.00706155181422604375, 1e-15);
    EXPECT_EQ(first["peak_torque_rpm"], 30000);
    EXPECT_EQ(list["rows"][1]["highest_rpm"], 40000);

    const Outcome csv = run({"engine", "list", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto csvLines = lines(csv.out);
    ASSERT_EQ(csvLines.size(), 3u) << csv.out;
    EXPECT_EQ(csvLines[0], "name,unit,points,highest_rpm,peak_torque_nm,peak_torque_rpm,peak_power_w,peak_power_rpm,"
                           "revision\r");
    const Outcome text = run({"engine", "list"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("2 engines in the garage"), std::string::npos) << text.out;
    // Rounded once for reading: 35.4 oz-in is 0.24997893... N·m.
    EXPECT_NE(text.out.find("0.2500"), std::string::npos) << text.out;

    // The table as saved, its numbers' texts kept ("35.40"), torque and power beside.
    const Json show = json({"engine", "show", ".12 bench"});
    EXPECT_EQ(show["engine"]["notes"], "bench, warm");
    EXPECT_EQ(show["engine"]["rev_limit"], nullptr);
    ASSERT_EQ(show["rows"].size(), 3u);
    const Outcome raw = run({"engine", "show", ".12 bench", "--format", "json"});
    EXPECT_NE(raw.out.find("[30000, 35.40]"), std::string::npos) << raw.out;
    EXPECT_NE(raw.out.find("\"torque\": 35.40,"), std::string::npos) << raw.out;
    const Outcome shown = run({"engine", "show", ".21 bench"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const char* part : {"Engine \".21 bench\", revision 1 of 1", "Rev limit: 40000 rpm",
                             "Peak torque: 0.4600 N·m at 31000 rpm", "Peak power: 1591.7 W at 38000 rpm",
                             "straight line"})
        EXPECT_NE(shown.out.find(part), std::string::npos) << part << " in:\n" << shown.out;
    // Above the rev limit the point is shown as saved, with its torque and power.
    EXPECT_NE(shown.out.find("42000   0.15  0.1500   659.7"), std::string::npos) << shown.out;
    const Outcome showCsv = run({"engine", "show", ".21 bench", "--format", "csv"});
    EXPECT_EQ(lines(showCsv.out).at(0), "rpm,torque,torque_nm,power_w\r");
    EXPECT_EQ(lines(showCsv.out).at(3), "31000,0.46,0.46,1493.30370800635\r");
}

TEST_F(EngineCli, APreviewKeepsNothing)
{
    const std::string file = write("semi.csv", "Drehzahl;Leistung\n10000;125,5\n20000;700\n25000;800\n");
    const Json p = json({"engine", "import", file, "--name", "P", "--unit", "W", "--preview"});
    EXPECT_EQ(p["delimiter"], "semicolon");
    EXPECT_EQ(p["header"], Json::array({"Drehzahl", "Leistung"}));
    EXPECT_EQ(p["row_count"], 3);
    EXPECT_EQ(p["rows"][0]["line"], 2);
    EXPECT_EQ(p["rows"][0]["fields"], Json::array({"10000", "125,5"}));
    EXPECT_FALSE(fs::exists(dir / "data")) << "a preview made a garage";
    importTable("P", "Drehzahl;Leistung\n10000;125,5\n20000;700\n25000;800\n", {"--unit", "W"});
    const Outcome raw = run({"engine", "show", "P", "--format", "json"});
    EXPECT_NE(raw.out.find("[10000, 125.5]"), std::string::npos) << raw.out;
    EXPECT_NE(raw.out.find("\"unit\": \"W\""), std::string::npos) << raw.out;
}

// Each refusal names the line of the file and why, on one line, status 2,
// and leaves no garage behind.
TEST_F(EngineCli, TheImportsRefusalsNameTheLine)
{
    struct Case {
        const char* what;
        std::string table;
        std::vector<std::string> options;
        const char* says;
    };
    const Case cases[] = {
        {"rpm repeated", "rpm,t\n10000,0.1\n\n10000,0.2\n", {}, "line 4: rpm 10000 repeats the point before it"},
        {"rpm falling", "rpm,t\n10000,0.1\n20000,0.2\n15000,0.3\n", {}, "line 4: rpm 15000 is below the point before it"},
        {"a negative torque", "rpm,t\n10000,0.1\n20000,-0.2\n", {}, "line 3: torque \"-0.2\" is negative"},
        {"not a number", "rpm,t\n10000,0.1\n20000,lots\n", {}, "line 3: torque \"lots\""},
        {"one point", "rpm,t\n10000,0.1\n", {}, "the file has 1 point below its header (line 1)"},
        {"no such column", kTable, {"--value-column", "power"}, "power"},
        {"a rev limit past the table", kTable, {"--rev-limit", "50000"}, "--rev-limit \"50000\": the rev limit 50000 rpm lies above the last point"},
        {"a unit not known", kTable, {"--unit", "lbf-ft"}, "--unit \"lbf-ft\" is no unit; allowed: Nm, Nmm"},
        {"column zero", kTable, {"--rpm-column", "0"}, "--rpm-column \"0\" is no column"},
        {"no name", kTable, {"--name", ""}, "--name \"\" is empty"},
        {"a control character in the name", kTable, {"--name", "a\x01b"}, "holds a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"engine", "import", write("bad.csv", c.table)};
        if (std::find(c.options.begin(), c.options.end(), "--name") == c.options.end())
            args.insert(args.end(), {"--name", "E"});
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("veltrane-calc engine import: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "data")) << "a refused import made a garage";
    }
    // A file over the size the reader takes is refused before it is read.
    const fs::path big = dir / "big.csv";
    { std::ofstream(big) << "rpm,t\n"; }
    fs::resize_file(big, std::uintmax_t{1} << 32);
    const Outcome r = run({"engine", "import", big.string(), "--name", "Big"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("larger than 4 MiB"), std::string::npos) << r.err;
}

// What is no plain table is refused plainly and at once: a folder, a FIFO
// no one writes to (never waited on), a file this user may not read (as
// nobody where the test runs as root, whom permissions do not bind).
TEST_F(EngineCli, AFolderAFifoOrAnUnreadableFileIsRefusedAtOnce)
{
    const bool root = unprivileged::isRoot();
    if (root)
        fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    const std::string locked = write("locked.csv", kTable);
    fs::permissions(locked, fs::perms::none);
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"folder", "is a folder, not a file"},
        {"fifo", "the file holds no header and no points"},
        {"locked.csv", "cannot be read: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        RunOptions o;
        o.env = {"LC_ALL=C", "XDG_DATA_HOME=" + (dir / "data").string()};
        o.asNobody = root;
        const Outcome r = runCalc({"engine", "import", (dir / c.file).string(), "--name", "E"}, o);
        EXPECT_EQ(r.status, 2) << r.err;
        ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "data")) << "a refused import made a garage";
    }
}

TEST_F(EngineCli, RevisionsDeletionAndExport)
{
    importTable(".21 bench", kTable);
    // A name taken: refused unless asked for as its next revision.
    const std::string other = "rpm,torque\n10000,0.15\n30000,0.50\n40000,0.30\n";
    const Outcome taken = run({"engine", "import", write("other.csv", other), "--name", ".21 bench"});
    EXPECT_EQ(taken.status, 2);
    EXPECT_NE(taken.err.find("an engine of that name is in the garage"), std::string::npos) << taken.err;
    importTable(".21 bench", other, {"--as-revision"});
    EXPECT_EQ(json({"engine", "show", ".21 bench"})["revisions"], 2);
    EXPECT_EQ(json({"engine", "show", ".21 bench", "--revision", "1"})["rows"].size(), 5u);
    const Outcome none = run({"engine", "show", ".21 bench", "--revision", "3"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("has revisions 1 to 2"), std::string::npos) << none.err;

    // CSV out reads back in as the same table.
    const Outcome csv = run({"engine", "export", ".21 bench", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, "rpm,torque_Nm\r\n10000,0.15\r\n30000,0.50\r\n40000,0.30\r\n");
    importTable("Copy", csv.out);
    const Json a = json({"engine", "show", ".21 bench"}), b = json({"engine", "show", "Copy"});
    EXPECT_EQ(a["rows"], b["rows"]);
    EXPECT_EQ(run({"engine", "export", "--format", "csv"}).status, 2);

    // The share format, written again as it was read.
    const std::string file = (dir / "engines.json").string();
    ASSERT_EQ(run({"engine", "export", "-o", file}).status, 0);
    const Json doc = Json::parse(readFile(file));
    EXPECT_EQ(doc["version"], 2);
    ASSERT_EQ(doc["engines"].size(), 2u);
    EXPECT_EQ(doc["engines"][1]["name"], "Copy");

    // Deleted: off the list, its history kept; the setups naming it say so.
    ASSERT_EQ(run({"garage", "save", "Hall 4", "--preset", "1", "--engine", ".21 bench"}).status, 0);
    const Outcome deleted = run({"engine", "delete", ".21 bench"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_NE(deleted.out.find("Deleted engine \".21 bench\""), std::string::npos) << deleted.out;
    EXPECT_NE(deleted.out.find("setup \"Hall 4\" names this engine"), std::string::npos) << deleted.out;
    EXPECT_EQ(json({"engine", "list"})["rows"].size(), 1u);
    EXPECT_EQ(run({"engine", "delete", ".21 bench"}).status, 2);
    EXPECT_EQ(json({"garage", "show", "Hall 4"})["setup"]["engine"], ".21 bench");
    // A setup may only name an engine the garage has.
    const Outcome missing = run({"garage", "save", "Other", "--preset", "1", "--engine", ".21 bench"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("the garage has no engine of that name"), std::string::npos) << missing.err;
}

// An engine a setup names goes with it to another garage, and comes in
// only as the same engine or, asked, as a new revision.
TEST_F(EngineCli, EnginesTravelWithTheSetupsThatNameThem)
{
    importTable(".21 bench", kTable);
    importTable("Unused", kTable);
    ASSERT_EQ(run({"garage", "save", "Hall 4", "--preset", "1", "--engine", ".21 bench"}).status, 0);
    ASSERT_EQ(run({"garage", "save", "Spare", "--preset", "2"}).status, 0);
    const Outcome exported = run({"garage", "export"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const Json doc = Json::parse(exported.out);
    ASSERT_EQ(doc["engines"].size(), 1u) << exported.out;
    EXPECT_EQ(doc["engines"][0]["name"], ".21 bench");
    EXPECT_EQ(doc["setups"][0]["engine"], ".21 bench");
    EXPECT_FALSE(doc["setups"][1].contains("engine"));

    const std::string file = write("team.json", exported.out);
    const std::string other = (dir / "other.sqlite").string();
    const auto in = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--garage", other});
        return run(args);
    };
    ASSERT_EQ(in({"garage", "import", file}).status, 0);
    ASSERT_EQ(in({"garage", "export"}).out, exported.out);
    // The same engine again: kept as it is.
    ASSERT_EQ(in({"garage", "import", file, "--as-revisions"}).status, 0);
    const Outcome shown = in({"engine", "show", ".21 bench", "--format", "json"});
    EXPECT_EQ(Json::parse(shown.out)["revisions"], 1) << shown.out;
    // Another table under the name: refused whole, or a new revision.
    std::string changed = exported.out;
    changed.replace(changed.find("[31000, 0.46]"), 13, "[31000, 0.48]");
    const std::string changedFile = write("changed.json", changed);
    const Outcome refused = in({"garage", "import", changedFile});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("engine 1 \".21 bench\", field \"name\": an engine of that name with another table"),
              std::string::npos)
        << refused.err;
    ASSERT_EQ(in({"garage", "import", changedFile, "--as-revisions"}).status, 0);
    EXPECT_EQ(Json::parse(in({"engine", "show", ".21 bench", "--format", "json"}).out)["revisions"], 2);
    // A document of version 1 still imports.
    const std::string v1 = write("v1.json", R"({"format": "veltrane-setups", "version": 1, "setups": [)" +
                                                doc["setups"][1].dump() + "]}");
    EXPECT_EQ(run({"garage", "import", v1, "--garage", (dir / "third.sqlite").string()}).status, 0);
}

// An engine another program changed is named with its field wherever it is
// used (status 1), listed with a note, and can be deleted; the others work.
TEST_F(EngineCli, AnEngineChangedOutsideIsNamedNeverUsed)
{
    importTable(".21 bench", kTable);
    importTable("Good", kTable);
    const std::string file = (dir / "data" / "veltrane" / "garage.sqlite").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TRIGGER engine_revisions_never_changed; UPDATE engine_revisions SET points = "
                           "'20000 0.2' || char(10) || '10000 0.3' WHERE name = '.21 bench'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const Outcome shown = run({"engine", "show", ".21 bench"});
    EXPECT_EQ(shown.status, 1);
    EXPECT_NE(shown.err.find("field \"points\" is refused (point 2: rpm 10000 is below the point before it"),
              std::string::npos)
        << shown.err;
    EXPECT_EQ(run({"engine", "export"}).status, 1);
    EXPECT_EQ(run({"engine", "export", "Good"}).status, 0);
    const Json list = json({"engine", "list"});
    ASSERT_EQ(list["rows"].size(), 2u);
    EXPECT_EQ(list["rows"][0]["peak_torque_nm"], nullptr);
    ASSERT_EQ(list["notes"].size(), 1u);
    EXPECT_NE(list["notes"][0].get<std::string>().find("engine \".21 bench\" cannot be used"), std::string::npos);
    EXPECT_EQ(run({"engine", "delete", ".21 bench"}).status, 0);
    EXPECT_EQ(run({"engine", "export"}).status, 0);
}

} // namespace
