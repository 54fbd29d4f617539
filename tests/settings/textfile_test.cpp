// The file half of the store: what it reads and writes for every kind of
// folder and file, what a replaced file keeps, and what a crash leaves.

#include "settings/textfile.h"

#include "fsfixture.h"
#include "syscallspy.h"

#include <array>
#include <csignal>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <iostream>

#include <sched.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>

namespace {

using namespace fstest;
using settings::kMaxFileSize;
using settings::readTextFile;
using settings::writeTextFile;

constexpr gid_t nogroup = 65534;

std::string tooLarge(const std::string& path)
{
    return "Cannot open file \"" + path + "\". File too large for a settings file, over 4 MiB";
}

// What reading the file gives, in one line.
std::string readReport(const std::string& path)
{
    std::optional<std::string> content;
    const std::string failure = failureOf([&] { content = readTextFile(path); });
    if (failure != "no failure")
        return failure;
    if (!content)
        return "no file";
    return content->size() <= 64 ? "read \"" + *content + "\"" : "read " + std::to_string(content->size()) + " bytes";
}

std::string writeReport(const std::string& path, const std::string& content)
{
    return failureOf([&] { writeTextFile(path, content); });
}

bool makeSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

void sizedFile(const std::string& path, off_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

bool unnamedFilesWork(const fs::path& dir)
{
    const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// ---- Reading ---------------------------------------------------------------

struct ReadKind {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::function<std::string(const std::string& path)> expected;
};

void PrintTo(const ReadKind& c, std::ostream* os)
{
    *os << c.name;
}

const ReadKind readKinds[] = {
    {"NoFile", [](const std::string&) {}, [](const std::string&) { return "no file"; }},
    {"RegularFile", [](const std::string& p) { writeBytes(p, "[Main]\r\nModel=2\r\n"); },
     [](const std::string&) { return "read \"[Main]\r\nModel=2\r\n\""; }},
    {"LinkToDevNull", [](const std::string& p) { fs::create_symlink("/dev/null", p); },
     [](const std::string&) { return "read \"\""; }},
    {"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
     [](const std::string& p) { return "Cannot open file \"" + p + "\". Not a regular file"; }},
    {"Socket", [](const std::string& p) { ASSERT_TRUE(makeSocket(p)); },
     [](const std::string& p) { return "Cannot open file \"" + p + "\". Not a regular file"; }},
    {"Directory", [](const std::string& p) { fs::create_directory(p); },
     [](const std::string& p) { return "Cannot open file \"" + p + "\". Is a directory"; }},
    {"LinkToEndlessDevice", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, tooLarge},
    {"HugeFile", [](const std::string& p) { sizedFile(p, off_t{1} << 40); }, tooLarge},
    {"LargestAllowed", [](const std::string& p) { sizedFile(p, kMaxFileSize); },
     [](const std::string&) { return "read " + std::to_string(kMaxFileSize) + " bytes"; }},
    {"OneByteOver", [](const std::string& p) { sizedFile(p, kMaxFileSize + 1); }, tooLarge},
};

class ReadKinds : public SettingsFileSystem, public ::testing::WithParamInterface<ReadKind> {};

// Nothing blocks (the child is ended after a minute if it does), and nothing
// but a regular file or a character device is read, up to the cap.
TEST_P(ReadKinds, ReadOrRefusedWithReason)
{
    const ReadKind& c = GetParam();
    c.make(path);
    EXPECT_EQ(inChild(Privilege::Dropped, [&] { return readReport(path); }), c.expected(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadKinds, ::testing::ValuesIn(readKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileSystem, FifoWithAWriterIsNotReadEither)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "[Main]\n", 7), 7);
    EXPECT_EQ(readReport(path), "Cannot open file \"" + path + "\". Not a regular file");
    char buffer[16];
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 7);
    close(writer);
    close(reader);
}

// ---- Writing what is not a regular file -------------------------------------

struct Special {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;  // nullptr: written
    std::function<bool(const std::string& path)> unchanged;
};

void PrintTo(const Special& c, std::ostream* os)
{
    *os << c.name;
}

bool linkTo(const std::string& p, const char* to)
{
    return fs::is_symlink(p) && fs::read_symlink(p) == to;
}

const Special specials[] = {
    {"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }, "Not a regular file",
     [](const std::string& p) { return fs::is_fifo(fs::symlink_status(p)); }},
    {"Socket", [](const std::string& p) { ASSERT_TRUE(makeSocket(p)); }, "Not a regular file",
     [](const std::string& p) { return fs::is_socket(fs::symlink_status(p)); }},
    {"Directory", [](const std::string& p) { fs::create_directory(p); }, "Is a directory",
     [](const std::string& p) { return fs::is_directory(fs::symlink_status(p)) && fs::is_empty(p); }},
    {"LinkToDevNull", [](const std::string& p) { fs::create_symlink("/dev/null", p); }, nullptr,
     [](const std::string& p) { return linkTo(p, "/dev/null") && fs::is_character_file("/dev/null"); }},
    {"LinkToFullDevice", [](const std::string& p) { fs::create_symlink("/dev/full", p); }, "No space left on device",
     [](const std::string& p) { return linkTo(p, "/dev/full") && fs::is_character_file("/dev/full"); }},
};

class WriteSpecial : public SettingsFileSystem, public ::testing::WithParamInterface<Special> {};

// A character device is written in place; nothing else that is not a
// regular file is written, replaced or waited on.
TEST_P(WriteSpecial, NeverReplaced)
{
    const Special& c = GetParam();
    c.make(path);
    const std::string before = listing(dir);
    const std::string expected =
        c.reason ? "Cannot create file \"" + path + "\". " + c.reason : std::string("no failure");
    EXPECT_EQ(inChild(Privilege::Dropped, [&] { return writeReport(path, "[Main]\r\nModel=1\r\n\r\n"); }), expected);
    EXPECT_TRUE(c.unchanged(path));
    EXPECT_EQ(listing(dir), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteSpecial, ::testing::ValuesIn(specials),
                         [](const auto& info) { return std::string(info.param.name); });

// With a reader waiting, the FIFO could be opened: it still gets nothing.
TEST_F(SettingsFileSystem, FifoWithAReaderGetsNothing)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writeReport(path, "[Main]\r\n"), "Cannot create file \"" + path + "\". Not a regular file");
    char buffer[16];
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 0);
    close(reader);
    EXPECT_TRUE(fs::is_fifo(path));
}

