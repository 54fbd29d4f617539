// What the garage does with files it cannot trust: a damaged file is read
// but never written, a read-only garage is read and left exactly as it was,
// and nothing another user owns, may write or planted is used.
#include "scratch.h"

#include <algorithm>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace garagetest {
namespace {

using garage::Garage;
using garage::GarageError;
using Kind = garage::GarageError::Kind;

// The names in a folder, sorted and joined by commas.
std::string listing(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A folder is walked in no promised order, so without the sort two listings of the same files
    // could differ as strings.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& n : names)
        joined += (joined.empty() ? "" : ",") + n;
    return joined;
}

garage::Options onlyReading()
{
    garage::Options o;
    o.readOnly = true;
    return o;
}

// Messages are searched for paths in this form, so that a path is found whole: the garage file's
// quoted path does not match a message that names its -wal.
std::string quotedPath(const fs::path& p)
{
    return "\"" + p.string() + "\"";
}

// A garage of `setups` setups at f, closed again (its -wal folded in).
void makeGarage(const fs::path& f, int setups)
{
    // Garage is given a path whose folder exists already. g closes when the function returns, so
    // callers may damage the file or change its mode straight afterwards.
    fs::create_directories(f.parent_path());
    Garage g(f);
    std::vector<garage::Setup> all;
    // Setup k carries its own number as the second argument of sample(), so a test can rebuild
    // what it expects: "Setup 2" must load equal to sample("Setup 2", 2).
    for (int k = 0; k < setups; ++k)
        all.push_back(sample("Setup " + std::to_string(k), k));
    g.importSetups(all);
}

// The page number of a page of the table or index `name`, from the middle.
std::int64_t pageOf(const fs::path& f, const std::string& name)
{
    // dbstat lists one row for each page of a table or index. Only leaf pages are counted, and
    // half the count is the offset: of 9 leaves, 4 are skipped and the fifth is taken.
    const std::string count = sql(f, "SELECT count(*) FROM dbstat WHERE name = '" + name + "' AND pagetype = 'leaf'");
    return std::stoll(sql(f, "SELECT pageno FROM dbstat WHERE name = '" + name + "' AND pagetype = 'leaf' LIMIT 1 "
                             "OFFSET " + std::to_string(std::stoll(count) / 2)));
}

void overwrite(const fs::path& f, std::int64_t at, const std::string& with)
{
    // Opening with both in and out keeps the rest of the file; out alone would empty it first. The
    // file must exist. The bytes reach it at the latest when io closes at the return.
    std::fstream io(f, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(at);
    io << with;
}

using GarageTrust = ScratchFolder;

// Each damage SQLite's quick check finds: what can be read is read, every
// write is refused with the file named and what to do, and the file and its
// folder are left exactly as they were.
TEST_F(GarageTrust, ADamagedFileIsReadButNeverWritten)
{
    struct Case {
        const char* what;
        // Run on a garage that is closed, so the bytes it changes are those the next opening
        // reads.
        std::function<void(const fs::path&)> damage;
        bool listed; // the list still reads whole
    };
    // SQLite keeps the count of free pages as four big-endian bytes at offset 36. Page numbers
    // start at 1, so page 5 of 4096 bytes begins at (5 - 1) * 4096 = 16384. The 8 added for the
    // revisions page leaves the header of that leaf whole and garbles 2000 bytes after it. The
    // strings of zero bytes are given a length, since a plain literal would end at its first zero.
    const Case cases[] = {
        {"a wrong count of free pages", [](const fs::path& f) { overwrite(f, 36, std::string("\0\0\0\7", 4)); }, true},
        {"a page of revisions garbled",
         [](const fs::path& f) { overwrite(f, (pageOf(f, "revisions") - 1) * 4096 + 8, std::string(2000, '\x33')); },
         false},
        {"a page of the name index zeroed",
         [](const fs::path& f) { overwrite(f, (pageOf(f, "setups_live_name") - 1) * 4096, std::string(4096, '\0')); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path f = dir / c.what / "garage.sqlite";
        makeGarage(f, 300);
        c.damage(f);
        // Taken after the damage and before the garage is opened, so the comparison at the end
        // shows what the garage did and not what the test did.
        const std::string before = bytes(f), names = listing(f.parent_path());
        {
            Garage g(f);
            EXPECT_FALSE(g.readOnly()) << "checked before the first write, not at opening";
            if (c.listed) {
                EXPECT_EQ(g.list().size(), 300u);
            }
            const std::int64_t id = 1;
            // One garage takes all four writes in turn, so the refusal must hold for the later
            // ones too, with the kind still corrupt although the garage has turned read-only by
            // the end of the loop.
            for (const auto& write : std::vector<std::function<void()>>{
                     [&] { g.create(sample("New")); }, [&] { g.save(id, sample("Again", 7)); },
                     [&] { g.remove(id); }, [&] { g.importSetups({sample("Imported")}); }}) {
                const GarageError e = errorOf(write);
                EXPECT_EQ(e.kind(), Kind::corrupt) << e.what();
                const std::string said = e.what();
                EXPECT_NE(said.find(quotedPath(f) + " is damaged"), std::string::npos) << said;
                EXPECT_NE(said.find("does not write to it"), std::string::npos) << said;
                EXPECT_NE(said.find("export"), std::string::npos) << said;
            }
            // Opened as writable, the garage has changed its own answer: the refused writes leave
            // it read-only, with the damage as the reason.
            EXPECT_TRUE(g.readOnly());
            EXPECT_NE(g.whyReadOnly().find("damaged"), std::string::npos);
            if (c.listed) {
                EXPECT_EQ(g.list().size(), 300u) << "reading goes on after the refusal";
            }
        }
        // Compared once g is closed, so a write made while closing would show as well. EXPECT_TRUE
        // keeps a failure from printing the whole binary file.
        EXPECT_TRUE(bytes(f) == before) << "the damaged file was written";
        EXPECT_EQ(listing(f.parent_path()), names);
    }
}

// A garage that cannot be written, by the file's mode or its folder's, with
// or without the -wal and -shm of a program writing it: read whole, in both
// ways of opening, each write refused naming what is in the way, and nothing
// beside the file made, changed or removed; once writable again, it saves.
TEST_F(GarageTrust, AReadOnlyGarageIsReadAndLeftAsItWas)
{
    // Permission bits do not hold root back, so as root every write below would succeed. The test
    // is handed to runAsNobody instead.
    if (isRoot())
        return runAsNobody();
    struct Case {
        const char* what;
        bool fileReadOnly;   // else the folder is
        bool writerRunning;  // another program holds it open, its last save in the -wal
    };
    const Case cases[] = {
        {"file", true, false},
        {"folder", false, false},
        {"file with a writer", true, true},
        {"folder with a writer", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / c.what;
        const fs::path f = folder / "garage.sqlite";
        makeGarage(f, 3);
        // Declared outside the if so that it stays open through both readings. Closing the last
        // connection would fold the -wal into the file and remove it, and the case would be lost.
        std::unique_ptr<Garage> writer;
        if (c.writerRunning) {
            writer = std::make_unique<Garage>(f);
            writer->create(sample("In the wal", 9));
            // Without the -wal the cases with a writer would test the same as those without one.
            ASSERT_TRUE(fs::exists(f.string() + "-wal"));
        }
        const std::size_t setups = c.writerRunning ? 4 : 3;
        // The path whose mode is changed is also the one the refusal must name: the file itself,
        // or the folder round it.
        const fs::path named = c.fileReadOnly ? f : folder;
        // The folder keeps its execute bit, without which the files in it could not be reached at
        // all. The writer opened its files before this, so the new mode does not take them from
        // it.
        fs::permissions(named, c.fileReadOnly ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_exec);
        const std::string before = bytes(f), names = listing(folder);
        for (const bool onlyToRead : {true, false}) {
            SCOPED_TRACE(onlyToRead ? "opened to read" : "opened to write");
            Garage g(f, onlyToRead ? onlyReading() : garage::Options{});
            // An assertion that ends the test, since the lines below dereference what find()
            // returns. With a writer the count is 4: the three imported setups and the one still
            // in the -wal.
            ASSERT_EQ(g.list().size(), setups);
            EXPECT_EQ(g.load(*g.find("Setup 2")).setup, sample("Setup 2", 2));
            if (c.writerRunning) {
                EXPECT_EQ(g.load(*g.find("In the wal")).setup, sample("In the wal", 9));
            }
            EXPECT_TRUE(g.readOnly());
            // Opened to read, the garage is read-only by the caller's choice, so the wording about
            // modes is looked for only when it was opened to write.
            if (!onlyToRead) {
                EXPECT_NE(g.whyReadOnly().find(quotedPath(named)), std::string::npos) << g.whyReadOnly();
                EXPECT_NE(g.whyReadOnly().find(c.fileReadOnly ? "is read-only" : "cannot be written"),
                          std::string::npos)
                    << g.whyReadOnly();
                EXPECT_NE(g.whyReadOnly().find("Make it writable"), std::string::npos) << g.whyReadOnly();
            }
            const GarageError e = errorOf([&] { g.create(sample("New")); });
            EXPECT_EQ(e.kind(), Kind::readOnly) << e.what();
        }
        EXPECT_TRUE(bytes(f) == before) << "the file was written";
        EXPECT_EQ(listing(folder), names) << "something beside the file was made or removed";
        // One mode serves both kinds of case: the folder needs the execute bit, and on the file it
        // does no harm here.
        fs::permissions(named, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
        // Closed after the comparisons, because folding in the -wal changes the file, and after
        // the mode is restored, so that it can do so.
        writer.reset();
        Garage again(f);
        EXPECT_EQ(outcome([&] { again.create(sample("Writable again")); }), "ok");
    }

    // A read-only file of an older layout is read as it is, without its copy.
    const fs::path old = dir / "old" / "garage.sqlite";
    makeLayout1(old, 3);
    // Only the file is read-only. Its folder can still be written, so a copy made there would
    // succeed and show in the listing below.
    fs::permissions(old, fs::perms::owner_read);
    const std::string before = bytes(old), names = listing(old.parent_path());
    for (const bool onlyToRead : {true, false}) {
        Garage g(old, onlyToRead ? onlyReading() : garage::Options{});
        ASSERT_EQ(g.list().size(), 3u);
        const garage::Revision r = g.load(*g.find("Old 2"));
        // The old layout's history must come through too: "Old 2" is at its second revision, and
        // "Old 1" still has both of its own.
        EXPECT_EQ(r.number, 2);
        EXPECT_EQ(r.setup, layout1Setup(2, 2));
        EXPECT_EQ(g.history(*g.find("Old 1")).size(), 2u);
        EXPECT_EQ(errorOf([&] { g.create(sample("New")); }).kind(), Kind::readOnly);
    }
    EXPECT_TRUE(bytes(old) == before);
    EXPECT_EQ(listing(old.parent_path()), names);

    // A -wal and -shm left read-only beside a writable file (as an earlier
    // read of a read-only file left them): read; saving names the one in
    // the way and what to do.
    const fs::path left = dir / "left" / "garage.sqlite";
    makeGarage(left, 3);
    // Made read-only before the read below, because SQLite gives a new -wal and -shm the mode of
    // the database file.
    fs::permissions(left, fs::perms::owner_read);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(left.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        // Opening alone does not touch the -wal; the first query does. A read-only connection
        // cannot fold it in on closing, so both files stay behind.
        ASSERT_EQ(sqlite3_exec(db, "SELECT count(*) FROM setups", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(listing(left.parent_path()), "garage.sqlite,garage.sqlite-shm,garage.sqlite-wal");
    // The garage file alone becomes writable. The -wal and -shm keep their read-only mode, and
    // that is what the garage must notice.
    fs::permissions(left, fs::perms::owner_read | fs::perms::owner_write);
    Garage g(left);
    EXPECT_EQ(g.list().size(), 3u);
    const std::string wal = quotedPath(left.string() + "-wal");
    EXPECT_NE(g.whyReadOnly().find("The file " + wal + " beside the garage file cannot be written"), std::string::npos)
        << g.whyReadOnly();
    EXPECT_NE(g.whyReadOnly().find("remove it once no Veltrane has the garage open"), std::string::npos);
    EXPECT_EQ(errorOf([&] { g.create(sample("New")); }).kind(), Kind::readOnly);
}

// On a read-only bind mount: read whole, opened as immutable, writes refused
// naming the file system, and nothing made beside it.
TEST_F(GarageTrust, AGarageOnAReadOnlyFileSystemIsRead)
{
    // The reverse of the test before: there root is handed on to another user, here anyone but
    // root skips.
    if (!isRoot())
        GTEST_SKIP() << "mounting a read-only file system needs root";
    const fs::path source = dir / "source", mounted = dir / "mounted";
    // Made through the source folder while it can be written; the child then reaches the same file
    // through the mount.
    makeGarage(source / "garage.sqlite", 3);
    fs::create_directories(mounted);
    // The child sends its findings back as text and the parent checks them. Mounts are made
    // private first, so that none spreads to the parent's namespace. The read-only flag takes a
    // second call, since Linux ignores it when a bind mount is first made.
    const std::string report = inChild(
        [&]() -> std::string {
            // A mount namespace of its own, so that nothing outlives the child.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(source.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return std::string("skip: cannot mount here: ") + std::strerror(errno);
            const fs::path f = mounted / "garage.sqlite";
            std::string out;
            for (const bool onlyToRead : {true, false}) {
                Garage g(f, onlyToRead ? onlyReading() : garage::Options{});
                // Gives one line for each way of opening. The first reads "3 listed, read-only;
                // save: ..." and the second has a colon and the reason after "read-only", which is
                // how the checks below tell them apart.
                out += std::to_string(g.list().size()) + " listed, " + (g.readOnly() ? "read-only" : "writable");
                if (!onlyToRead)
                    out += ": " + g.whyReadOnly();
                out += "; save: " + outcome([&] { g.create(sample("New")); }) + "\n";
            }
            // Listed inside the child, as the mount exists only in its namespace; the parent sees
            // an empty folder there.
            return out + "beside it: " + listing(mounted);
        },
        false);
    if (report.starts_with("skip: "))
        GTEST_SKIP() << report;
    const std::string f = quotedPath(mounted / "garage.sqlite");
    EXPECT_NE(report.find("3 listed, read-only; save: "), std::string::npos) << report;
    EXPECT_NE(report.find("3 listed, read-only: The garage file " + f + " is on a read-only file system"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("copy it to a folder you can write"), std::string::npos) << report;
    EXPECT_NE(report.find("beside it: garage.sqlite"), std::string::npos) << report;
    // The mount shows this same folder, so a file made through it would turn up here. The
    // comparison is exact and allows no other name.
    EXPECT_EQ(listing(source), "garage.sqlite");
}

// Root makes what another user would plant beside a shared data folder (a
// sticky, world-writable one); nobody then imports and lists there. Each
// plant is refused, named, and left as it was; nobody's own link is used.
TEST_F(GarageTrust, NothingAnotherUserOwnsOrPlantedIsUsed)
{
    if (!isRoot())
        GTEST_SKIP() << "making another user's files needs root";
    // Nobody must be able to pass through the scratch folder to reach the shared one, or each case
    // would fail on the way there instead of at its plant.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    // lchown changes a link itself and not its target. The mode is left alone for a link because
    // fs::permissions follows it and would change the target.
    const auto nobodys = [](const fs::path& p, fs::perms mode) {
        ASSERT_EQ(::lchown(p.c_str(), kNobody, kNobody), 0);
        if (!fs::is_symlink(p))
            fs::permissions(p, mode);
    };
    const fs::perms open = fs::perms::all;
    const fs::perms own = fs::perms::owner_all;
    struct Case {
        const char* what;
        // theirs is a path outside the shared folder. Its folder exists by then but the file does
        // not, unless the plant makes it.
        std::function<void(const fs::path& shared, const fs::path& theirs)> plant;
        const char* named; // under the shared folder
        const char* says;
    };
    const Case cases[] = {
        {"a link to no file yet as the garage file",
         [&](const fs::path& s, const fs::path& theirs) {
             // The folder is nobody's own and private, so the link, still root's, is the one thing
             // wrong. Creating a garage through it would make a file at theirs, which the
             // comparison at the end would catch.
             fs::create_directory(s / "veltrane");
             nobodys(s / "veltrane", own);
             fs::create_symlink(theirs, s / "veltrane/garage.sqlite");
         },
         "veltrane/garage.sqlite", "is a link made by another user"},
        {"a link to another user's garage as the garage file",
         [&](const fs::path& s, const fs::path& theirs) {
             makeGarage(theirs, 1);
             // Leaves mode 0666, so the file system would let nobody write this garage; the
             // refusal has to come from who owns the link.
             fs::permissions(theirs, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                         ~fs::perms::others_exec);
             fs::create_directory(s / "veltrane");
             nobodys(s / "veltrane", own);
             fs::create_symlink(theirs, s / "veltrane/garage.sqlite");
         },
         "veltrane/garage.sqlite", "is a link made by another user"},
        {"a garage folder another user made",
         [&](const fs::path& s, const fs::path& theirs) {
             // Still root's, as it is not passed to nobodys, though open to all. The link inside
             // is wrong as well, but the folder is the one to be named.
             fs::create_directory(s / "veltrane");
             fs::permissions(s / "veltrane", open);
             fs::create_symlink(theirs, s / "veltrane/garage.sqlite");
         },
         "veltrane", "belongs to another user"},
        {"a link as the garage folder",
         [&](const fs::path& s, const fs::path& theirs) {
             fs::create_directories(theirs.parent_path() / "folder");
             // The target is open to everyone, so the link's owner and not a lack of permission
             // must be the reason given.
             fs::permissions(theirs.parent_path() / "folder", open);
             fs::create_directory_symlink(theirs.parent_path() / "folder", s / "veltrane");
         },
         "veltrane", "is a link made by another user"},
        {"a garage folder others may write",
         [&](const fs::path& s, const fs::path&) {
             fs::create_directory(s / "veltrane");
             // The owner is right and only the mode is wrong. It is set explicitly, since the
             // umask takes bits off a folder as it is created.
             nobodys(s / "veltrane", open);
         },
         "veltrane", "can be written by other users (mode 0777)"},
        {"a shared sticky folder as the garage folder",
         [&](const fs::path& s, const fs::path&) {
             fs::create_directory(s / "veltrane");
             // The sticky bit stops users from removing each other's files but not from adding new
             // ones, so the folder is still refused, with its own wording.
             nobodys(s / "veltrane", open | fs::perms::sticky_bit);
         },
         "veltrane", "is a shared folder other users can add files to (mode 1777)"},
        {"another user's garage file in the user's folder",
         [&](const fs::path& s, const fs::path&) {
             // makeGarage creates the folder too. Only the folder is then given to nobody, and the
             // file stays root's.
             makeGarage(s / "veltrane/garage.sqlite", 1);
             nobodys(s / "veltrane", own);
         },
         "veltrane/garage.sqlite", "belongs to another user"},
        {"a -shm another user left",
         [&](const fs::path& s, const fs::path&) {
             makeGarage(s / "veltrane/garage.sqlite", 1);
             nobodys(s / "veltrane", own);
             nobodys(s / "veltrane/garage.sqlite", fs::perms::owner_read | fs::perms::owner_write);
             // Written after the garage is closed, so that it is not removed with it, and left as
             // root's while the folder and the garage file are nobody's.
             std::ofstream(s / "veltrane/garage.sqlite-shm") << std::string(32768, '\0');
         },
         "veltrane/garage.sqlite-shm", "belongs to another user (root), so the garage is not used. Once no "
                                       "Veltrane has the garage open, remove it"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path row = dir / std::to_string(n++);
        const fs::path shared = row / "shared", theirs = row / "theirs" / "garage.sqlite";
        fs::create_directories(shared);
        fs::create_directories(theirs.parent_path());
        fs::permissions(row, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
        c.plant(shared, theirs);
        // The marker tells a file that is missing from one that is empty, so a file newly made at
        // theirs also fails the comparison.
        const std::string theirsBefore = fs::exists(theirs) ? bytes(theirs) : "<none>";
        const std::string report = asNobody([&] {
            ::setenv("XDG_DATA_HOME", shared.c_str(), 1);
            // Asked for after XDG_DATA_HOME is set, so that the default path falls inside this
            // case's shared folder.
            const fs::path f = Garage::defaultPath();
            return outcome([&] {
                       Garage g(f);
                       g.importSetups({sample("Mine")});
                   }) +
                   "\n" + outcome([&] {
                       // Opening to read must be refused as well: what another user planted is not
                       // even listed.
                       Garage g(f, onlyReading());
                       g.list();
                   });
        });
        const std::string named = quotedPath(shared / c.named);
        const auto said = report.find('\n');
        ASSERT_NE(said, std::string::npos) << report;
        // The report holds two outcomes parted by a newline, the import and the listing. Both must
        // name the same path for the same reason.
        for (const std::string& line : {report.substr(0, said), report.substr(said + 1)}) {
            EXPECT_NE(line.find(named + " " + c.says), std::string::npos) << line;
            // The advice depends on the plant. A left -shm can be removed, so a command with "rm "
            // is expected; the other cases must mention XDG_DATA_HOME.
            EXPECT_NE(line.find(std::string(c.named).ends_with("-shm") ? "rm " : "XDG_DATA_HOME"), std::string::npos)
                << line;
        }
        EXPECT_EQ(fs::exists(theirs) ? bytes(theirs) : "<none>", theirsBefore) << "another user's file was written";
    }

    // The user's own link to a garage of the user's own is followed.
    const fs::path shared = dir / "own" / "shared", mine = dir / "own" / "mine";
    fs::create_directories(shared / "veltrane");
    fs::create_directories(mine);
    fs::permissions(dir / "own", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    // Both folders are private to nobody, so nothing but the link itself is left to be judged.
    nobodys(shared / "veltrane", own);
    nobodys(mine, own);
    fs::create_symlink(mine / "garage.sqlite", shared / "veltrane/garage.sqlite");
    // The link was made by root and has to change hands to count as the user's own. Its target
    // does not exist yet, which is no hindrance as lchown does not follow it.
    nobodys(shared / "veltrane/garage.sqlite", own);
    EXPECT_EQ(asNobody([&] {
                  ::setenv("XDG_DATA_HOME", shared.c_str(), 1);
                  return outcome([&] {
                      Garage g(Garage::defaultPath());
                      g.importSetups({sample("Mine")});
                  });
              }),
              "ok");
    // The import created the garage at the link's target, which shows that the link was followed
    // and not replaced by a file.
    EXPECT_TRUE(fs::is_regular_file(mine / "garage.sqlite"));
}

} // namespace
} // namespace garagetest
