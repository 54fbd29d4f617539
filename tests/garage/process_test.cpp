// The store with several processes: two saving and deleting at once, and
// processes killed at chosen or random points of a save, an import or a
// migration. Whatever was committed before stays whole; the interrupted
// change is whole or absent.
#include "scratch.h"

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace garagetest {
namespace {

using garage::Garage;

struct Child {
    pid_t pid;
    int report;   // what the child says went wrong; empty when nothing
    int progress; // one byte per finished step, where the child reports any
};

// Runs body in a child process. body returns what went wrong, "" for nothing.
Child spawn(const std::function<std::string(int progress)>& body)
{
    // Both pipes exist before the fork, so parent and child inherit them and then each closes the
    // ends it does not use. The parent has to drop the write ends: a read reports the end only
    // when no process holds one, so finish() would otherwise wait forever.
    int report[2], progress[2];
    EXPECT_EQ(::pipe(report), 0);
    EXPECT_EQ(::pipe(progress), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::close(progress[0]);
        std::string wrong;
        try {
            wrong = body(progress[1]);
        } catch (const std::exception& e) {
            wrong = e.what();
        }
        // An empty report writes no bytes. The child leaves through _exit, so it neither returns
        // into the rest of the test program nor runs exit handlers and destructors copied from the
        // parent.
        [[maybe_unused]] auto n = ::write(report[1], wrong.data(), wrong.size());
        ::_exit(wrong.empty() ? 0 : 1);
    }
    ::close(report[1]);
    ::close(progress[1]);
    return {pid, report[0], progress[0]};
}

// The status is the raw word from waitpid, to be read through killed() and exitedCleanly().
struct Ending {
    int status;
    std::string report;
};

// Collects a child's report, closes both pipes and reaps the process, so it may be called once for
// a Child. Progress bytes are not read here; a caller that wants them has to take them before.
Ending finish(const Child& c)
{
    std::string text;
    char buf[512];
    // Reading comes before waitpid, since a child whose report fills the pipe could not exit until
    // someone reads. A killed child ends the loop too, because the kernel closes its end.
    for (ssize_t n; (n = ::read(c.report, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(c.report);
    ::close(c.progress);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    return {status, text};
}

// Accepts SIGKILL alone, so that a crash by another signal, such as a segmentation fault, is not
// mistaken for a planned kill.
bool killed(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool exitedCleanly(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Options whose step hook kills the process at the killAt-th step.
garage::Options killingAt(long killAt)
{
    // The counter lives behind a shared pointer, so it outlasts this function and copies of the
    // hook count together. With killAt 3, two calls pass and the third kills; when the operation
    // takes fewer steps, it finishes undisturbed.
    auto steps = std::make_shared<long>(0);
    return {.busyTimeout = std::chrono::milliseconds(5000), .stepHook = [steps, killAt] {
                if (++*steps == killAt)
                    ::raise(SIGKILL);
            }};
}

using GarageProcesses = ScratchFolder;

TEST_F(GarageProcesses, TwoProgramsSavingAndDeletingAtOnceLoseNothing)
{
    constexpr int kRounds = 200;
    // No byte is sent through this pipe. Each child blocks in read until the last write end is
    // closed, which is why it first closes the copy of gate[1] it inherited; keeping it would make
    // the child wait on itself.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<Child> children;
    for (int p = 0; p < 2; ++p) {
        children.push_back(spawn([&, p](int) -> std::string {
            ::close(gate[1]);
            char c;
            [[maybe_unused]] auto n = ::read(gate[0], &c, 1); // both start when the gate closes
            Garage g(garage::Garage::defaultPath());
            for (int i = 0; i < kRounds; ++i) {
                // The process number is part of the name, so the two children never compete for
                // the same one.
                const std::string name = "P" + std::to_string(p) + " " + std::to_string(i);
                const std::int64_t id = g.create(sample(name, i));
                g.save(id, sample(name, i + 1));
                // Odd rounds delete the setup and every second of those restores it. Round 1 stays
                // deleted, round 3 comes back, and rounds 0 and 2 are only created and saved.
                if (i % 2 == 1)
                    g.remove(id);
                if (i % 4 == 3)
                    g.restore(id);
            }
            return "";
        }));
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (const Child& c : children) {
        const Ending e = finish(c);
        EXPECT_TRUE(exitedCleanly(e.status)) << e.report;
        EXPECT_EQ(e.report, "");
    }

    Garage g(file());
    // Of 200 rounds per process the 50 with i % 4 == 1 stay deleted, which leaves 2 * 150 = 300
    // listed and 2 * 50 = 100 deleted.
    EXPECT_EQ(g.list().size(), 2u * (kRounds - kRounds / 4));
    EXPECT_EQ(g.deleted().size(), 2u * (kRounds / 4));
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < kRounds; ++i) {
            const std::string name = "P" + std::to_string(p) + " " + std::to_string(i);
            // A setup left deleted is looked up by name among the deleted ones when find gives
            // nothing.
            std::optional<std::int64_t> id = g.find(name);
            if (!id) {
                for (const auto& s : g.deleted())
                    if (s.name == name)
                        id = s.id;
            }
            ASSERT_TRUE(id) << name;
            const auto history = g.history(*id);
            // Create and save make two revisions, a removal adds the third and a restore the
            // fourth.
            const std::size_t revisions = i % 4 == 1 ? 3 : i % 4 == 3 ? 4 : 2;
            ASSERT_EQ(history.size(), revisions) << name;
            EXPECT_EQ(history[0].setup, sample(name, i)) << name;
            EXPECT_EQ(history[1].setup, sample(name, i + 1)) << name;
            // The history runs from oldest to newest. Removing and restoring add entries that
            // carry the last saved setup on, so only the deleted mark differs at the end.
            EXPECT_EQ(history.back().deleted, i % 4 == 1) << name;
            EXPECT_EQ(history.back().setup, sample(name, i + 1)) << name;
        }
    }
    EXPECT_EQ(sql(file(), "PRAGMA integrity_check"), "ok");
}

// Kill points from the first step of the engine onwards, each about a third
// further than the last, until the child gets through: every stretch of the
// operation is hit, in a bounded number of runs.
template <class Run, class Check>
void killAtGrowingPoints(Run run, Check check)
{
    bool through = false;
    // The points run 1, 2, 3, 5, 7, 10, 14, 19 and so on. The upper bound ends the loop if no run
    // ever gets through, which the last expectation then reports.
    for (long at = 1; !through && at < 100000000; at += 1 + at / 3) {
        // The hook is made inside the child, so each run counts its steps from zero. Steps taken
        // while the garage is opened count as well as those of the operation itself.
        const Ending e = finish(spawn([&](int) { return run(killingAt(at)); }));
        through = exitedCleanly(e.status);
        ASSERT_TRUE(through || killed(e.status)) << "step " << at << ": " << e.report;
        check(at, through);
        // A failed ASSERT inside check returns from check only, so the loop has to look for it and
        // stop by itself.
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_TRUE(through);
}

TEST_F(GarageProcesses, KilledDuringASaveKeepsEverySetupWhole)
{
    std::int64_t target;
    {
        // The block closes this garage before the first child is forked; an SQLite connection must
        // not be carried across a fork.
        Garage g(file());
        for (int k = 0; k < 20; ++k)
            g.create(sample("Kept " + std::to_string(k), k));
        target = g.create(sample("Target"));
    }
    // Its notes differ from those of the setup created as target, so a lost save cannot pass for
    // one that took.
    auto intended = [](long at) {
        garage::Setup s = sample("Target", static_cast<int>(at % 97));
        s.notes = "attempt " + std::to_string(at);
        return s;
    };
    // What the target's history is known to hold, starting with the one from its creation. The
    // file is not reset between runs, so this count carries over and growth by one shows that the
    // interrupted save was committed.
    std::size_t revisions = 1;
    int absent = 0;
    killAtGrowingPoints(
        [&](garage::Options o) {
            Garage g(garage::Garage::defaultPath(), o);
            g.save(target, intended(0));
            return std::string();
        },
        [&](long at, bool through) {
            ASSERT_EQ(sql(file(), "PRAGMA integrity_check"), "ok") << "step " << at;
            Garage g(file());
            for (int k = 0; k < 20; ++k)
                ASSERT_EQ(g.load(*g.find("Kept " + std::to_string(k))).setup, sample("Kept " + std::to_string(k), k));
            const auto history = g.history(target);
            ASSERT_TRUE(history.size() == revisions || history.size() == revisions + 1) << "step " << at;
            if (history.size() == revisions + 1) {
                EXPECT_EQ(history.back().setup, intended(0)) << "step " << at;
                ++revisions;
            } else {
                ++absent;
            }
            if (through) {
                // When the child got through, save had returned, so its setup has to be the newest
                // whatever the earlier kills left.
                EXPECT_EQ(history.back().setup, intended(0));
            }
        });
    EXPECT_GT(absent, 5); // the kills fell inside the save, not only after it
}

TEST_F(GarageProcesses, KilledDuringAnImportKeepsAllOrNone)
{
    {
        Garage g(file());
        g.create(sample("Kept"));
    }
    auto batch = [](long at) {
        std::vector<garage::Setup> setups;
        for (int j = 0; j < 20; ++j)
            setups.push_back(sample("Batch " + std::to_string(at) + " " + std::to_string(j), j));
        return setups;
    };
    // Numbers the batches. It changes only in the parent after a check, and a child gets the value
    // current at its fork, so each attempt imports names no earlier one used.
    long currentAt = 0;
    int none = 0, all = 0;
    killAtGrowingPoints(
        [&](garage::Options o) {
            Garage g(garage::Garage::defaultPath(), o);
            g.importSetups(batch(currentAt));
            return std::string();
        },
        [&](long at, bool) {
            ASSERT_EQ(sql(file(), "PRAGMA integrity_check"), "ok") << "step " << at;
            Garage g(file());
            ASSERT_EQ(g.load(*g.find("Kept")).setup, sample("Kept"));
            // The space at the end keeps batch 1 from also finding the setups of batch 10.
            const auto found = g.list("Batch " + std::to_string(currentAt) + " ");
            ASSERT_TRUE(found.empty() || found.size() == 20) << "step " << at << ": " << found.size();
            ++(found.empty() ? none : all);
            // The number after the last space is the k the setup was made with: "Batch 4 17" is
            // compared with sample(name, 17).
            for (const auto& s : found)
                EXPECT_EQ(g.load(s.id).setup.inputs, sample(s.name, std::stoi(s.name.substr(s.name.rfind(' ') + 1))).inputs);
            ++currentAt;
        });
    EXPECT_GT(none, 5);
    EXPECT_GE(all, 1);
}

TEST_F(GarageProcesses, KilledDuringAMigrationLeavesTheOldLayoutOrTheNewWhole)
{
    constexpr int kSetups = 30;
    long round = 0;
    // Each round has a file of its own, because a file that was migrated once cannot show the
    // migration again.
    auto fileOf = [&](long r) { return dir / ("round" + std::to_string(r)) / "garage.sqlite"; };
    makeLayout1(fileOf(0), kSetups);
    int old = 0, migrated = 0;
    killAtGrowingPoints(
        [&](garage::Options o) {
            // Opening the garage is the whole operation under test, since the constructor does the
            // migration.
            Garage g(fileOf(round), o);
            return std::string();
        },
        [&](long at, bool) {
            const fs::path f = fileOf(round);
            ASSERT_EQ(sql(f, "PRAGMA integrity_check"), "ok") << "step " << at;
            const std::string version = sql(f, "PRAGMA user_version");
            const std::string current = std::to_string(garage::kSchemaVersion);
            // A version between the two fails, so a migration across several layouts has to be
            // committed as one change.
            ASSERT_TRUE(version == "1" || version == current) << "step " << at;
            ++(version == "1" ? old : migrated);
            if (version == current) {
                // The copy of the old file has to be complete by the time the new version is
                // visible: 30 setups with two revisions each make 60.
                const fs::path copy = f.string() + ".v1.bak";
                ASSERT_TRUE(fs::exists(copy)) << "step " << at;
                EXPECT_EQ(sql(copy, "SELECT count(*) FROM revisions"), std::to_string(2 * kSetups));
            }
            {
                Garage g(f); // finishes what was begun
                const auto listed = g.list();
                ASSERT_EQ(listed.size(), static_cast<std::size_t>(kSetups)) << "step " << at;
                for (const auto& s : listed) {
                    // The names are "Old " and a number, so the text from the fifth character on
                    // gives k.
                    const int k = std::stoi(s.name.substr(4));
                    const auto history = g.history(s.id);
                    ASSERT_EQ(history.size(), 2u);
                    EXPECT_EQ(history[0].setup, layout1Setup(k, 1)) << "step " << at;
                    EXPECT_EQ(history[1].setup, layout1Setup(k, 2)) << "step " << at;
                }
            }
            ++round;
            makeLayout1(fileOf(round), kSetups);
        });
    EXPECT_GT(old, 5);
    EXPECT_GE(migrated, 1);
}

// Kills at moments the engine's steps cannot reach, such as inside a write
// to the disk: at random times while a child saves without pause. What the
// child was told is saved must be there, and at most the save under way too.
TEST_F(GarageProcesses, KilledAtRandomMomentsKeepsEveryConfirmedSave)
{
    std::int64_t target;
    {
        Garage g(file());
        target = g.create(sample("Target"));
    }
    auto intended = [](std::size_t revision) { return sample("Target", static_cast<int>(revision)); };
    // The fixed seed repeats the same delays in each run, though where in a save the kill lands
    // still depends on scheduling.
    std::mt19937 random(20261215);
    std::size_t revisions = 1;
    for (int round = 0; round < 12; ++round) {
        const std::size_t start = revisions;
        const Child c = spawn([&](int progress) -> std::string {
            Garage g(garage::Garage::defaultPath());
            for (std::size_t r = start + 1;; ++r) {
                g.save(target, intended(r));
                // The byte goes out only after save has returned, so it confirms that save. A kill
                // between the two leaves one saved revision without its byte.
                if (::write(progress, "s", 1) != 1)
                    return "cannot report";
            }
        });
        char byte;
        // Waiting for the first byte keeps the kill from landing before the first save is done.
        // That byte is why confirmed starts at 1.
        ASSERT_EQ(::read(c.progress, &byte, 1), 1); // saving is under way
        std::size_t confirmed = 1;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(c.pid, SIGKILL);
        // Bytes the child wrote before it died stay in the pipe. They are counted here, before
        // finish() closes it.
        for (ssize_t n; (n = ::read(c.progress, &byte, 1)) > 0;)
            ++confirmed;
        const Ending e = finish(c);
        ASSERT_TRUE(killed(e.status)) << e.report;

        ASSERT_EQ(sql(file(), "PRAGMA integrity_check"), "ok");
        Garage g(file());
        const auto history = g.history(target);
        // With start 1 and three bytes read, the history must hold 4 revisions, or 5 if one more
        // save was committed without being confirmed.
        ASSERT_GE(history.size(), start + confirmed) << "round " << round;
        ASSERT_LE(history.size(), start + confirmed + 1) << "round " << round;
        // Index 0 is skipped because it is the setup as created. Index r holds revision r + 1,
        // which was saved as intended(r + 1).
        for (std::size_t r = 1; r < history.size(); ++r)
            ASSERT_EQ(history[r].setup, intended(r + 1)) << "revision " << r + 1;
        // An unconfirmed save that was found counts too, so the next child numbers its setups from
        // what the file really holds.
        revisions = history.size();
    }
}

} // namespace
} // namespace garagetest