// As root, a device node of its own stays the node it was.
TEST_F(SettingsFileSystem, DeviceNodeWrittenInPlaceByRoot)
{
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs root): " << std::strerror(errno);
    EXPECT_EQ(inChild(Privilege::Kept, [&] { return writeReport(path, "[Main]\r\nModel=1\r\n\r\n"); }),
              "no failure");
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_EQ(listing(dir), "dravomet.ini");
}

// ---- Regular files a new file could not stand in for -------------------------

struct Keep {
    const char* name;
    bool needsRoot;
    // Prepares the folder and the file (holding `original`); returns why the
    // case cannot run here, or nothing.
    std::function<std::string(const fs::path& dir, const std::string& path)> make;
    // What must still hold after the writes; returns what went wrong, or "".
    std::function<std::string(const fs::path& dir, const std::string& path, const struct stat& before)> kept;
};

void PrintTo(const Keep& c, std::ostream* os)
{
    *os << c.name;
}

std::string attribute(const std::string& path, const char* name)
{
    std::array<char, 256> value{};
    const ssize_t n = getxattr(path.c_str(), name, value.data(), value.size());
    return n < 0 ? std::string("(none: ") + std::strerror(errno) + ")" : std::string(value.data(), static_cast<std::size_t>(n));
}

// An access ACL in the kernel's form: the owner rw, user `uid` r, the group
// r, mask r, others nothing.
std::string aclGranting(std::uint32_t uid)
{
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 4, uid}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    const std::uint32_t version = 2;
    std::string value(reinterpret_cast<const char*>(&version), sizeof version);
    for (const Entry& e : entries)
        value.append(reinterpret_cast<const char*>(&e), sizeof e);
    return value;
}

