// The store against a throw-away data folder: revisions, deletion and undo,
// the layout-1 migration, and every way the file can be unusable.
#include "scratch.h"

#include "garage/clock.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace garagetest {
namespace {

using garage::Garage;
using garage::GarageError;
using Kind = garage::GarageError::Kind;

using GarageStore = ScratchFolder;

TEST_F(GarageStore, LivesInTheDataFolderAndSavingAgainKeepsEveryRevision)
{
    EXPECT_EQ(file(), dir / "veltrane" / "garage.sqlite");
    Garage g(file());
    const garage::Setup first = sample("Race 1", 1);
    garage::Setup second = first;
    // Each setup starts from the one before it, so the three revisions differ in known fields, and
    // a mix-up between neighbours fails a comparison below.
    second.notes = "softer rear";
    second.inputs[calc::indexOf(calc::Input::klokgear1)] = 21;
    garage::Setup third = second;
    third.name = "Race 1 final";

    const std::int64_t id = g.create(first);
    // create made revision 1; save returns the number it gave, so the first save on top of it is
    // 2.
    EXPECT_EQ(g.save(id, second), 2);
    EXPECT_EQ(g.save(id, third), 3);

    const auto history = g.history(id);
    // The history runs from the oldest entry to the newest, and the indexes below rely on that.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].setup, first);
    EXPECT_EQ(history[1].setup, second);
    EXPECT_EQ(history[2].setup, third);
    // With a number, load gives that revision; without one, it gives the latest state.
    EXPECT_EQ(g.load(id, 1).setup, first);
    EXPECT_EQ(g.load(id).setup, third);
    EXPECT_FALSE(history[2].deleted);
    // The moment of saving cannot be foreseen, so only its length is checked: 24 characters, down
    // to milliseconds and the closing Z.
    EXPECT_EQ(history[0].savedAt.size(), std::string("2026-12-15T19:30:00.000Z").size());

    const auto listed = g.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "Race 1 final");
    EXPECT_EQ(listed[0].revision, 3);
    // A rename is just another revision: the setup is found under its latest name, and the earlier
    // name no longer leads to it.
    EXPECT_EQ(g.find("Race 1 final"), id);
    EXPECT_EQ(g.find("Race 1"), std::nullopt);
    EXPECT_EQ(errorOf([&] { g.load(id, 4); }).kind(), Kind::notFound);
    // One setup exists in this file, so the next id belongs to nobody.
    EXPECT_EQ(errorOf([&] { g.load(id + 1); }).kind(), Kind::notFound);

    // A second program sees the same file.
    Garage other(file());
    EXPECT_EQ(other.load(id).setup, third);
}

TEST_F(GarageStore, TheFileItselfRefusesToChangeOrDropARevision)
{
    {
        // The inner block closes the garage, so the statements below run against a file that no
        // Garage object holds open.
        Garage g(file());
        g.create(sample("Kept"));
    }
    // A plain SQLite connection goes round the Garage class, so whatever refuses the statements
    // must be stored in the database itself.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    for (const char* statement : {"UPDATE revisions SET notes = 'x'", "DELETE FROM revisions"}) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, &message), SQLITE_CONSTRAINT) << statement;
        EXPECT_STREQ(message, "revisions are kept as saved");
        // SQLite allocated the message, so it has to go back through sqlite3_free.
        sqlite3_free(message);
    }
    sqlite3_close(db);
    EXPECT_EQ(sql(file(), "PRAGMA foreign_key_check"), "");
    // Write-ahead logging is recorded in the file, which is why a separate connection sees it. It
    // lets readers carry on while another connection writes, and the busy test further down
    // depends on that.
    EXPECT_EQ(sql(file(), "PRAGMA journal_mode"), "wal");
}

