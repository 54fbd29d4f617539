// Engines in the garage: kept with revisions as setups are, named by
// setups, checked on every read, and the garage of the release before them
// brought up to date.
#include "scratch.h"

namespace garagetest {
namespace {

using garage::Garage;
using garage::GarageError;
using Kind = garage::GarageError::Kind;

using GarageEngines = ScratchFolder;

// Follows one engine through saving, deleting and restoring. The steps build on each other: the
// revision numbers expected further down depend on the saves before them.
TEST_F(GarageEngines, SavedAgainTakeARevisionDeletedCanBeBroughtBack)
{
    Garage g(file());
    const garage::Engine first = sampleEngine(".21 bench", 1);
    garage::Engine second = sampleEngine(".21 bench", 2);
    second.revLimit = "40000";
    const std::int64_t id = g.createEngine(first);
    EXPECT_EQ(g.saveEngine(id, second), 2);
    // Saving by name finds the existing engine and adds revision 3 under the same id. Revision 3
    // holds the same content as revision 1, so going back to an earlier state still takes a new
    // number.
    EXPECT_EQ(g.saveEngineByName(first), id);
    EXPECT_EQ(g.lastEngineRevision(id), 3);
    EXPECT_EQ(g.loadEngine(id, 2).engine, second);
    EXPECT_EQ(g.loadEngine(id).engine, first);
    const std::int64_t other = g.createEngine(sampleEngine(".12 bench", 3));
    ASSERT_EQ(g.engines().size(), 2u);
    // The list is ordered by name, not by creation: ".12 bench" was created last and comes first.
    EXPECT_EQ(g.engines()[0].name, ".12 bench");
    EXPECT_EQ(g.engines()[1].revision, 3);
    // Unlike saveEngineByName, createEngine refuses a name in use instead of adding a revision to
    // its owner.
    EXPECT_EQ(errorOf([&] { g.createEngine(sampleEngine(".21 bench")); }).kind(), Kind::duplicateName);
    EXPECT_EQ(errorOf([&] { g.loadEngine(id, 4); }).kind(), Kind::notFound);

    // Deleted: off the list, the name free, the history kept.
    EXPECT_EQ(g.removeEngine(id), 3);
    // Deleting twice does no harm: the second call returns the same last revision, and the history
    // below holds a single deleted entry.
    EXPECT_EQ(g.removeEngine(id), 3);
    EXPECT_EQ(g.engines().size(), 1u);
    ASSERT_EQ(g.deletedEngines().size(), 1u);
    EXPECT_EQ(g.deletedEngines()[0].name, ".21 bench");
    EXPECT_EQ(g.findEngine(".21 bench"), std::nullopt);
    EXPECT_EQ(g.engineNamed(".21 bench"), std::nullopt);
    // Brought back as its second save, which takes no new number.
    EXPECT_EQ(g.restoreEngine(id, 2), 2);
    EXPECT_EQ(g.engineNamed(".21 bench")->engine, second);
    using C = garage::Change;
    // The history lists events, not distinct revisions, in the order they happened. A deletion
    // carries the number of the revision current at the time, 3, and a restore the number brought
    // back, 2, so numbers repeat and can fall.
    const std::vector<std::pair<int, C>> expected = {{1, C::saved}, {2, C::saved}, {3, C::saved}, {3, C::deleted},
                                                     {2, C::restored}};
    const auto history = g.engineHistory(id);
    ASSERT_EQ(history.size(), expected.size());
    for (std::size_t i = 0; i < history.size(); ++i) {
        EXPECT_EQ(history[i].number, expected[i].first) << "entry " << i + 1;
        EXPECT_EQ(history[i].change, expected[i].second) << "entry " << i + 1;
        EXPECT_EQ(history[i].engineId, id);
    }
    // A new save counts on from the highest number ever given, not from the restored one: after 1,
    // 2, 3 and a restore of 2 comes 4, so no revision is overwritten.
    EXPECT_EQ(g.saveEngine(id, first), 4);
    // Engines and setups keep their names apart.
    garage::Setup s = sample(".21 bench");
    s.engine = ".21 bench";
    g.create(s);
    EXPECT_EQ(g.engineNamed(g.load(*g.find(".21 bench")).setup.engine)->engineId, id);
    EXPECT_EQ(g.setupsNamingEngine(".21 bench"), std::vector<std::string>{".21 bench"});
    EXPECT_TRUE(g.setupsNamingEngine(".12 bench").empty());
    EXPECT_EQ(g.loadEngine(other).number, 1);
    // The file keeps engine revisions from change as it keeps setups'.
    EXPECT_NE(sql(file(), "SELECT count(*) FROM sqlite_schema WHERE name = 'engine_revisions_never_changed'"), "0");
}

TEST_F(GarageEngines, WhatTheGarageRefusesToKeep)
{
    // Each case spoils one thing in an otherwise valid sample and names the field that the refusal
    // must point to.
    struct Case {
        const char* what;
        std::function<void(garage::Engine&)> change;
        const char* field;
    };
    // The point table needs at least two points, strictly rising rpm and torque above zero, and
    // the rev limit may not lie beyond its last rpm. The value 1e4 would equal 10000, so that case
    // is about the notation, not the size of the number.
    const Case cases[] = {
        {"no name", [](garage::Engine& e) { e.name.clear(); }, "name"},
        {"one point", [](garage::Engine& e) { e.points.resize(1); }, "points"},
        {"rpm repeated", [](garage::Engine& e) { e.points[1].rpm = "10000"; }, "points"},
        {"rpm falling", [](garage::Engine& e) { e.points[1].rpm = "9000"; }, "points"},
        {"torque zero", [](garage::Engine& e) { e.points[2].value = "0.000"; }, "points"},
        {"torque negative", [](garage::Engine& e) { e.points[2].value = "-0.1"; }, "points"},
        {"a unit not known", [](garage::Engine& e) { e.unit = "lbf-ft"; }, "unit"},
        {"a rev limit that is no number", [](garage::Engine& e) { e.revLimit = "fast"; }, "rev_limit"},
        {"a rev limit past the table", [](garage::Engine& e) { e.revLimit = "50000"; }, "rev_limit"},
        {"an exponent", [](garage::Engine& e) { e.points[0].rpm = "1e4"; }, "points"},
    };
    Garage g(file());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        garage::Engine e = sampleEngine("E");
        c.change(e);
        const GarageError error = errorOf([&] { g.createEngine(e); });
        EXPECT_EQ(error.kind(), Kind::invalid) << error.what();
        // Asserted first because the next line dereferences the result, which is empty for an
        // engine without a problem.
        ASSERT_TRUE(garage::checkEngine(e));
        EXPECT_EQ(garage::checkEngine(e)->field, c.field);
    }
    EXPECT_TRUE(g.engines().empty());
    // Kept as the engine library writes its texts: the unit by its key.
    garage::Engine symbol = sampleEngine("Symbol");
    // Accepted on the way in and tidied: the symbol becomes the key Nm and the leading blank goes,
    // so the engine read back equals the plain sample. The same symbol found in the file itself is
    // refused, as the next test shows.
    symbol.unit = "N·m";
    symbol.points[0].value = " 0.12";
    const garage::Engine kept = g.loadEngine(g.createEngine(symbol)).engine;
    EXPECT_EQ(kept.unit, "Nm");
    EXPECT_EQ(kept, sampleEngine("Symbol"));
    garage::Setup s = sample("Named");
    s.engine = std::string("bad\x01name");
    EXPECT_EQ(errorOf([&] { g.create(s); }).kind(), Kind::invalid);
}

// The file trusted for nothing: an engine another program changed is named
// with its field, never used, and the other engines are not affected.
TEST_F(GarageEngines, AnEngineChangedOutsideIsReportedNeverUsed)
{
    // The member set is a piece of SQL placed after SET in the UPDATE below.
    struct Case {
        const char* what;
        std::string set;
        const char* field;
    };
    // Stored points are lines of rpm and torque with one blank between them, where char(10) ends a
    // line and char(9) is a tab. The blob case holds a valid table, so it is the storage type that
    // is refused there. char(155) is a control character above the ASCII range.
    const Case cases[] = {
        {"rpm not ascending", "points = '20000 0.2' || char(10) || '10000 0.3'", "points"},
        {"a table that is no table", "points = 'lots of torque'", "points"},
        {"one point", "points = '20000 0.2'", "points"},
        {"a negative torque", "points = '10000 0.2' || char(10) || '20000 -0.3'", "points"},
        {"a unit not known", "unit = 'lbf-ft'", "unit"},
        {"a unit by its symbol", "unit = 'N·m'", "unit"},
        {"a number with a blank", "points = '10000 0.2' || char(10) || '20000 ' || char(9) || '0.3'", "points"},
        {"the table as a blob", "points = CAST('10000 0.2' || char(10) || '20000 0.3' AS BLOB)", "points"},
        {"a control character in the name", "name = 'E' || char(155)", "name"},
        {"a rev limit as a blob", "rev_limit = X'3339303030'", "rev_limit"},
        {"a rev limit below zero", "rev_limit = '-39000'", "rev_limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder and a garage of its own, so damage from one cannot show up in
        // another.
        const fs::path f = dir / c.what / "garage.sqlite";
        std::int64_t bad, good;
        {
            // The inner block closes this connection before the file is changed from outside.
            // Engine E gets two revisions so that a sound one remains once the second is spoiled,
            // and F stands for the engines that must stay unaffected.
            Garage g(f);
            bad = g.createEngine(sampleEngine("E", 1));
            g.saveEngine(bad, sampleEngine("E", 2));
            good = g.createEngine(sampleEngine("F", 3));
        }
        // The trigger guards revisions against change, so it has to go first or the UPDATE would
        // fail. The condition on the number leaves revision 1 intact.
        sql(f, "DROP TRIGGER engine_revisions_never_changed; UPDATE engine_revisions SET " + c.set +
                   " WHERE engine_id = " + std::to_string(bad) + " AND number = 2;");
        // Opening the garage succeeds despite the bad row; the problem is reported when the engine
        // is read.
        Garage g(f);
        const GarageError e = errorOf([&] { g.loadEngine(bad); });
        EXPECT_EQ(e.kind(), Kind::unsoundEngine) << e.what();
        const std::string what = e.what();
        for (const std::string& part : {std::string("The engine "), std::string("revision 2"),
                                        "field \"" + std::string(c.field) + "\"", std::string("delete it")})
            EXPECT_NE(what.find(part), std::string::npos) << "no " << part << " in: " << what;
        EXPECT_TRUE(garage::isUtf8(what)) << what;
        // The way to look at a damaged engine: it returns the revision with the problem attached,
        // where loadEngine throws.
        const garage::EngineRevision stored = g.loadEngineAsStored(bad);
        ASSERT_TRUE(stored.problem);
        EXPECT_EQ(stored.problem->field, c.field);
        // In the case that changes the name, the stored name is no longer plain E, so a lookup by
        // that name is not expected to report the damage.
        if (c.field != std::string("name"))
            EXPECT_EQ(errorOf([&] { g.engineNamed("E"); }).kind(), Kind::unsoundEngine);
        // Asking for the latest engines fails as a whole if one of them is unsound, while loading
        // F or the first revision of E by id still works.
        EXPECT_EQ(errorOf([&] { g.latestEngines(); }).kind(), Kind::unsoundEngine);
        EXPECT_EQ(g.loadEngine(good).engine, sampleEngine("F", 3));
        EXPECT_EQ(g.loadEngine(bad, 1).engine, sampleEngine("E", 1));
        // Deleted, it cannot come back as it is; its first save can.
        EXPECT_EQ(g.removeEngine(bad), 2);
        EXPECT_EQ(g.latestEngines().size(), 1u);
        // Without a number the last revision is meant, here the damaged 2. The refused restore
        // leaves the engine deleted and still able to come back as revision 1.
        EXPECT_EQ(errorOf([&] { g.restoreEngine(bad); }).kind(), Kind::unsoundEngine);
        EXPECT_EQ(g.restoreEngine(bad, 1), 1);
        EXPECT_EQ(g.engineNamed("E")->engine, sampleEngine("E", 1));
    }
}

TEST_F(GarageEngines, AGarageOfTheReleaseBeforeEnginesIsBroughtUpToDate)
{
    fs::create_directories(file().parent_path());
    fs::copy_file(layout3Fixture(), file());
    // The bytes of the fixture before any garage opens it, kept for the comparison with the
    // read-only copy at the end.
    const std::string before = bytes(file());
    {
        // Opening for writing is what upgrades the file. The checks that follow cover current
        // revisions, older ones and a deleted setup, which all have to survive the change of
        // layout.
        Garage g(file());
        const auto listed = g.list();
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0].name, "A");
        EXPECT_EQ(listed[0].revision, 2);
        EXPECT_EQ(g.load(listed[0].id).setup.inputs[calc::indexOf(calc::Input::frontpulley)], 38);
        EXPECT_EQ(g.load(listed[0].id, 1).setup.inputs[calc::indexOf(calc::Input::frontpulley)], 35);
        EXPECT_EQ(g.load(listed[1].id).setup.engine, "");
        ASSERT_EQ(g.deleted().size(), 1u);
        EXPECT_EQ(g.deleted()[0].name, "C");
        EXPECT_TRUE(g.engines().empty());
        // Engines kept at once, and a setup naming one.
        const std::int64_t engine = g.createEngine(sampleEngine(".12 bench"));
        garage::Setup a = g.load(listed[0].id).setup;
        a.engine = ".12 bench";
        // Numbering carries on across the upgrade: A had two revisions in the old layout, so this
        // save is the third.
        EXPECT_EQ(g.save(listed[0].id, a), 3);
        EXPECT_EQ(g.engineNamed(g.load(listed[0].id).setup.engine)->engineId, engine);
        EXPECT_EQ(g.restore(g.deleted()[0].id), 1);
    }
    // The block above has closed the garage, so these queries read the finished file through a
    // separate connection.
    EXPECT_EQ(sql(file(), "PRAGMA user_version"), std::to_string(garage::kSchemaVersion));
    EXPECT_EQ(sql(file(), "PRAGMA integrity_check"), "ok");
    // The copy is named after the layout it holds, version 3, and must still be in that layout: no
    // engine tables, and the revisions of all three setups, including the deleted C.
    const fs::path copy = file().string() + ".v3.bak";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(sql(copy, "PRAGMA user_version"), "3");
    EXPECT_EQ(sql(copy, "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'engine%'"), "0");
    EXPECT_EQ(sql(copy, "SELECT group_concat(name) FROM (SELECT name FROM revisions ORDER BY setup_id, number)"),
              "A,A,B,C,C");
    // Read only, an old garage is read from an up-to-date copy in memory
    // and the file left as it was.
    const fs::path untouched = dir / "untouched" / "garage.sqlite";
    fs::create_directories(untouched.parent_path());
    fs::copy_file(layout3Fixture(), untouched);
    {
        // The empty engine list shows that the copy in memory was upgraded, since the file itself
        // has no table for engines.
        Garage g(untouched, {.busyTimeout = std::chrono::milliseconds(5000), .stepHook = {}, .readOnly = true});
        EXPECT_EQ(g.list().size(), 2u);
        EXPECT_TRUE(g.engines().empty());
        EXPECT_EQ(g.engineNamed("anything"), std::nullopt);
    }
    // Compared inside EXPECT_TRUE, so a failure does not print two whole database files.
    EXPECT_TRUE(bytes(untouched) == before);
}

} // namespace
} // namespace garagetest