std::string sameOwner(const std::string& path, const struct stat& before)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return "gone";
    if (st.st_uid != before.st_uid || st.st_gid != before.st_gid)
        return "owner " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
    if ((st.st_mode & 07777) != (before.st_mode & 07777))
        return "mode " + std::to_string(st.st_mode & 07777);
    return "";
}

std::string sameFile(const std::string& path, const struct stat& before)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || st.st_ino != before.st_ino)
        return "another file";
    return sameOwner(path, before);
}

// The folder and the file become nobody's, who writes them in these tests.
bool giveAway(const fs::path& dir, const std::string& path)
{
    return !isRoot() || (chown(path.c_str(), nobody, nobody) == 0 && chown(dir.c_str(), nobody, nobody) == 0);
}

const Keep keeps[] = {
    {"ReadOnlyFolder", false,
     [](const fs::path& dir, const std::string& path) {
         if (!giveAway(dir, path))
             return "cannot give the files to nobody";
         return chmod(dir.c_str(), 0555) == 0 ? "" : "cannot lock the folder";
     },
     [](const fs::path&, const std::string& path, const struct stat& before) { return sameFile(path, before); }},
    {"StickyFolderOtherUsersFile", true,
     [](const fs::path& dir, const std::string& path) {
         return chmod(dir.c_str(), 01777) == 0 && chmod(path.c_str(), 0666) == 0 ? "" : "cannot set modes";
     },
     [](const fs::path&, const std::string& path, const struct stat& before) { return sameFile(path, before); }},
    {"OwnedByRootNogroup", true,
     [](const fs::path& dir, const std::string& path) {
         return chown(dir.c_str(), nobody, nogroup) == 0 && chown(path.c_str(), 0, nogroup) == 0
                        && chmod(path.c_str(), 0664) == 0
                    ? ""
                    : "cannot set owners";
     },
     [](const fs::path&, const std::string& path, const struct stat& before) { return sameOwner(path, before); }},
    {"HardLink", false,
     [](const fs::path& dir, const std::string& path) {
         if (!giveAway(dir, path))
             return "cannot give the files to nobody";
         return link(path.c_str(), (dir / "second.ini").c_str()) == 0 ? "" : "cannot link";
     },
     [](const fs::path& dir, const std::string& path, const struct stat& before) -> std::string {
         struct stat st {};
         if (stat((dir / "second.ini").c_str(), &st) != 0 || st.st_ino != before.st_ino || st.st_nlink != 2)
             return "second link lost";
         if (readBytes(dir / "second.ini") != readBytes(path))
             return "second link holds other content";
         return sameFile(path, before);
     }},
    {"ExtendedAttribute", false,
     [](const fs::path& dir, const std::string& path) -> std::string {
         if (!giveAway(dir, path))
             return "cannot give the files to nobody";
         if (setxattr(path.c_str(), "user.veltrane.origin", "by hand", 7, 0) != 0)
             return std::string("user.* attributes unsupported here: ") + std::strerror(errno);
         return "";
     },
     [](const fs::path&, const std::string& path, const struct stat& before) -> std::string {
         const std::string value = attribute(path, "user.veltrane.origin");
         return value == "by hand" ? sameOwner(path, before) : "attribute " + value;
     }},
    {"AccessControlList", false,
     [](const fs::path& dir, const std::string& path) -> std::string {
         if (!giveAway(dir, path))
             return "cannot give the files to nobody";
         const std::string acl = aclGranting(4242);
         if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
             return std::string("ACLs unsupported here: ") + std::strerror(errno);
         return "";
     },
     [](const fs::path&, const std::string& path, const struct stat& before) -> std::string {
         const std::string value = attribute(path, "system.posix_acl_access");
         return value == aclGranting(4242) ? sameOwner(path, before) : "ACL changed";
     }},
};

class KeepsTheFile : public SettingsFileSystem, public ::testing::WithParamInterface<Keep> {};

