// The store against the file system: refusals with their messages, and that
// replacing the file never loses or changes more than it should.

#include "settings/inifile.h"
#include "settings/initext.h"

#include "fsfixture.h"
#include "syscallspy.h"

#include <csignal>
#include <optional>
#include <ostream>

#include <sys/resource.h>

namespace {

using namespace fstest;
using settings::IniFile;
using settings::kMaxFileSize;

// Runs the settings store against real files, directories and links in a scratch folder made anew
// for each test, and compares failure messages, file bytes and the folder listing. A typical test
// prepares the path, loads a store, changes a value in memory and calls updateFile, which alone is
// expected to touch the disk. Where permissions or process limits matter, the store runs in a
// forked child that returns its findings as one text. The parent checks that text, since a failed
// expectation inside the child would be lost when it exits.
TEST_F(SettingsFileSystem, UnreadableFileRefusedWithReason)
{
    writeBytes(path, original);
    giveToNobody(dir);
    giveToNobody(path);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);

    const std::string report = inChild(Privilege::Dropped, [&] {
        return failureOf([&] { IniFile store(path); });
    });
    EXPECT_EQ(report, "Cannot open file \"" + path + "\". Permission denied");
}

TEST_F(SettingsFileSystem, DirectoryAtThePathRefusedWithReason)
{
    fs::create_directory(path);
    const std::string report = inChild(Privilege::Dropped, [&] {
        // On Linux a directory can be opened for reading and only the read fails, so checking the
        // opening alone would not give this message.
        return failureOf([&] { IniFile store(path); });
    });
    EXPECT_EQ(report, "Cannot open file \"" + path + "\". Is a directory");
}

TEST_F(SettingsFileSystem, MissingDirectoryReadsEmptyAndRefusesTheWrite)
{
    const std::string missing = (dir / "gone" / "dravomet.ini").native();
    IniFile store(missing);
    // A path that leads nowhere counts as an empty file when loading, so the default 0 comes back
    // and the error waits until the write.
    EXPECT_EQ(store.readInteger("Main", "Model", 0), 0);
    store.writeInteger("Main", "Model", 1);
    EXPECT_EQ(failureOf([&] { store.updateFile(); }),
              "Cannot create file \"" + missing + "\". No such file or directory");
    // The refused write must not create the folder "gone" either.
    EXPECT_EQ(listing(dir), "");
}

struct Refusal {
    const char* name;
    mode_t dirMode;
    // Also decides what the child reads first: 2 from the original text, or the default 0 where
    // there is no file.
    std::optional<mode_t> fileMode;  // none: there is no file yet
};

void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class WriteRefused : public SettingsFileSystem, public ::testing::WithParamInterface<Refusal> {};

// The write is refused with the reason, the old file (or its absence) stays,
// no temporary file is left, and the store keeps the new value: once the
// cause is gone the next write succeeds.
TEST_P(WriteRefused, KeepsFileAndStore)
{
    const Refusal& c = GetParam();
    if (c.fileMode) {
        writeBytes(path, original);
        giveToNobody(path);
        ASSERT_EQ(chmod(path.c_str(), *c.fileMode), 0);
    }
    giveToNobody(dir);
    // Comes after the file is written, because without root nothing could be created in a folder
    // with mode 0555.
    ASSERT_EQ(chmod(dir.c_str(), c.dirMode), 0);
    const std::string before = listing(dir);

    const std::string report = inChild(Privilege::Dropped, [&] {
        IniFile store(path);
        std::string out = "read " + std::to_string(store.readInteger("Main", "Model", 0)) + "\n";
        store.writeInteger("Main", "Model", 3);
        // failureOf turns the FileError into text, so the child carries on and can examine what
        // the refusal left behind.
        out += failureOf([&] { store.updateFile(); }) + "\n";
        out += "listing " + listing(dir) + "\n";
        out += c.fileMode ? (readBytes(path) == original ? "file kept\n" : "file changed\n")
                          : (fs::exists(path) ? "file created\n" : "no file\n");
        out += "holds " + std::to_string(store.readInteger("Main", "Model", 0)) + "\n";

        // The child can change both modes because it owns the folder and the file.
        if (chmod(dir.c_str(), 0755) != 0 || (c.fileMode && chmod(path.c_str(), 0644) != 0))
            return out + "cannot lift the refusal";
        // No value is set again here, so success shows that the refused change was still pending
        // in the store.
        return out + failureOf([&] { store.updateFile(); });
    });

    EXPECT_EQ(report, "read " + std::string(c.fileMode ? "2" : "0") + "\n"
                      + "Cannot create file \"" + path + "\". Permission denied\n"
                      + "listing " + before + "\n"
                      + (c.fileMode ? "file kept\n" : "no file\n")
                      + "holds 3\n"
                      + "no failure");
    // One expectation fits all cases: the comment line of the original is dropped on writing, and
    // a new file holds just this key.
    EXPECT_EQ(readBytes(path), "[Main]\r\nModel=3\r\n\r\n");
    EXPECT_EQ(listing(dir), "dravomet.ini");
}