TEST_F(GarageStore, DeleteAndRestoreAreEntriesThatTakeNoRevisionNumber)
{
    Garage g(file());
    const std::int64_t id = g.create(sample("Wet day", 3));
    const std::int64_t keep = g.create(sample("Dry day", 4));
    EXPECT_EQ(g.remove(id), 1); // the revision it deleted
    // A second delete reports the same revision and adds no entry, so the history below has two
    // entries: the save and the one delete.
    EXPECT_EQ(g.remove(id), 1); // deleting twice adds nothing
    EXPECT_EQ(g.history(id).size(), 2u);

    ASSERT_EQ(g.list().size(), 1u);
    EXPECT_EQ(g.list()[0].id, keep);
    ASSERT_EQ(g.deleted().size(), 1u);
    EXPECT_EQ(g.deleted()[0].name, "Wet day");
    EXPECT_EQ(g.deleted()[0].revision, 1);
    // A deleted setup leaves the list but can still be loaded by its id with its content whole;
    // that is what restore works from.
    EXPECT_TRUE(g.load(id).deleted);
    EXPECT_EQ(g.load(id).setup, sample("Wet day", 3));

    // The name is free while deleted; undo then finds it taken.
    const std::int64_t reuse = g.create(sample("Wet day", 5));
    // Names need to be unique only among setups that are not deleted. Restoring would give two
    // live setups one name, so it is refused, and the caller has to free the name first.
    const GarageError taken = errorOf([&] { g.restore(id); });
    EXPECT_EQ(taken.kind(), Kind::duplicateName);
    EXPECT_NE(std::string(taken.what()).find("\"Wet day\""), std::string::npos) << taken.what();
    // Deleting the newcomer frees the name again, so the restore that follows can succeed.
    g.remove(reuse);

    // Saved once, deleted and brought back twice: still revision 1.
    EXPECT_EQ(g.restore(id), 1);
    EXPECT_EQ(g.remove(id), 1);
    EXPECT_EQ(g.restore(id), 1);
    EXPECT_FALSE(g.load(id).deleted);
    EXPECT_EQ(g.load(id).number, 1);
    // Without a number, load answers with the latest entry, so it reports the restore although the
    // number is still that of the save.
    EXPECT_EQ(g.load(id).change, garage::Change::restored);
    EXPECT_EQ(g.load(id).setup, sample("Wet day", 3));
    // The list is ordered by name, so "Dry day" comes first and this setup is at index 1.
    EXPECT_EQ(g.list().at(1).revision, 1);
    EXPECT_EQ(g.lastRevision(id), 1);

    // The next save is revision 2; bringing back revision 1 takes no number,
    // and revision 1 is the save, never a later entry repeating it.
    garage::Setup changed = sample("Wet day", 6);
    EXPECT_EQ(g.save(id, changed), 2);
    // This time the setup is not deleted: restore also takes a live setup back to an earlier
    // revision, adding an entry that repeats number 1.
    EXPECT_EQ(g.restore(id, 1), 1);
    EXPECT_EQ(g.load(id).setup, sample("Wet day", 3));
    EXPECT_EQ(g.load(id, 1).change, garage::Change::saved);
    // The event counts entries, the number counts saves. Several entries now carry number 1, and
    // asking for revision 1 must pick the save, which is entry 1.
    EXPECT_EQ(g.load(id, 1).event, 1);
    EXPECT_EQ(g.load(id, 2).setup, changed);
    // Content equal to revision 2 still gets a new number, one above the highest given so far,
    // although the current state carries number 1.
    EXPECT_EQ(g.save(id, changed), 3);
    EXPECT_EQ(errorOf([&] { g.load(id, 4); }).kind(), Kind::notFound);

    using C = garage::Change;
    // The eight entries of the calls above in order. Deletes and restores repeat the number of the
    // revision they concern, so the numbers can go back, as in 2, 1, 3, while the events run from
    // 1 to 8 without a gap.
    const std::vector<std::pair<int, C>> expected = {{1, C::saved},    {1, C::deleted}, {1, C::restored},
                                                     {1, C::deleted},  {1, C::restored}, {2, C::saved},
                                                     {1, C::restored}, {3, C::saved}};
    const auto history = g.history(id);
    // The sizes must agree before the loop, which indexes both lists.
    ASSERT_EQ(history.size(), expected.size());
    for (std::size_t i = 0; i < history.size(); ++i) {
        EXPECT_EQ(history[i].number, expected[i].first) << "entry " << i + 1;
        EXPECT_EQ(history[i].change, expected[i].second) << "entry " << i + 1;
        EXPECT_EQ(history[i].event, static_cast<int>(i) + 1);
    }
}

TEST_F(GarageStore, ListFiltersByNameCarOrTrackTakingWildcardsLiterally)
{
    Garage g(file());
    auto add = [&](const std::string& name, const std::string& car, const std::string& track) {
        garage::Setup s = sample(name);
        s.car = car;
        s.track = track;
        g.create(s);
    };
    add("Alpha", "Korvell T1", "Hall");
    add("beta 50%", "Korvell T2", "Ring");
    add("Gamma_x", "Other", "Hall");
    add("Delta", "Other", "Outdoor");

    struct Case {
        std::string filter;
        std::vector<std::string> names;
    };
    // The expected order is that of the bytes, with capitals before small letters, so "beta 50%"
    // comes last. A percent sign passed to LIKE unescaped would match all four setups, and an
    // underscore would match any character; here each finds just the one name that holds it. The
    // filter t2 matches through the car, ignoring case.
    const Case cases[] = {
        {"", {"Alpha", "Delta", "Gamma_x", "beta 50%"}},
        {"a", {"Alpha", "Delta", "Gamma_x", "beta 50%"}}, // beta: "Korvell T2"? no: its name holds "a"
        {"HALL", {"Alpha", "Gamma_x"}},
        {"korvell", {"Alpha", "beta 50%"}},
        {"%", {"beta 50%"}},
        {"_", {"Gamma_x"}},
        {"t2", {"beta 50%"}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const auto& s : g.list(c.filter))
            names.push_back(s.name);
        EXPECT_EQ(names, c.names) << "filter \"" << c.filter << "\"";
    }
}