// Written as nobody, longer and then shorter than before: the content is
// exact each time, nothing is left beside it, and the file keeps what a
// new file could not have.
TEST_P(KeepsTheFile, WrittenExactly)
{
    const Keep& c = GetParam();
    if (c.needsRoot && !isRoot())
        GTEST_SKIP() << "needs root to give the file to another user";
    writeBytes(path, original);
    const std::string problem = c.make(dir, path);
    if (!problem.empty())
        GTEST_SKIP() << problem;
    const std::string others = listing(dir);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    const std::string longer = original + "[Other]\r\n" + std::string(3000, 'x') + "\r\n\r\n";
    const std::string shorter = "[Main]\r\nModel=4\r\n\r\n";
    const std::string report = inChild(Privilege::Dropped, [&] {
        std::string out = writeReport(path, longer) + "\n";
        out += (readBytes(path) == longer ? "longer exact" : "longer differs: " + readBytes(path)) + "\n";
        out += writeReport(path, shorter) + "\n";
        return out;
    });
    EXPECT_EQ(report, "no failure\nlonger exact\nno failure\n");
    EXPECT_EQ(readBytes(path), shorter);
    EXPECT_EQ(c.kept(dir, path, before), "");
    EXPECT_EQ(listing(dir), others);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepsTheFile, ::testing::ValuesIn(keeps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Links the kernel follows -------------------------------------------------

int protectedSymlinks()
{
    std::ifstream in("/proc/sys/fs/protected_symlinks");
    int value = -1;
    in >> value;
    return value;
}

struct PlantedLink {
    const char* name;
    uid_t owner;        // of the link; the folder is root's
    bool targetExists;  // the user's file it leads to
    bool followed;      // by the kernel, for the user
};

void PrintTo(const PlantedLink& c, std::ostream* os)
{
    *os << c.name;
}

const PlantedLink plantedLinks[] = {
    {"OtherUsersLink", 4242, true, false},
    {"OtherUsersLinkToNoFileYet", 4242, false, false},
    {"OwnLink", nobody, true, true},
    {"FolderOwnersLink", 0, true, true},
};

class PlantedInStickyFolder : public SettingsFileSystem, public ::testing::WithParamInterface<PlantedLink> {};

// In a sticky, world-writable folder the kernel follows a link only for the
// link's owner or the folder's. A link someone else planted as the settings
// file must not lead the store to a file of the user's: reading and writing
// are refused as for a file the user may not touch, and the file, the link
// and the user's folder stay as they were.
TEST_P(PlantedInStickyFolder, FollowedOnlyWhereTheKernelAllows)
{
    const PlantedLink& c = GetParam();
    if (!isRoot())
        GTEST_SKIP() << "needs root to plant a link owned by another user";
    if (protectedSymlinks() != 1)
        GTEST_SKIP() << "fs.protected_symlinks is not 1 here, so the kernel follows every link and there is "
                        "no refusal to keep (sysctl fs.protected_symlinks=1 to run this)";
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    const fs::path home = dir / "home";
    fs::create_directory(home);
    giveToNobody(home);
    const fs::path mine = home / "mine.ini";
    if (c.targetExists) {
        writeBytes(mine, original);
        giveToNobody(mine);
    }
    fs::create_symlink(mine, path);
    ASSERT_EQ(lchown(path.c_str(), c.owner, c.owner), 0);
    const std::string homeBefore = listing(home);

    const std::string content = "[Main]\r\nModel=4\r\n\r\n";
    const std::string report = inChild(Privilege::Dropped, [&] {
        const std::string read = readReport(path);
        return read + "\n" + writeReport(path, content);
    });

    if (c.followed) {
        EXPECT_EQ(report, "read \"" + original + "\"\nno failure");
        EXPECT_EQ(readBytes(mine), content);
    } else {
        const std::string refused = " \"" + path + "\". Permission denied";
        EXPECT_EQ(report, "Cannot open file" + refused + "\nCannot create file" + refused);
        EXPECT_EQ(listing(home), homeBefore);
        if (c.targetExists) {
            EXPECT_EQ(readBytes(mine), original);
        }
    }
    EXPECT_TRUE(linkTo(path, mine.c_str()));
    EXPECT_EQ(listing(dir), "dravomet.ini,home");
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedInStickyFolder, ::testing::ValuesIn(plantedLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- In place, where a longer file does not fit ---------------------------------

struct NoRoom {
    const char* name;
    bool fallocate;  // whether the file system has it
    bool fullDisk;   // else a file size limit
};

void PrintTo(const NoRoom& c, std::ostream* os)
{
    *os << c.name;
}

// How the writes to a file of `oldSize` bytes lie.
std::string writesOver(const std::string& file, std::size_t oldSize)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return "no file";
    std::string kinds;
    for (const auto& w : syscallspy::writes) {
        if (w.dev != st.st_dev || w.ino != st.st_ino)
            continue;
        const char* kind = w.offset < static_cast<off_t>(oldSize) ? "over old bytes"
                           : w.zeros                              ? "zeros past the end"
                                                                  : "text past the end";
        if (kinds.find(kind) == std::string::npos)
            kinds += (kinds.empty() ? "" : ", ") + std::string(kind);
    }
    return kinds.empty() ? "none" : kinds;
}

class WithoutRoom : public SettingsFileSystem, public ::testing::WithParamInterface<NoRoom> {};

// A file written in place that would grow past a full disk or a size limit:
// refused before any old byte is written, also on a file system without
// fallocate, where zeros past the end make the room; the file keeps its
// length and every byte.
TEST_P(WithoutRoom, RefusedBeforeAnyOldByteIsWritten)
{
    const NoRoom& c = GetParam();
    if (c.fullDisk && !isRoot())
        GTEST_SKIP() << "needs root to mount a small file system";
    const fs::path folder = c.fullDisk ? dir / "disk" : dir;
    const std::string file = (folder / "dravomet.ini").native();
    const std::string content = "[Main]\r\nModel=4\r\n[Long]\r\n" + std::string(64 * 1024, 'x') + "\r\n\r\n";

    const std::string report = inChild(Privilege::Kept, [&]() -> std::string {
        if (c.fullDisk) {
            // A small disk of the child's own, gone with it.
            fs::create_directory(folder);
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || mount("veltrane-test", folder.c_str(), "tmpfs", 0, "size=32k,mode=0755") != 0)
                return std::string("skip: cannot mount a small file system: ") + std::strerror(errno);
        }
        writeBytes(file, original);
        if (c.fullDisk) {
            const int filler = open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
            const std::string block(4096, 'f');
            while (filler >= 0 && write(filler, block.data(), block.size()) > 0) {
            }
            close(filler);
        }
        // The folder read-only, so that the file is written in place.
        if (isRoot() && (chown(file.c_str(), nobody, nobody) != 0 || chown(folder.c_str(), nobody, nobody) != 0))
            return std::string("cannot give the files to nobody");
        if (chmod(folder.c_str(), 0555) != 0 || !dropPrivileges())
            return std::string("cannot lock the folder or drop privileges");
        if (!c.fullDisk) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit fsize{1024, 1024};
            if (setrlimit(RLIMIT_FSIZE, &fsize) != 0)
                return std::string("cannot limit the file size");
        }
        syscallspy::withoutFallocate = !c.fallocate;
        syscallspy::recording = true;
        std::string out = writeReport(file, content) + "\n";
        syscallspy::recording = false;
        out += (readBytes(file) == original ? "old file whole" : "now " + readBytes(file).substr(0, 40)) + "\n";
        out += "writes: " + writesOver(file, original.size());
        return out;
    });
    if (report.starts_with("skip: "))
        GTEST_SKIP() << report.substr(6);

    EXPECT_EQ(report, "Cannot create file \"" + file + "\". "
                          + (c.fullDisk ? "No space left on device" : "File too large") + "\nold file whole\nwrites: "
                          + (c.fallocate ? "none" : "zeros past the end"));
}

INSTANTIATE_TEST_SUITE_P(Cases, WithoutRoom,
                         ::testing::Values(NoRoom{"SizeLimit", true, false},
                                           NoRoom{"SizeLimitWithoutFallocate", false, false},
                                           NoRoom{"FullDisk", true, true},
                                           NoRoom{"FullDiskWithoutFallocate", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Failures half-way, crashes and rivals -----------------------------------

struct Limit {
    const char* name;
    bool lockFolder;  // so that the file is written in place
    bool ignoreSignal;
};

void PrintTo(const Limit& c, std::ostream* os)
{
    *os << c.name;
}

class SizeLimit : public SettingsFileSystem, public ::testing::WithParamInterface<Limit> {};

// A file size limit met half-way: an ordinary error where SIGXFSZ is ignored,
// as the program does, else the end of the process. Either way the old file
// stays whole and nothing is left beside it.
TEST_P(SizeLimit, LeavesTheOldFileWhole)
{
    const Limit& c = GetParam();
    writeBytes(path, original);
    giveToNobody(path);
    giveToNobody(dir);
    if (c.lockFolder) {
        ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    }
    constexpr rlim_t limit = 1024;
    const std::string content = "[Main]\r\n" + std::string(4 * limit, 'k') + "\r\n\r\n";

    const std::string report = inChild(Privilege::Dropped, [&] {
        std::signal(SIGXFSZ, c.ignoreSignal ? SIG_IGN : SIG_DFL);
        const rlimit fsize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fsize) != 0)
            return std::string("cannot limit the file size");
        return writeReport(path, content);
    });

    EXPECT_EQ(report, c.ignoreSignal ? "Cannot create file \"" + path + "\". File too large"
                                     : std::string("child killed: File size limit exceeded: "));
    EXPECT_EQ(readBytes(path), original);
    // Where the file system has no unnamed files, a killed writer leaves its
    // hidden name, which the next write removes.
    if (!c.ignoreSignal && !unnamedFilesWork(dir) && listing(dir) != "dravomet.ini") {
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        EXPECT_EQ(writeReport(path, original), "no failure");
    }
    EXPECT_EQ(listing(dir), "dravomet.ini");
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeLimit,
                         ::testing::Values(Limit{"ReplacedIgnoringSignal", false, true},
                                           Limit{"ReplacedKilled", false, false},
                                           Limit{"InPlaceIgnoringSignal", true, true},
                                           Limit{"InPlaceKilled", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes `content` over and over until killed.
[[noreturn]] void writeForever(const std::string& path, const std::string& content)
{
    for (;;) {
        try {
            writeTextFile(path, content);
        } catch (const FileError&) {
            _exit(3);
        }
    }
}

bool isHiddenTemp(const std::string& name)
{
    return name.size() == std::string(".dravomet.ini.").size() + 12 + 4 && name.starts_with(".dravomet.ini.")
           && name.ends_with(".tmp");
}

// Killed at random moments of a write, again and again: the file is always
// one whole version. An unnamed new file leaves nothing; only between giving
// it its hidden name and the rename can a kill leave that name, and the next
// write removes it. The figures are printed.
TEST_F(SettingsFileSystem, KilledMidWriteLeavesOneWholeFileAndNoStrays)
{
    const std::string first = "[Main]\r\nModel=1\r\n[Big]\r\n" + std::string(1 << 20, 'a') + "\r\n\r\n";
    const std::string second = "[Main]\r\nModel=2\r\n\r\n";
    writeBytes(path, original);
    constexpr int kills = 150;
    int strays = 0;
    std::mt19937 random(12345);
    for (int i = 0; i < kills; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            writeForever(path, i % 2 ? first : second);
        const timespec pause{0, static_cast<long>(std::uniform_int_distribution<>(0, 3'000'000)(random))};
        nanosleep(&pause, nullptr);
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own, status " << status;

        const std::string now = readBytes(path);
        ASSERT_TRUE(now == original || now == first || now == second) << "torn file after kill " << i;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().native();
            if (name == "dravomet.ini")
                continue;
            ASSERT_TRUE(isHiddenTemp(name)) << "stray " << name << " after kill " << i;
            ++strays;
        }
    }
    std::cout << "[ figures  ] " << kills << " kills left a hidden name behind " << strays
              << " times in all (counting each name at every kill it survived)\n";

    writeTextFile(path, second);
    EXPECT_EQ(readBytes(path), second);
    EXPECT_EQ(listing(dir), "dravomet.ini");
}

// What the next write removes is a stale hidden name of its own making, and
// nothing else: not a name another writer holds, not a name of other form.
TEST_F(SettingsFileSystem, OnlyStaleNamesOfItsOwnAreRemoved)
{
    writeBytes(path, original);
    const std::vector<std::string> others = {
        ".dravomet.ini.backup", ".dravomet.ini.0123456789AB.tmp", ".dravomet.ini.0123456789ab.tmp.keep",
        "dravomet.ini.0123456789ab.tmp", ".other.ini.0123456789ab.tmp", ".dravomet.ini.abc.tmp"};
    for (const auto& name : others)
        writeBytes(dir / name, "someone's");
    fs::create_directory(dir / ".dravomet.ini.00000000000d.tmp");
    writeBytes(dir / ".dravomet.ini.000000000002.tmp", "linked twice");
    ASSERT_EQ(link((dir / ".dravomet.ini.000000000002.tmp").c_str(), (dir / "twice").c_str()), 0);
    writeBytes(dir / ".dravomet.ini.00000000000b.tmp", "busy");
    writeBytes(dir / ".dravomet.ini.aaaaaaaaaaaa.tmp", "stale");

    // A live writer holds its name locked.
    const int busy = open((dir / ".dravomet.ini.00000000000b.tmp").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(flock(busy, LOCK_EX), 0);
    const std::string report = inChild(Privilege::Kept, [&] { return writeReport(path, "[Main]\r\n"); });
    close(busy);

    EXPECT_EQ(report, "no failure");
    EXPECT_EQ(listing(dir), ".dravomet.ini.000000000002.tmp,.dravomet.ini.00000000000b.tmp,"
                            ".dravomet.ini.00000000000d.tmp,.dravomet.ini.0123456789AB.tmp,"
                            ".dravomet.ini.0123456789ab.tmp.keep,.dravomet.ini.abc.tmp,.dravomet.ini.backup,"
                            ".other.ini.0123456789ab.tmp,dravomet.ini,dravomet.ini.0123456789ab.tmp,twice");
    for (const auto& name : others)
        EXPECT_EQ(readBytes(dir / name), "someone's") << name;
    EXPECT_EQ(readBytes(dir / ".dravomet.ini.00000000000b.tmp"), "busy");
}

class Rivals : public SettingsFileSystem, public ::testing::WithParamInterface<bool> {};

// Two instances writing at once, each again and again, files of different
// lengths: what a third reads and what is left at the end is always one of
// them whole, and nothing is left beside it.
TEST_P(Rivals, LeaveOneWholeFile)
{
    const bool lockFolder = GetParam();
    writeBytes(path, original);
    giveToNobody(path);
    giveToNobody(dir);
    if (lockFolder) {
        ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    }
    const std::string mine = "[Main]\r\nModel=1\r\n[Long]\r\n" + std::string(100000, 'm') + "\r\n\r\n";
    const std::string theirs = "[Main]\r\nModel=3\r\n\r\n";
    std::string reports[2];
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string report = inChild(Privilege::Dropped, [&] {
            for (int i = 0; i < 200; ++i) {
                if (const std::string r = writeReport(path, theirs); r != "no failure")
                    return r;
            }
            return std::string("done");
        });
        _exit(report == "done" ? 0 : 1);
    }
    reports[0] = inChild(Privilege::Dropped, [&] {
        for (int i = 0; i < 200; ++i) {
            if (const std::string r = writeReport(path, mine); r != "no failure")
                return r;
            const std::string now = readTextFile(path).value_or("no file");
            if (now != mine && now != theirs)
                return "torn: " + now.substr(0, 40);
        }
        return std::string("done");
    });
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(reports[0], "done");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string now = readBytes(path);
    EXPECT_TRUE(now == mine || now == theirs);
    EXPECT_EQ(listing(dir), "dravomet.ini");
}

INSTANTIATE_TEST_SUITE_P(Cases, Rivals, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InPlace" : "Replaced"; });

}  // namespace