// ReadOnlyFile has a writable folder, where a rename could replace the file despite its mode; the
// store must respect the file's own write bit. A writable file in a read-only folder is missing
// here because that write succeeds, as the InPlace cases show.
INSTANTIATE_TEST_SUITE_P(Cases, WriteRefused,
                         ::testing::Values(Refusal{"ReadOnlyFile", 0755, 0444},
                                           Refusal{"UnwritableDirectoryNoFile", 0555, std::nullopt},
                                           Refusal{"NeitherWritable", 0555, 0444}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileSystem, WriteFailingHalfWayKeepsTheOldFileWhole)
{
    writeBytes(path, original);
    constexpr rlim_t limit = 1024;

    // Privileges can stay, since the size limit binds root too. The child is needed because the
    // lowered limit would otherwise hold for the rest of the test run.
    const std::string report = inChild(Privilege::Kept, [&] {
        IniFile store(path);
        for (int i = 0; i < 200; ++i)
            store.writeInteger("Main", "Key" + std::to_string(i), i);
        // The write must pass the limit well before its end. The keys take 10*8 + 90*10 + 100*12 =
        // 2180 bytes, and section line, Model and closing empty line add 19, so 2199 exceeds 2048.
        if (store.text().size() <= 2 * limit)
            return std::string("store too small to fail half-way");
        // By default this signal kills the process. Ignored, it lets the write fail with EFBIG,
        // which the store can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fsize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fsize) != 0)
            return std::string("cannot limit the file size");
        return failureOf([&] { store.updateFile(); });
    });

    EXPECT_EQ(report, "Cannot create file \"" + path + "\". File too large");
    // The old bytes survive only if the new text was not written over them, and the listing then
    // shows that the partial copy was removed.
    EXPECT_EQ(readBytes(path), original);
    EXPECT_EQ(listing(dir), "dravomet.ini");
}

struct ValueWrite {
    const char* name;
    std::string before;
    std::int32_t model;
    // In SameLength "[Main]" with its line end takes 8 bytes and "Model=" 6, so the value is at
    // 14. With -1 the text grows from 35 to 36 bytes and everything from 14 on is written: 36 - 14
    // = 22. NotInItsForm first differs at 6, where CR replaces LF, and 19 - 6 = 13.
    const char* writes;  // to the file, as offset+length
};

void PrintTo(const ValueWrite& c, std::ostream* os)
{
    *os << c.name;
}

// Written in place, a file already in the program's form gets one write of
// the bytes that differ: the value alone where its length stays, else the
// value and what moves behind it. The offsets are counted by hand.
const ValueWrite valueWrites[] = {
    {"SameLength", "[Main]\r\nModel=2\r\n\r\n[Other]\r\na=b\r\n\r\n", 4, "14+1"},
    {"Unchanged", "[Main]\r\nModel=2\r\n\r\n[Other]\r\na=b\r\n\r\n", 2, "none"},
    {"SecondOfTwoSections", "[Main]\r\nModel=1\r\n\r\n[MAIN]\r\nModel=1\r\n\r\n", 3, "33+1"},
    {"OneDigitLonger", "[Main]\r\nModel=2\r\n\r\n[Other]\r\na=b\r\n\r\n", -1, "14+22"},
    {"OneDigitShorter", "[Main]\r\nModel=-1\r\n\r\n[Other]\r\na=b\r\n\r\n", 3, "14+21"},
    {"NotInItsForm", "[Main]\nModel=2\n", 4, "6+13"},
};

class InPlace : public SettingsFileSystem, public ::testing::WithParamInterface<ValueWrite> {};

TEST_P(InPlace, OnlyTheBytesThatDifferAreWritten)
{
    const ValueWrite& c = GetParam();
    writeBytes(path, c.before);
    giveToNobody(path);
    giveToNobody(dir);
    // With no new file possible in the folder, the store has to write into the existing one.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);

    const std::string report = inChild(Privilege::Dropped, [&] {
        IniFile store(path);
        store.writeInteger("Main", "Model", c.model);
        // Switched on only around the update, so loading the store and the check below stay out of
        // the record. The record lives in the child's memory and must be read there.
        syscallspy::recording = true;
        std::string out = failureOf([&] { store.updateFile(); }) + "\n";
        syscallspy::recording = false;
        // The offsets alone would not show a leftover tail: in OneDigitShorter the file must also
        // shrink from 36 to 35 bytes.
        out += (readBytes(path) == store.text() ? "file exact" : "file differs: " + readBytes(path)) + "\n";
        return out + "writes " + syscallspy::writesTo(path);
    });
    EXPECT_EQ(report, "no failure\nfile exact\nwrites " + std::string(c.writes));
}

INSTANTIATE_TEST_SUITE_P(Cases, InPlace, ::testing::ValuesIn(valueWrites),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeldWrite {
    const char* name;
    std::string before;
    std::int32_t model;
    const char* stopBefore;  // the call the writer is held and killed at
    bool becomesNew;         // the file then reads as the new text, else as the old
};

void PrintTo(const HeldWrite& c, std::ostream* os)
{
    *os << c.name;
}

// A hand-edited file loses its comment and spaces when written back, so the
// new text is shorter than the old one; a value one digit longer makes it
// longer.
const std::string handEdited = "; my car\r\n[Main]\r\nModel = 2\r\n\r\n[Other]\r\nkey = a long value\r\n";
const HeldWrite heldWrites[] = {
    {"ShorterAtTheTruncation", handEdited, 3, "ftruncate", true},
    {"ShorterBeforeItsWrite", handEdited, 3, "pwrite", false},
    {"LongerBeforeItsWrite", "[Main]\r\nModel=2\r\n\r\n", -1, "pwrite", false},
    {"LongerBeforeItsRoom", "[Main]\r\nModel=2\r\n\r\n", -1, "fallocate", false},
};

class HeldAndKilled : public SettingsFileSystem, public ::testing::WithParamInterface<HeldWrite> {};

// Written in place and killed while held before one of its steps, the file
// is the old text or the new one, with at most blank lines behind it, never
// a torn line.
TEST_P(HeldAndKilled, LeavesTheOldTextOrTheNew)
{
    const HeldWrite& c = GetParam();
    writeBytes(path, c.before);
    giveToNobody(path);
    giveToNobody(dir);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    IniFile expected(path);
    expected.writeInteger("Main", "Model", c.model);
    const std::string newText = expected.text();
    const std::string oldText = settings::IniText(c.before).text();
    ASSERT_NE(newText.size(), c.before.size());

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!dropPrivileges())
            _exit(3);
        try {
            IniFile store(path);
            store.writeInteger("Main", "Model", c.model);
            syscallspy::stopBefore = c.stopBefore;
            store.updateFile();
        } catch (...) {
            _exit(4);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    const bool held = WIFSTOPPED(status);
    kill(pid, SIGKILL);
    if (held)
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(held) << "the writer was never held before " << c.stopBefore << ", status " << status;

    const std::string now = readBytes(path);
    const std::string& whole = c.becomesNew ? newText : c.before;
    ASSERT_GE(now.size(), whole.size());
    EXPECT_EQ(now.substr(0, whole.size()), whole);
    const std::string behind = now.substr(whole.size());
    EXPECT_EQ(behind.find_first_not_of(c.becomesNew ? std::string("\r\n") : std::string(1, '\0')),
              std::string::npos)
        << "behind the text: " << ::testing::PrintToString(behind);
    EXPECT_EQ(settings::IniText(now).text(), c.becomesNew ? newText : oldText);
    // The next write leaves the new text alone.
    EXPECT_EQ(inChild(Privilege::Dropped, [&] {
                  IniFile store(path);
                  store.writeInteger("Main", "Model", c.model);
                  return failureOf([&] { store.updateFile(); });
              }),
              "no failure");
    EXPECT_EQ(readBytes(path), newText);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldAndKilled, ::testing::ValuesIn(heldWrites),
                         [](const auto& info) { return std::string(info.param.name); });

struct CapEdge {
    const char* name;
    // The filler is sized from this, so it must be at least 32, the bytes of the written text
    // without filler.
    std::size_t written;  // the size of the text written back
    bool refused;
};

void PrintTo(const CapEdge& c, std::ostream* os)
{
    *os << c.name;
}

class ReadCap : public SettingsFileSystem, public ::testing::WithParamInterface<CapEdge> {};

// A file under the cap grows when written back (CR LF for LF, an empty line
// after each section). What the next start would refuse is never written:
// the write is refused, the old file stays whole, and once the file has been
// cut down by hand the next write reads it again and succeeds.
TEST_P(ReadCap, NothingIsWrittenThatTheNextStartRefuses)
{
    const CapEdge& c = GetParam();
    // Written back: "[Main]" 8, "Model=4" 9, "" 2, "[Big]" 7, "x=" 2 + filler + 2, "" 2.
    const std::string filler(c.written - 32, 'f');
    const std::string before = "[Main]\nModel=1\n[Big]\nx=" + filler + "\n";
    // Writing adds 8 bytes: four CRs and two empty lines of 2. The larger case, one byte over the
    // cap when written, therefore starts at the cap minus 7 and can still be loaded.
    ASSERT_LE(before.size(), kMaxFileSize - 7);
    writeBytes(path, before);

    IniFile store(path);
    EXPECT_EQ(store.readInteger("Main", "Model", 0), 1);
    store.writeInteger("Main", "Model", 4);
    // Guards the hand count of 32; if the written form changed, the cases would miss the edge
    // without notice.
    ASSERT_EQ(store.text().size(), c.written);
    const std::string failure = failureOf([&] { store.updateFile(); });
    if (!c.refused) {
        EXPECT_EQ(failure, "no failure");
        EXPECT_EQ(readBytes(path).size(), kMaxFileSize);
        // A fresh store must accept the file just written, which shows that a size equal to the
        // cap is allowed both ways.
        EXPECT_EQ(IniFile(path).readInteger("Main", "Model", 0), 4);
        return;
    }
    // This reason is the store's own and differs from the system's plain "File too large" in the
    // test of the file size limit.
    EXPECT_EQ(failure, "Cannot create file \"" + path + "\". File too large for a settings file, over 4 MiB");
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(listing(dir), "dravomet.ini");

    // Refused again as it stands; cut down, the file is read again.
    EXPECT_EQ(failureOf([&] { store.updateFile(); }), failure);
    writeBytes(path, "[Main]\nModel=1\n[Big]\nx=short\n");
    EXPECT_EQ(failureOf([&] { store.updateFile(); }), "no failure");
    // x=short comes from the file and Model=4 from the pending change, so the store has merged the
    // two and not written its earlier text with the long filler.
    EXPECT_EQ(readBytes(path), "[Main]\r\nModel=4\r\n\r\n[Big]\r\nx=short\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadCap,
                         ::testing::Values(CapEdge{"WrittenAtTheCap", kMaxFileSize, false},
                                           CapEdge{"WrittenOneByteOver", kMaxFileSize + 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LinkCase {
    const char* name;
    // A target starting with "/" is put behind the scratch folder's path, whose random part is
    // unknown when the table is built. Other targets are used as they stand.
    std::vector<std::pair<const char*, const char*>> links;  // name in dir -> target text
    const char* target;                                      // the file written, relative to dir
    bool targetExists;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class SymbolicLink : public SettingsFileSystem, public ::testing::WithParamInterface<LinkCase> {};

// The link stays a link, pointing where it pointed, and the file it leads to
// receives the content.
TEST_P(SymbolicLink, StaysAndItsTargetIsReplaced)
{
    const LinkCase& c = GetParam();
    // The target gets a folder of its own, so that the listing at the end shows anything left
    // beside it.
    fs::create_directory(dir / "real");
    if (c.targetExists)
        writeBytes(dir / c.target, original);
    for (const auto& [name, to] : c.links) {
        const std::string text = std::string(to).starts_with("/") ? (dir.native() + to) : to;
        // A link may be made before its target exists: Chain creates the link to "second" first,
        // and in Dangling the target appears only with the write.
        fs::create_symlink(text, dir / name);
    }

    IniFile store(path);
    EXPECT_EQ(store.readInteger("Main", "Model", 0), c.targetExists ? 2 : 0);
    store.writeInteger("Main", "Model", 4);
    store.updateFile();

    for (const auto& [name, to] : c.links) {
        // Renaming a new file onto the link itself would leave a plain file here. ASSERT stops the
        // test then, as read_symlink would throw.
        ASSERT_TRUE(fs::is_symlink(dir / name)) << name;
        const std::string text = std::string(to).starts_with("/") ? (dir.native() + to) : to;
        // Compares the stored text, not where it leads, so rewriting real/../real/target.ini in a
        // shorter form would fail too.
        EXPECT_EQ(fs::read_symlink(dir / name).native(), text);
    }
    EXPECT_EQ(readBytes(dir / c.target), "[Main]\r\nModel=4\r\n\r\n");
    EXPECT_EQ(listing(dir / "real"), fs::path(c.target).filename().native());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SymbolicLink,
    ::testing::Values(LinkCase{"Relative", {{"dravomet.ini", "real/target.ini"}}, "real/target.ini", true},
                      LinkCase{"Absolute", {{"dravomet.ini", "/real/target.ini"}}, "real/target.ini", true},
                      LinkCase{"Chain",
                               {{"dravomet.ini", "second"}, {"second", "real/../real/target.ini"}},
                               "real/target.ini",
                               true},
                      LinkCase{"Dangling", {{"dravomet.ini", "real/new.ini"}}, "real/new.ini", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileSystem, LinkLoopRefused)
{
    // The link names itself, so resolving it cannot end.
    fs::create_symlink("dravomet.ini", path);
    // The store starts from given text, so that the update is the step that meets the loop.
    IniFile store = IniFile::fromText(path, "");
    store.writeInteger("Main", "Model", 1);
    EXPECT_EQ(failureOf([&] { store.updateFile(); }),
              "Cannot create file \"" + path + "\". Too many levels of symbolic links");
    EXPECT_EQ(listing(dir), "dravomet.ini");
}

TEST_F(SettingsFileSystem, ReplacedFileKeepsModeAndOwner)
{
    // 0660 and 0666 have bits that a usual creation mask removes: under 022 a new file asked for
    // with 0666 gets 0644. The store must therefore set the mode itself.
    for (const mode_t mode : {0600, 0640, 0604, 0660, 0666, 0700, 02640}) {
        // The trace shows the mode in decimal, so 0600 appears as 384 and 02640 as 1440.
        SCOPED_TRACE("mode " + std::to_string(mode));
        writeBytes(path, original);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        // As root, the file belongs to someone other than the running process, so a replacement
        // that simply kept its creator as owner would be noticed.
        const uid_t owner = isRoot() ? nobody : geteuid();
        const gid_t group = isRoot() ? nobody : getegid();
        if (isRoot()) {
            // On Linux this keeps the set-group-ID bit of 02640 because the group may not execute
            // the file. A mode such as 02750 would lose the bit here, before the store is
            // involved.
            ASSERT_EQ(chown(path.c_str(), owner, group), 0);
        }

        IniFile store(path);
        store.writeInteger("Main", "Model", 1);
        store.updateFile();

        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(readBytes(path), "[Main]\r\nModel=1\r\n\r\n");
        EXPECT_EQ(listing(dir), "dravomet.ini");
        // The next round needs a new file, free of this round's owner and mode.
        fs::remove(path);
    }
}

TEST_F(SettingsFileSystem, NewFileTakesTheCreationMask)
{
    // The mask belongs to the whole process and can only be learned by setting it, so the old one
    // is kept here and put back after the loop.
    const mode_t saved = umask(0);
    // The expected mode is 0666 without the bits of the mask: 027 leaves 0640. 0137 gives 0640 as
    // well, since its owner execute bit is not in 0666 anyway.
    for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {027, 0640}, {077, 0600}, {0, 0666}, {0137, 0640}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        umask(mask);
        IniFile store(path);
        store.writeInteger("Main", "Model", 1);
        store.updateFile();
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        // An existing file would keep its mode and hide the effect of the next mask.
        fs::remove(path);
    }
    umask(saved);
}

struct UnreadCase {
    const char* name;
    std::optional<mode_t> modeAtClose;  // none: the file is gone by then
    const char* written;                // "left": the file stays as it was
    // 1 only if the store took in the file's content at the second update, else the default 0.
    int kept;                           // Main/kept as the store holds it after
};

void PrintTo(const UnreadCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadAtStart : public SettingsFileSystem, public ::testing::WithParamInterface<UnreadCase> {};

// A file that could not be read at start is never written over blind: the
// close reads it again and keeps what it holds, or leaves it alone.
TEST_P(UnreadAtStart, CloseKeepsItsOtherContent)
{
    const UnreadCase& c = GetParam();
    // Deliberately not in the program's form, with spaces around "=" and no empty lines between
    // sections, so that any rewriting changes the bytes.
    const std::string handEdited = "[Other]\r\na = b\r\n[Main]\r\nModel=2\r\nkept=1\r\n[Last]\r\nz\r\n";
    writeBytes(path, handEdited);
    giveToNobody(dir);
    giveToNobody(path);
    // Writable but not readable: the system would allow overwriting, so holding back is up to the
    // store.
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);

    const std::string report = inChild(Privilege::Dropped, [&] {
        std::string out = failureOf([&] { IniFile opened(path); }) + "\n";
        // Opening has just failed, so the store is made without content and Model reads as 0, not
        // the 2 in the file.
        IniFile store = IniFile::unread(path);
        out += "read " + std::to_string(store.readInteger("Main", "Model", 0)) + "\n";
        store.writeInteger("Main", "Model", 4);
        store.writeInteger("New", "Key", -1);
        // Starts as true, so "left" can only come from updateFile returning false. Leaving an
        // unreadable file alone is not an exception.
        bool updated = true;
        out += failureOf([&] { updated = store.updateFile(); });
        out += updated ? " written\n" : " left\n";
        if (c.modeAtClose ? chmod(path.c_str(), *c.modeAtClose) != 0 : unlink(path.c_str()) != 0)
            return out + "cannot change the file";
        // Both values set before the first attempt must still be pending here.
        out += failureOf([&] { updated = store.updateFile(); });
        out += updated ? " written\n" : " left\n";
        out += "holds " + std::to_string(store.readInteger("Main", "kept", 0)) + "\n";
        return out;
    });

    const bool left = std::string(c.written) == "left";
    EXPECT_EQ(report, "Cannot open file \"" + path + "\". Permission denied\n"
                      "read 0\n"
                      "no failure left\n"
                      "no failure " + (left ? "left" : "written") + "\n"
                      "holds " + std::to_string(c.kept) + "\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    if (left) {
        // Must be checked before the chmod below, which lets the test read the file without root.
        EXPECT_EQ(st.st_mode & 07777, 0200u);
    }
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(readBytes(path), left ? handEdited : c.written);
    EXPECT_EQ(listing(dir), "dravomet.ini");
}

// In ReadableAtClose Model changes from 2 to 4 in its place, kept and the other sections survive,
// and [New] is added after [Last]. In GoneAtClose nothing is left to merge, so only the two set
// values are written.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadAtStart,
    ::testing::Values(UnreadCase{"StillUnreadable", 0200, "left", 0},
                      UnreadCase{"ReadableAtClose", 0600,
                                 "[Other]\r\na=b\r\n\r\n[Main]\r\nModel=4\r\nkept=1\r\n\r\n[Last]\r\nz\r\n\r\n"
                                 "[New]\r\nKey=-1\r\n\r\n",
                                 1},
                      UnreadCase{"GoneAtClose", std::nullopt, "[Main]\r\nModel=4\r\n\r\n[New]\r\nKey=-1\r\n\r\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