// The list is kept in memory between reads: what another program saves or
// deletes, and what this one does, shows at the next listing all the same;
// letters outside ASCII match only as written, as the database's LIKE has it.
TEST_F(GarageStore, ListSeesEveryChangeWhoeverMadeIt)
{
    // Two Garage objects on one file stand in for two programs, each with its own connection and
    // its own list in memory.
    Garage mine(file());
    Garage other(file());
    const auto names = [&](std::string_view filter = {}) {
        std::vector<std::string> out;
        for (const auto& s : mine.list(filter))
            out.push_back(s.name);
        return out;
    };
    mine.create(sample("Alpha"));
    // This first listing fills the memory of the first garage, so the next check fails if a change
    // made through the other one is missed.
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha"}));
    const std::int64_t beta = other.create(sample("Beta"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Beta"}));
    other.save(beta, sample("Beta", 3));
    // A save under the same name leaves the names as they were, so the revision number shows
    // whether the list was read afresh.
    EXPECT_EQ(mine.list().at(1).revision, 2);
    other.remove(beta);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha"}));
    // The first garage undoes a deletion that the second one made, so it has to work from the file
    // and not from its own record.
    mine.restore(beta);
    EXPECT_EQ(names("BET"), (std::vector<std::string>{"Beta"}));
    // Statements are kept between calls, but no read stays open: a load
    // and the one-read list of latest revisions see the other's save at once.
    EXPECT_EQ(mine.load(beta).setup, sample("Beta", 3));
    other.save(beta, sample("Beta", 4));
    // The first load kept its statement for reuse. If that had left a read open, this load would
    // still see the older state and not the save made in between.
    EXPECT_EQ(mine.load(beta).setup, sample("Beta", 4));
    const std::vector<garage::Revision> latest = mine.latestRevisions();
    ASSERT_EQ(latest.size(), 2u);
    for (std::size_t i = 0; i < latest.size(); ++i) {
        // The latest revisions are expected in the same order as the list, so the two can be
        // compared index by index.
        const garage::Summary s = mine.list().at(i);
        const garage::Revision one = mine.load(s.id);
        EXPECT_EQ(latest[i].setup, one.setup);
        // std::tie compares the fields as one tuple. The event and the kind of change are not part
        // of it.
        EXPECT_EQ(std::tie(latest[i].setupId, latest[i].number, latest[i].savedAt, latest[i].deleted),
                  std::tie(one.setupId, one.number, one.savedAt, one.deleted));
    }
    other.remove(beta);
    EXPECT_EQ(mine.latestRevisions().size(), 1u) << "a deleted setup is not among them";

    garage::Setup accented = sample("\xc3\x89t\xc3\xa9 (summer)"); // "Été"
    mine.create(accented);
    // The name starts with a capital accented letter and the filter with the small one, and they
    // match: case is ignored beyond ASCII too.
    EXPECT_EQ(names("\xc3\xa9t\xc3\xa9"), (std::vector<std::string>{accented.name})) << "letters beyond ASCII in any case";
    EXPECT_EQ(names("\xc3\x89T\xc3\xa9"), (std::vector<std::string>{accented.name}));
    // Not UTF-8, or holding a NUL: read from the file as before, no match.
    EXPECT_EQ(names("\xc3"), std::vector<std::string>{});
    // The length is given because a view built from the literal alone would end at the NUL, and
    // the filter would be "Al", which matches "Alpha".
    EXPECT_EQ(names(std::string_view("Al\0pha", 6)), std::vector<std::string>{});
}

TEST_F(GarageStore, RefusesSetupsItCannotKeepNamingTheField)
{
    Garage g(file());
    g.create(sample("Taken"));
    struct Case {
        const char* what;
        // Each case alters one field of an otherwise valid setup, so the refusal can have no other
        // cause.
        std::function<void(garage::Setup&)> change;
        Kind kind;
        const char* field;
    };
    // Several values lie one step past a limit: 701 tenths against 70.0 degrees, 20001 characters
    // against 20000, 299 tenths against 30.0 mm. The broken track opens a two-byte sequence and
    // follows it with a bracket.
    const Case cases[] = {
        {"empty name", [](garage::Setup& s) { s.name.clear(); }, Kind::invalid, "name"},
        {"taken name", [](garage::Setup& s) { s.name = "Taken"; }, Kind::duplicateName, "name"},
        {"line end in the car", [](garage::Setup& s) { s.car = "a\nb"; }, Kind::invalid, "car"},
        {"bad UTF-8 in the track", [](garage::Setup& s) { s.track = "\xC3("; }, Kind::invalid, "track"},
        {"no such date", [](garage::Setup& s) { s.date = "2026-02-29"; }, Kind::invalid, "date"},
        {"too hot", [](garage::Setup& s) { s.temperatureTenths = 701; }, Kind::invalid, "temperature"},
        {"long notes", [](garage::Setup& s) { s.notes.assign(20001, 'x'); }, Kind::invalid, "notes"},
        {"rpm off its step", [](garage::Setup& s) { s.inputs[calc::indexOf(calc::Input::enginerpm)] = 40001; },
         Kind::invalid, "enginerpm"},
        {"tyre too small", [](garage::Setup& s) { s.inputs[calc::indexOf(calc::Input::fronttiresize)] = 299; },
         Kind::invalid, "fronttiresize"},
    };
    for (const Case& c : cases) {
        garage::Setup s = sample("New");
        c.change(s);
        const GarageError e = errorOf([&] { g.create(s); });
        EXPECT_EQ(e.kind(), c.kind) << c.what;
        EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << c.what << ": " << e.what();
    }
    // Nothing but the setup created at the start is there: a refused setup leaves no entry behind.
    EXPECT_EQ(g.list().size(), 1u);
    garage::Setup leapDay = sample("Leap");
    // 2028 is a leap year and 2026 is not, so the same day of February is accepted here and
    // refused in the table.
    leapDay.date = "2028-02-29";
    EXPECT_NO_THROW(g.create(leapDay));
}

// Values another program wrote into the file pass the checks of an import:
// the setup that fails them is named with its field, the others work, and
// nothing is read as a value cut to fit.
TEST_F(GarageStore, StoredValuesPassTheChecksOfAnImport)
{
    struct Case {
        const char* what;
        std::string set; // SQL assignments to revision 2 of "Bad"
        const char* field;
        const char* says;
    };
    // The CAST from a blob puts bytes into a text column without any check of their encoding.
    // 4294967331 is 2 to the power 32 plus 35, so a reader that kept the lower 32 bits would see a
    // plausible 35 teeth; it has to be refused as out of range.
    const Case cases[] = {
        {"notes not UTF-8 (one flipped byte)", "notes = CAST(X'72756EFF' AS TEXT)", "notes", "not valid UTF-8"},
        {"a name not UTF-8", "name = CAST(X'426164C3' AS TEXT)", "name", "not valid UTF-8"},
        {"zero teeth", "frontpulley = 0", "frontpulley", "out of range; allowed: 5 to 80"},
        {"1 rpm", "enginerpm = 1", "enginerpm", "10000 to 60000 in steps of 500"},
        {"a 0.1 mm tyre", "reartiresize = 1", "reartiresize", "30.0 to 85.0 mm"},
        {"9999.9 degrees", "temperature_tenths = 99999", "temperature", "out of range"},
        {"the date \"yesterday\"", "date = 'yesterday'", "date", "not a date"},
        {"a C1 control in the car", "car = 'Korvell' || char(155)", "car", "control character"},
        {"a NUL in the track", "track = CAST(X'48616C6C0034' AS TEXT)", "track", "control character"},
        {"teeth past 32 bits (35 when cut)", "bakgear1 = 4294967331", "bakgear1", "out of range"},
        {"teeth as a real number", "bakgear2 = 44.5", "bakgear2", "not a whole number"},
        {"teeth as a text", "klokgear1 = 'many'", "klokgear1", "not a number"},
        {"a name that is a blob", "name = X'426164'", "name", "not a text"},
        {"a temperature as a real number", "temperature_tenths = 19.5", "temperature", "not a whole number"},
        {"no time of saving", "saved_at = 'soon'", "saved_at", "not a time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own folder, named after it. Nobody creates that folder here, so the
        // garage has to make it when the first setup is saved.
        const fs::path f = dir / c.what / "garage.sqlite";
        std::int64_t bad, good;
        {
            // The block closes the garage before the file is altered through a separate
            // connection.
            Garage g(f);
            bad = g.create(sample("Bad", 1));
            g.save(bad, sample("Bad", 2));
            good = g.create(sample("Good", 3));
        }
        // The trigger that protects revisions has to go first, or the UPDATE would be refused.
        // Only revision 2 of one setup is altered; revision 1 and the other setup stay sound for
        // the checks below.
        sql(f, "DROP TRIGGER revisions_never_changed; UPDATE revisions SET " + c.set + " WHERE setup_id = " +
                   std::to_string(bad) + " AND number = 2;");
        Garage g(f);
        const GarageError e = errorOf([&] { g.load(bad); });
        EXPECT_EQ(e.kind(), Kind::unsoundSetup) << e.what();
        const std::string what = e.what();
        // The message has to let a user act on it: which revision, which file, which field, what
        // is wrong, and that deleting the setup is a way out.
        for (const std::string& part :
             {std::string("revision 2"), "\"" + f.string() + "\"", "field \"" + std::string(c.field) + "\"",
              std::string(c.says), std::string("delete it")})
            EXPECT_NE(what.find(part), std::string::npos) << "no " << part << " in: " << what;
        EXPECT_TRUE(garage::isUtf8(what)) << what;
        // The control character from the car is stored as the bytes C2 9B, which is valid UTF-8,
        // so the check above would let it through. It must be escaped and not repeated raw.
        EXPECT_EQ(what.find('\x9b'), std::string::npos) << what;

        // The lenient way to read: where load throws, loadAsStored hands back the revision with
        // the problem attached, so there is still something to show.
        const garage::Revision stored = g.loadAsStored(bad);
        ASSERT_TRUE(stored.problem);
        EXPECT_EQ(stored.problem->field, c.field);
        // The history does not throw either; it marks the one entry that failed and leaves the
        // sound one unmarked.
        const auto history = g.history(bad);
        ASSERT_EQ(history.size(), 2u);
        EXPECT_FALSE(history[0].problem);
        EXPECT_TRUE(history[1].problem);
        EXPECT_EQ(g.load(bad, 1).setup, sample("Bad", 1));
        // The others work; the bad one is listed, cannot be brought back as
        // it is, and can be deleted.
        EXPECT_EQ(g.list().size(), 2u);
        EXPECT_EQ(g.load(good).setup, sample("Good", 3));
        // Reading all latest revisions is all or nothing: one unsound setup fails the call until
        // it is deleted, as the count after the removal shows.
        EXPECT_EQ(errorOf([&] { g.latestRevisions(); }).kind(), Kind::unsoundSetup);
        EXPECT_EQ(g.remove(bad), 2);
        EXPECT_EQ(g.latestRevisions().size(), 1u);
        // Without a number, restore would bring back revision 2, the unsound one. Naming revision
        // 1 gets round it, and the setup is usable again.
        EXPECT_EQ(errorOf([&] { g.restore(bad); }).kind(), Kind::unsoundSetup);
        EXPECT_EQ(g.restore(bad, 1), 1);
        EXPECT_EQ(g.load(bad).setup, sample("Bad", 1));
    }
}

TEST_F(GarageStore, BringsALayout1FileUpToDateKeepingACopyOfIt)
{
    // Three setups with two revisions each, so six rows, which is the number expected in the copy
    // below.
    makeLayout1(file(), 3);
    const fs::path copy = file().string() + ".v1.bak";
    {
        Garage g(file());
        const auto listed = g.list();
        ASSERT_EQ(listed.size(), 3u);
        EXPECT_EQ(listed[1].car, sample("Old 1", 1).car);
        EXPECT_EQ(listed[1].track, sample("Old 1", 1).track);
        EXPECT_EQ(listed[1].revision, 2);
        const auto history = g.history(listed[1].id);
        ASSERT_EQ(history.size(), 2u);
        EXPECT_EQ(history[0].setup, layout1Setup(1, 1));
        EXPECT_EQ(history[1].setup, layout1Setup(1, 2));
        // The time of saving is carried over from the old file and not replaced by the time of the
        // migration.
        EXPECT_EQ(history[0].savedAt, "2025-05-01T10:00:00.000Z");
        // Usable at once, with the revisions now kept by the file itself.
        garage::Setup next = layout1Setup(1, 2);
        next.surface = "carpet";
        // Numbering goes on from the two migrated revisions.
        EXPECT_EQ(g.save(listed[1].id, next), 3);
    }
    EXPECT_EQ(sql(file(), "PRAGMA user_version"), std::to_string(garage::kSchemaVersion));
    EXPECT_NE(sql(file(), "SELECT count(*) FROM sqlite_schema WHERE name = 'revisions_never_changed'"), "0");
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(sql(copy, "PRAGMA user_version"), "1");
    // Still six: revision 3 was saved after the copy was made, so it is in the garage but not in
    // the copy.
    EXPECT_EQ(sql(copy, "SELECT count(*) FROM revisions"), "6");
    EXPECT_EQ(sql(copy, "PRAGMA integrity_check"), "ok");
    // The copy is written under this working name, which must be gone once the copy is complete.
    EXPECT_FALSE(fs::exists(copy.string() + ".partial"));
    // Opened again: nothing left to migrate, the copy stays as it was.
    const auto copied = bytes(copy);
    Garage again(file());
    EXPECT_TRUE(bytes(copy) == copied) << "the copy was written";
}

// What is in the way of the copy kept before a migration, or a migration
// that fails after it: said, the file left in its layout, nothing left behind.
TEST_F(GarageStore, AMigrationThatCannotBeDoneLeavesNoCopyBehind)
{
    struct Case {
        const char* what;
        // Runs on a finished layout-1 file, before the garage is opened, and puts one obstacle in
        // the way.
        std::function<void(const fs::path&)> plant;
        const char* says;
    };
    // The planted folders hold a subfolder, so a plain remove of an empty folder cannot clear
    // them. The trigger lets the copy succeed and then aborts the first update of setups. The
    // value 7 is accepted by the old table and refused by a check of the new one, so it fails
    // while rows are carried over.
    const Case cases[] = {
        {"a partial copy that cannot be removed",
         [](const fs::path& f) { fs::create_directories(f.string() + ".v1.bak.partial/inside"); },
         ".v1.bak.partial\" of the garage file"},
        {"a folder where the copy goes",
         [](const fs::path& f) { fs::create_directories(f.string() + ".v1.bak/inside"); },
         ".v1.bak\" of the garage file"},
        {"a step that fails after the copy",
         [](const fs::path& f) {
             sql(f, "CREATE TRIGGER no_change BEFORE UPDATE ON setups BEGIN SELECT RAISE(ABORT, 'kept'); END;");
         },
         "kept"},
        {"an entry the layout's checks refuse",
         [](const fs::path& f) { sql(f, "UPDATE revisions SET deleted = 7 WHERE number = 2"); },
         "CHECK constraint failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path f = dir / c.what / "garage.sqlite";
        makeLayout1(f, 2);
        c.plant(f);
        // The snapshot is taken after planting, so the obstacle itself is expected to stay. The
        // comparison at the end works both ways: nothing added, nothing removed.
        std::set<fs::path> before;
        for (const auto& entry : fs::recursive_directory_iterator(f.parent_path()))
            before.insert(entry.path());
        const GarageError e = errorOf([&] { Garage g(f); });
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"" + f.string() + "\""), std::string::npos) << e.what();
        // The file still says layout 1, so the migration can be tried again once the obstacle is
        // gone.
        EXPECT_EQ(sql(f, "PRAGMA user_version"), "1");
        std::set<fs::path> after;
        for (const auto& entry : fs::recursive_directory_iterator(f.parent_path()))
            after.insert(entry.path());
        EXPECT_EQ(after, before);
    }
}

// Layout 2 numbered every entry of a history; brought up to date, the numbers
// are those of the saves, and the file goes on from there.
TEST_F(GarageStore, BringsALayout2FileUpToDateNumberingOnlySaves)
{
    std::int64_t id = 0;
    {
        Garage g(file());
        id = g.create(sample("Hall", 1));
        g.remove(id);
        g.restore(id);
        g.save(id, sample("Hall", 2));
        g.remove(id);
        g.restore(id);
        g.save(id, sample("Hall", 3));
        g.create(sample("Other", 4));
    }
    // The block above has closed the garage, so the downgrade works on a file that nobody holds
    // open.
    downgradeToLayout2(file());
    // Opening the file is what brings it up to date; no separate call is needed.
    Garage g(file());
    using C = garage::Change;
    // Numbered entry by entry these would be 1 to 7. After the migration only the three saves
    // count, and each delete or restore takes the number of the save it refers to.
    const std::vector<std::pair<int, C>> expected = {{1, C::saved}, {1, C::deleted}, {1, C::restored}, {2, C::saved},
                                                     {2, C::deleted}, {2, C::restored}, {3, C::saved}};
    const auto history = g.history(id);
    ASSERT_EQ(history.size(), expected.size());
    for (std::size_t i = 0; i < history.size(); ++i) {
        EXPECT_EQ(history[i].number, expected[i].first) << "entry " << i + 1;
        EXPECT_EQ(history[i].change, expected[i].second) << "entry " << i + 1;
    }
    EXPECT_EQ(g.list().at(0).revision, 3);
    // The second save was the fourth entry, so a reader still going by the old numbering would
    // return something else for 2.
    EXPECT_EQ(g.load(id, 2).setup, sample("Hall", 2));
    EXPECT_EQ(g.save(id, sample("Hall", 5)), 4);
    EXPECT_TRUE(fs::exists(file().string() + ".v2.bak"));
    EXPECT_EQ(sql(file(), "PRAGMA user_version"), std::to_string(garage::kSchemaVersion));
    EXPECT_NE(sql(file(), "SELECT count(*) FROM sqlite_schema WHERE name = 'revisions_never_changed'"), "0");
}

// A garage brought up to date from each older layout holds what a fresh one
// holds: the same tables, columns, checks, indexes and triggers, written alike.
TEST_F(GarageStore, AFileBroughtUpToDateHasTheLayoutOfAFreshOne)
{
    const fs::path fresh = dir / "fresh" / "garage.sqlite";
    // The temporary garage closes at the end of the statement, so the schema is read from a file
    // at rest.
    Garage(fresh).create(sample("Fresh", 1));
    const std::vector<std::string> expected = schemaOf(fresh);
    // Two empty lists would compare equal, so without this the comparisons below could pass while
    // proving nothing.
    ASSERT_FALSE(expected.empty());
    const fs::path from1 = dir / "from1" / "garage.sqlite", from2 = dir / "from2" / "garage.sqlite",
                   from3 = dir / "from3" / "garage.sqlite", old3 = dir / "old3" / "garage.sqlite",
                   from4 = dir / "from4" / "garage.sqlite", old4 = dir / "old4" / "garage.sqlite";
    makeLayout1(from1, 2);
    Garage(from2).create(sample("Hall", 1));
    downgradeToLayout2(from2);
    Garage(from3).create(sample("Hall", 1));
    downgradeToLayout3(from3);
    // A garage the previous release wrote, byte for byte.
    fs::create_directories(old3.parent_path());
    // copy_file does not create missing folders, hence the line before it. The fixtures are kept
    // files of the old layouts, whereas the downgraded ones are derived from today's garage and
    // could share its mistakes.
    fs::copy_file(layout3Fixture(), old3);
    Garage(from4).create(sample("Hall", 1));
    downgradeToLayout4(from4);
    fs::create_directories(old4.parent_path());
    fs::copy_file(layout4Fixture(), old4);
    for (const fs::path& f : {from1, from2, from3, old3, from4, old4}) {
        SCOPED_TRACE(f.parent_path().filename().string());
        Garage g(f);
        // The schema texts are compared as stored, so a migration has to write its tables and
        // triggers in the same words as a fresh garage, not merely to the same effect.
        EXPECT_EQ(schemaOf(f), expected);
        EXPECT_EQ(sql(f, "PRAGMA foreign_key_check"), "");
        EXPECT_EQ(sql(f, "PRAGMA integrity_check"), "ok");
    }
}

// Each unusable file: the right kind, a message with the file's name, and the
// file never written.
TEST_F(GarageStore, UnusableFilesAreNamedAndLeftAlone)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        Kind kind;
        const char* says;
    };
    // Where a garage is made first, the inner braces close it before its header is changed. The
    // FIFO has to be recognised by its type, since opening one for reading would wait for a
    // writer. The damage to the layout-1 file starts at byte 12288 and covers one block of 4096,
    // so its header stays readable and the fault is found further in.
    const Case cases[] = {
        {"not a database",
         [](const fs::path& f) { std::ofstream(f, std::ios::binary) << std::string(8192, '\x5a'); },
         Kind::corrupt, "move it aside"},
        {"another program's database",
         [](const fs::path& f) { sql(f, "CREATE TABLE notes(x); INSERT INTO notes VALUES(1);"); }, Kind::corrupt,
         "is not a Veltrane garage"},
        {"newer layout",
         [](const fs::path& f) {
             { Garage g(f); g.create(sample("Future")); }
             sql(f, "PRAGMA user_version = 7");
         },
         Kind::newerSchema, "newer Veltrane"},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, Kind::corrupt,
         "is not a regular file"},
        {"damaged layout-1 file",
         [](const fs::path& f) {
             makeLayout1(f, 200);
             std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(3 * 4096);
             io << std::string(4096, '\xff');
         },
         Kind::corrupt, "damaged"},
        // Headers that lie: found before anything is copied or written.
        {"the garage's id without its tables",
         [](const fs::path& f) { sql(f, "PRAGMA application_id = 1447382100; PRAGMA user_version = 2;"); },
         Kind::corrupt, "says it is a Veltrane garage of layout 2, but it has no table \"revisions\""},
        {"layout -1",
         [](const fs::path& f) {
             { Garage g(f); g.create(sample("Any")); }
             sql(f, "PRAGMA user_version = -1");
         },
         Kind::corrupt, "of layout -1, which no Veltrane writes"},
        {"layout 1 written on a file of the current layout",
         [](const fs::path& f) {
             { Garage g(f); g.create(sample("Any")); }
             sql(f, "PRAGMA user_version = 1");
         },
         Kind::corrupt, "of layout 1, but its table \"revisions\" has a column \"engine\" that this layout does not have"},
        {"layout 3 written on a file of the current layout",
         [](const fs::path& f) {
             { Garage g(f); g.create(sample("Any")); }
             sql(f, "PRAGMA user_version = 3");
         },
         Kind::corrupt, "of layout 3, but its table \"revisions\" has a column \"engine\" that this layout does not have"},
        {"a layout-3 file holding the engines of a later layout",
         [](const fs::path& f) {
             { Garage g(f); g.create(sample("Any")); }
             downgradeToLayout3(f);
             sql(f, "CREATE TABLE engines(id INTEGER PRIMARY KEY, latest INTEGER NOT NULL, deleted INTEGER NOT NULL, "
                    "name TEXT NOT NULL)");
         },
         Kind::corrupt, "of layout 3, but it has a table \"engines\" that this layout does not have"},
        {"layout 2 written on a layout-1 file",
         [](const fs::path& f) {
             makeLayout1(f, 2);
             sql(f, "PRAGMA user_version = 2");
         },
         Kind::corrupt, "of layout 2, but its table \"revisions\" has no column \"surface\""},
        {"the id without a layout, with tables",
         [](const fs::path& f) {
             { Garage g(f); g.create(sample("Any")); }
             sql(f, "PRAGMA user_version = 0");
         },
         Kind::corrupt, "without a layout, yet it holds tables"},
    };
    for (const Case& c : cases) {
        const fs::path f = dir / c.what / "garage.sqlite";
        SCOPED_TRACE(c.what);
        fs::create_directories(f.parent_path());
        c.make(f);
        // Read after the case has made its file and before the garage sees it, so any later
        // difference comes from opening it.
        const std::string before = bytes(f);
        const GarageError e = errorOf([&] { Garage g(f); });
        EXPECT_EQ(e.kind(), c.kind) << c.what << ": " << e.what();
        EXPECT_NE(std::string(e.what()).find("\"" + f.string() + "\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        // Compared inside EXPECT_TRUE so that a failure does not print two whole database files.
        EXPECT_TRUE(bytes(f) == before) << c.what << ": the file was written";
        // Nothing left beside it: no copy, no journal.
        for (const auto& entry : fs::directory_iterator(f.parent_path()))
            EXPECT_EQ(entry.path(), f) << "left behind";
    }
}

TEST_F(GarageStore, ADamagedGarageSaysSoOnUse)
{
    {
        Garage g(file());
        // Enough setups to spread over many pages, so that the damage below hits content that the
        // reads must touch.
        for (int k = 0; k < 300; ++k)
            g.create(sample("Setup " + std::to_string(k), k));
    }
    // While a write-ahead log existed, SQLite could take pages from it and never look at the
    // damaged ones in the main file.
    ASSERT_FALSE(fs::exists(file().string() + "-wal")); // the last close folded it in
    const auto size = fs::file_size(file());
    ASSERT_GT(size, 20 * 4096u);
    {
        std::fstream io(file(), std::ios::binary | std::ios::in | std::ios::out);
        // The first 4096 bytes are spared, since they hold the header and the file must still be
        // taken for a database. From there one block in four is overwritten: at 4096, 20480, 36864
        // and so on.
        for (std::uintmax_t at = 4096; at < size; at += 4 * 4096) {
            io.seekp(static_cast<std::streamoff>(at));
            io << std::string(4096, '\x33');
        }
    }
    // Opening, listing and reading each history share one lambda, because the damage may be met at
    // any of these steps and the error must be the same.
    const GarageError e = errorOf([&] {
        Garage g(file());
        for (const auto& s : g.list())
            g.history(s.id);
    });
    EXPECT_EQ(e.kind(), Kind::corrupt) << e.what();
    EXPECT_NE(std::string(e.what()).find(file().string()), std::string::npos);
}

TEST_F(GarageStore, AReadOnlyGarageIsReadButNotWritten)
{
    // Permission bits do not hold back root, so as root this test is handed to runAsNobody.
    if (isRoot())
        return runAsNobody();
    std::int64_t id;
    {
        Garage g(file());
        id = g.create(sample("Fixed"));
    }
    // The permission is taken away after the garage has closed and before it is opened again, so
    // the new garage meets a file it can read but not write.
    fs::permissions(file(), fs::perms::owner_read);
    const std::string before = bytes(file());
    Garage g(file());
    EXPECT_TRUE(g.readOnly());
    ASSERT_EQ(g.list().size(), 1u);
    EXPECT_EQ(g.load(id).setup, sample("Fixed"));
    // All three ways of writing must be refused by the garage with its own kind of error, and the
    // message must name the file.
    for (const auto& action : std::vector<std::function<void()>>{[&] { g.save(id, sample("Fixed", 1)); },
                                                                  [&] { g.remove(id); },
                                                                  [&] { g.create(sample("New")); }}) {
        const GarageError e = errorOf(action);
        EXPECT_EQ(e.kind(), Kind::readOnly);
        EXPECT_NE(std::string(e.what()).find("\"" + file().string() + "\" is read-only"), std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(bytes(file()) == before) << "the file was written";
}

TEST_F(GarageStore, AFolderThatCannotBeWrittenIsNamed)
{
    if (isRoot())
        return runAsNobody();
    // No veltrane folder and a data folder that cannot take one; then a
    // veltrane folder that cannot take the file. Both hold no setups to
    // read; the first save says what is in the way.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    GarageError e = errorOf([&] {
        // Opening and listing must not fail just because there is no file yet; the error belongs
        // to the first save.
        Garage g(file());
        EXPECT_TRUE(g.list().empty());
        g.create(sample("First"));
    });
    EXPECT_EQ(e.kind(), Kind::folder) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"" + (dir / "veltrane").string() + "\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("XDG_DATA_HOME"), std::string::npos) << e.what();

    // The data folder is opened up again so that the veltrane folder can be made; then that one is
    // locked instead.
    fs::permissions(dir, fs::perms::owner_all);
    fs::create_directory(dir / "veltrane");
    fs::permissions(dir / "veltrane", fs::perms::owner_read | fs::perms::owner_exec);
    e = errorOf([&] {
        Garage g(file());
        // Here the obstacle is already known on opening, and the save still reports the folder as
        // its cause and not merely a read-only garage.
        EXPECT_TRUE(g.readOnly());
        g.create(sample("First"));
    });
    EXPECT_EQ(e.kind(), Kind::folder) << e.what();
    EXPECT_NE(std::string(e.what()).find("cannot be written"), std::string::npos) << e.what();
    // A refused save must not leave an empty database behind.
    EXPECT_TRUE(fs::is_empty(dir / "veltrane"));
}

TEST_F(GarageStore, ADiskWithoutRoomFailsTheSaveAndKeepsWhatWasSaved)
{
    {
        Garage g(file());
        g.create(sample("Before"));
    }
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The limit on file size holds for a whole process, so it is set in a child, and the parent
    // can still write when it checks the file afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        std::string result = "no failure";
        try {
            Garage g(file());
            // Writing past the limit raises this signal, which ends the process by default.
            // Ignored, the write fails with an error instead, and that is the case the garage has
            // to handle.
            std::signal(SIGXFSZ, SIG_IGN);
            // 256 KiB for each file written. The loop below tries to store 1000 setups of 19000
            // characters, about 19 MB, so it must run into the limit long before it ends.
            const rlimit limit{256 * 1024, 256 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            garage::Setup big = sample("Big");
            big.notes.assign(19000, 'n');
            for (int k = 0; k < 1000; ++k) {
                big.name = "Big " + std::to_string(k);
                g.create(big);
            }
        } catch (const GarageError& e) {
            // Test assertions made in the child would not reach the parent, so the outcome is sent
            // as a text whose prefix says whether the kind was the right one.
            result = std::string(e.kind() == Kind::full ? "full: " : "other: ") + e.what();
        } catch (const std::exception& e) {
            result = std::string("exception: ") + e.what();
        }
        // The child then leaves through _exit, which runs no destructors of the test, so the
        // scratch folder is still there for the parent.
        [[maybe_unused]] auto n = ::write(report[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string result;
    char buf[512];
    // The parent has closed its own write end, so read returns 0 once the child is gone; with that
    // end open the loop would never finish.
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;)
        result.append(buf, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the prefix.
    EXPECT_EQ(result.rfind("full: ", 0), 0u) << result;
    EXPECT_NE(result.find("no room"), std::string::npos) << result;
    EXPECT_NE(result.find(file().string()), std::string::npos) << result;

    Garage g(file());
    // The save that failed must have been rolled back in full, leaving a sound database.
    EXPECT_EQ(sql(file(), "PRAGMA integrity_check"), "ok");
    ASSERT_TRUE(g.find("Before"));
    EXPECT_EQ(g.load(*g.find("Before")).setup, sample("Before"));
    // How many big setups fitted is not fixed, but each one listed must be complete: notes of
    // 19000 characters, never a shorter piece.
    for (const auto& s : g.list())
        EXPECT_EQ(g.load(s.id).setup.notes.size(), s.name == "Before" ? sample("Before").notes.size() : 19000u);
}

TEST_F(GarageStore, AFileHeldBusyPastTheTimeoutFailsTheSaveAndSaysSo)
{
    // A short timeout keeps the test quick, and the 200 ms come back in the message as 0.2 s.
    Garage g(file(), {.busyTimeout = std::chrono::milliseconds(200), .stepHook = {}});
    const std::int64_t id = g.create(sample("Busy"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once without writing anything, and holds it until
    // the COMMIT below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const GarageError e = errorOf([&] { g.save(id, sample("Busy", 1)); });
    EXPECT_EQ(e.kind(), Kind::locked) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"" + file().string() + "\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("0.2 s"), std::string::npos) << e.what();
    EXPECT_EQ(g.load(id).setup, sample("Busy")); // reading goes on meanwhile

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The save that timed out took no number, so this one is revision 2.
    EXPECT_EQ(g.save(id, sample("Busy", 1)), 2);
}

} // namespace
} // namespace garagetest

// The one reading of a kept moment: local time with its zone, whatever the
// zone's rules say on that day.
TEST(GarageClock, SavedMomentsReadAsLocalTimeWithTheirZone)
{
    struct Case {
        const char* zone;
        const char* utc;
        const char* shown;
    };
    // In these zone strings the sign is the opposite of the usual one: CET-1 is one hour ahead of
    // UTC and EST5 five hours behind. So 19:30 becomes 20:30, and 02:00 on New Year's Day falls at
    // 21:00 in the old year. The milliseconds are cut, not rounded, so 59.999 shows as 59. A text
    // that is not in the stored form comes back unchanged.
    const Case cases[] = {
        {"UTC0", "2026-12-15T19:30:00.000Z", "2026-12-15 19:30:00 UTC"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-12-15T19:30:00.000Z", "2026-12-15 20:30:00 CET"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-07-01T23:59:59.999Z", "2026-07-02 01:59:59 CEST"},
        {"EST5EDT,M3.2.0,M11.1.0", "2027-01-01T02:00:00.000Z", "2026-12-31 21:00:00 EST"},
        {"UTC0", "not a moment", "not a moment"},
        {"UTC0", "2026-12-15 19:30:00", "2026-12-15 19:30:00"},
    };
    const char* before = std::getenv("TZ");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string kept = before ? before : "";
    for (const Case& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        // The tzset before this call makes the C library take up the new zone; changing the
        // variable alone need not do so.
        EXPECT_EQ(garage::localTimeText(c.utc), c.shown) << c.zone << " " << c.utc;
    }
    // An unset TZ means the system's own zone while an empty one does not, so a variable that was
    // not set is removed again and not set to an empty text.
    if (before)
        ::setenv("TZ", kept.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Limits count characters, as the save dialog shows them: four-byte ones
// up to the limit are kept, one more is refused naming the field.
TEST(GarageLimits, NamesAndNotesAreCountedInCharacters)
{
    const std::string grin = "\xF0\x9F\x98\x80", e = "\xC3\xA9";
    auto repeated = [](const std::string& s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct Case {
        const char* what;
        std::function<void(garage::Setup&)> change;
        // The field expected to be refused, or no value when the setup must be accepted.
        std::optional<std::string> field;
    };
    // 200 four-byte characters are 800 bytes, so a limit counted in bytes would refuse a name that
    // is allowed. The cases with 201 and 20001 show that the limit itself still holds.
    const Case cases[] = {
        {"a name of 200 four-byte characters", [&](garage::Setup& s) { s.name = repeated(grin, 200); }, std::nullopt},
        {"a name of 201", [&](garage::Setup& s) { s.name = repeated(grin, 201); }, "name"},
        {"a track of 200 two-byte characters", [&](garage::Setup& s) { s.track = repeated(e, 200); }, std::nullopt},
        {"notes of 20000 two-byte characters", [&](garage::Setup& s) { s.notes = repeated(e, 20000); }, std::nullopt},
        {"notes of 20001", [&](garage::Setup& s) { s.notes = repeated(e, 20001); }, "notes"},
    };
    for (const Case& c : cases) {
        garage::Setup s = garagetest::sample("Limit");
        c.change(s);
        const auto problem = garage::checkSetup(s);
        // The result is reduced to its field name or to nothing, so one comparison covers both
        // accepted and refused setups.
        EXPECT_EQ(problem ? std::optional(problem->field) : std::nullopt, c.field) << c.what;
        if (problem)
            EXPECT_NE(problem->message.find("characters"), std::string::npos) << problem->message;
    }
    // Four, two and one byte make seven bytes but three characters.
    EXPECT_EQ(garage::characterCount(grin + e + "a"), 3u);
}

