#include "textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

namespace settings {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNotRegular = "Not a regular file";

[[noreturn]] void fail(const char* what, const std::string& path, const std::string& reason)
{
    throw FileError(std::string(what) + " \"" + path + "\". " + reason);
}

[[noreturn]] void failOpen(const std::string& path, int err)
{
    fail("Cannot open file", path, std::strerror(err));
}

[[noreturn]] void failCreate(const std::string& path, int err)
{
    fail("Cannot create file", path, std::strerror(err));
}

const std::string kTooLarge = "File too large for a settings file, over " + std::to_string(kMaxFileSize >> 20) + " MiB";

[[noreturn]] void failTooLarge(const std::string& path)
{
    fail("Cannot open file", path, kTooLarge);
}

// A descriptor that is closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

bool setBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool writeAt(int fd, std::string_view data, off_t offset)
{
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

// Whether `name` in the folder is the file `st` describes.
bool isNamed(int dirFd, const std::string& name, const struct stat& st)
{
    struct stat named {};
    return ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev
           && named.st_ino == st.st_ino;
}

// Where an open file sits: its folder and its name there. The kernel has
// followed any links to reach it, applying its own protections (a link
// planted by another user in a sticky folder is refused before this point);
// the name is taken from the descriptor and must still lead to that file.
// Nothing when that cannot be known; the file is then written in place.
struct Place {
    Fd dir;
    std::string name;
};

std::optional<Place> placeOf(int fd, const struct stat& st)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    std::error_code ec;
    const fs::path where = fs::read_symlink(self, ec);
    if (ec || !where.is_absolute() || !where.has_filename())
        return std::nullopt;
    Place place{Fd(::open(where.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
                where.filename().native()};
    if (!place.dir || !isNamed(place.dir.get(), place.name, st))
        return std::nullopt;
    return place;
}

// Where a file that does not exist yet goes: the folder the path names.
Place newPlace(const std::string& path)
{
    const fs::path p(path);
    const std::string folder = p.has_parent_path() ? p.parent_path().native() : ".";
    Place place{Fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), p.filename().native()};
    if (!place.dir)
        failCreate(path, errno);
    return place;
}

// Hidden names of new content on its way in: "." name "." twelve hex digits
// ".tmp". Nothing else in the folder is ever taken for one.
constexpr std::size_t kTempDigits = 12;

std::string tempName(const std::string& name)
{
    static std::mt19937_64 random{std::random_device{}()};
    char digits[kTempDigits + 1];
    std::snprintf(digits, sizeof digits, "%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return "." + name + "." + digits + ".tmp";
}

bool isTempName(std::string_view entry, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    if (entry.size() != prefix.size() + kTempDigits + 4 || !entry.starts_with(prefix) || !entry.ends_with(".tmp"))
        return false;
    const std::string_view digits = entry.substr(prefix.size(), kTempDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes hidden names a killed writer left behind. A writer holds a lock on
// its new file for as long as the name can exist, so an unlocked one is stale.
void removeStaleTemps(int dirFd, const std::string& name)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTempName(entry->d_name, name))
            stale.emplace_back(entry->d_name);
    }
    ::closedir(dir);

    for (const auto& entry : stale) {
        Fd fd(::openat(dirFd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd)
            fd = Fd(::openat(dirFd, entry.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat held {}, named {};
        if (!fd || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_nlink != 1
            || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the same file under that name: remove it, never another.
        if (::fstatat(dirFd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            ::unlinkat(dirFd, entry.c_str(), 0);
    }
}

// The new content's file: unnamed where the file system allows it, so that a
// crash leaves nothing; else under a hidden name, locked from the start.
struct Temp {
    Fd fd;
    std::string name;  // empty while unnamed
};

Temp makeTemp(int dirFd, const std::string& name)
{
    Temp temp;
    temp.fd = Fd(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (temp.fd) {
        ::flock(temp.fd.get(), LOCK_EX | LOCK_NB);
        return temp;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return temp;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = tempName(name);
        Fd fd(::openat(dirFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd) {
            if (errno == EEXIST)
                continue;
            return temp;
        }
        // A cleaner may have taken the name between its creation and the lock.
        struct stat held {}, named {};
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &held) != 0
            || ::fstatat(dirFd, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || named.st_ino != held.st_ino || named.st_dev != held.st_dev)
            continue;
        temp.fd = std::move(fd);
        temp.name = std::move(candidate);
        return temp;
    }
    errno = EEXIST;
    return temp;
}

// Gives the unnamed file `as` in the folder; false with errno set if not.
bool linkUnnamed(const Temp& temp, int dirFd, const std::string& as)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", temp.fd.get());
    if (::linkat(AT_FDCWD, self, dirFd, as.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return ::linkat(temp.fd.get(), "", dirFd, as.c_str(), AT_EMPTY_PATH) == 0;
}

std::vector<std::string> attributeNames(int fd)
{
    std::vector<char> list;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::vector<std::string>{} : std::vector<std::string>{""};
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE)
            return {""};
    }
    std::vector<std::string> names;
    for (std::size_t pos = 0; pos < list.size();) {
        names.emplace_back(list.data() + pos);
        pos += names.back().size() + 1;
    }
    return names;
}

// Makes the attributes of `to` (ACLs among them) those of `from`.
bool copyAttributes(int from, int to)
{
    const auto names = attributeNames(from);
    const auto present = attributeNames(to);
    if (std::find(names.begin(), names.end(), "") != names.end()
        || std::find(present.begin(), present.end(), "") != present.end())
        return false;
    for (const auto& name : present) {
        if (std::find(names.begin(), names.end(), name) == names.end() && ::fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    std::vector<char> value;
    for (const auto& name : names) {
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (got != size || ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// Makes the new file's owner, group, attributes and mode those of the old.
bool sameAsOld(int fd, int oldFd, const struct stat& old)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    if ((st.st_uid != old.st_uid || st.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    if (!copyAttributes(oldFd, fd) || ::fchmod(fd, old.st_mode & 07777) != 0)
        return false;
    // Without privilege the set-group-ID bit can vanish silently.
    return ::fstat(fd, &st) == 0 && (st.st_mode & 07777) == (old.st_mode & 07777) && st.st_uid == old.st_uid
           && st.st_gid == old.st_gid;
}

// The reason to give when opening `path` failed with `err`: a FIFO or socket
// the user may not open is still named for what it is.
std::string reasonFor(const std::string& path, int err)
{
    struct stat st {};
    if (err != ENOENT && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))
        return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : kNotRegular;
    return std::strerror(err);
}

void syncFolder(int dirFd)
{
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes `content` to a new file in the place and renames it over the old
// one only once it is complete and on disk: a write that fails half-way
// (disk full, size limit) must not cost the user the previous file. With an
// old file, returns false where the new one cannot be made to match it or
// cannot take its place; the caller then writes in place.
bool replaceFile(const std::string& path, const Place& place, std::string_view content, int oldFd,
                 const struct stat* old)
{
    if (old && old->st_nlink > 1)
        return false;
    const Fd& dir = place.dir;
    const std::string& name = place.name;
    removeStaleTemps(dir.get(), name);

    Temp temp = makeTemp(dir.get(), name);
    if (!temp.fd) {
        if (old)
            return false;
        failCreate(path, errno);
    }
    auto abandon = [&] {
        if (!temp.name.empty())
            ::unlinkat(dir.get(), temp.name.c_str(), 0);
    };
    if (old && !sameAsOld(temp.fd.get(), oldFd, *old)) {
        abandon();
        return false;
    }
    if (!writeAll(temp.fd.get(), content) || ::fsync(temp.fd.get()) != 0) {
        const int err = errno;
        abandon();
        failCreate(path, err);
    }

    if (temp.name.empty()) {
        // A new file can take its name at once; else a hidden name for the
        // moment of the rename, the only time a crash can leave it behind.
        if (!old && linkUnnamed(temp, dir.get(), name)) {
            syncFolder(dir.get());
            return true;
        }
        for (int attempt = 0; attempt < 100 && temp.name.empty(); ++attempt) {
            std::string candidate = tempName(name);
            if (linkUnnamed(temp, dir.get(), candidate))
                temp.name = std::move(candidate);
            else if (errno != EEXIST)
                break;
        }
        if (temp.name.empty()) {
            if (old)
                return false;
            failCreate(path, errno);
        }
    }
    if (::renameat(dir.get(), temp.name.c_str(), dir.get(), name.c_str()) != 0) {
        const int err = errno;
        abandon();
        if (old)
            return false;
        failCreate(path, err);
    }
    syncFolder(dir.get());
    return true;
}

// Another instance writing the same file in place: wait for it a little.
bool lockFile(int fd, int how)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(fd, how | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
    errno = EWOULDBLOCK;
    return false;
}

// The bytes of the open regular file, read through a descriptor of its own
// (the writer's is write-only); nothing where they cannot be read.
std::optional<std::string> contentOf(int fd, off_t size)
{
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxFileSize)
        return std::nullopt;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const Fd in(::open(self, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in)
        return std::nullopt;
    std::string content(static_cast<std::size_t>(size), '\0');
    for (std::size_t got = 0; got < content.size();) {
        const ssize_t n = ::pread(in.get(), content.data() + got, content.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return content;
}

// Makes the file `length` bytes long, the new bytes zeros, without touching
// the first `size`, and makes sure the disk has room for them. A reader takes
// a NUL for the end of the text, so until the new content is written over
// them the file still reads as the old one.
bool reserve(int fd, off_t size, off_t length)
{
    if (::fallocate(fd, 0, size, length - size) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // Without fallocate (ext2, some network file systems) the zeros are
    // written, and flushed: a network file system may only then say it is full.
    static constexpr char zeros[65536] = {};
    for (off_t at = size; at < length;) {
        const auto n = static_cast<std::size_t>(std::min<off_t>(sizeof zeros, length - at));
        if (!writeAt(fd, std::string_view(zeros, n), at))
            return false;
        at += static_cast<off_t>(n);
    }
    return ::fdatasync(fd) == 0;
}

// What fills the old file's tail while a shorter text is written in place:
// line ends, which the reader takes for blank lines. The first one ends the
// text's last line if it has no end of its own.
std::string blankTail(std::size_t length)
{
    std::string tail = length % 2 ? "\n" : "";
    while (tail.size() < length)
        tail += "\r\n";
    return tail;
}

// Rewrites the open regular file itself, for where a new file cannot take
// its place. A full disk or a size limit must refuse before any old byte is
// overwritten, so a longer file's room is made first. A shorter text is
// written padded with blank lines to the old length and put on disk before
// the file is cut, so that no moment leaves the new text followed by the
// old one's tail. Only the bytes that differ are written: for a file
// already in the program's form whose Model= value keeps its length that is
// one small write, the least a kill or a reader without a lock can meet
// half-done.
void writeInPlace(const std::string& path, int fd, std::string_view content)
{
    if (!setBlocking(fd) || !lockFile(fd, LOCK_EX))
        failCreate(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        failCreate(path, errno);
    const off_t size = st.st_size;
    const auto length = static_cast<off_t>(content.size());
    std::string padded;
    std::string_view target = content;
    if (length < size) {
        padded = std::string(content) + blankTail(static_cast<std::size_t>(size - length));
        target = padded;
    }

    std::size_t from = 0;
    std::size_t to = target.size();
    if (const auto old = contentOf(fd, size)) {
        if (*old == content)
            return;
        from = static_cast<std::size_t>(std::mismatch(target.begin(), target.end(), old->begin(), old->end()).first
                                        - target.begin());
        if (old->size() == target.size()) {
            while (to > from && target[to - 1] == (*old)[to - 1])
                --to;
        }
    }
    if (length > size && !reserve(fd, size, length)) {
        const int err = errno;
        // Best effort: give back what the failed reservation added; the
        // error said is the reservation's.
        [[maybe_unused]] const int cut = ::ftruncate(fd, size);
        failCreate(path, err);
    }
    if (!writeAt(fd, target.substr(from, to - from), static_cast<off_t>(from)) || ::fsync(fd) != 0)
        failCreate(path, errno);
    if (length < size && (::ftruncate(fd, length) != 0 || ::fsync(fd) != 0))
        failCreate(path, errno);
}

}  // namespace

std::optional<std::string> readTextFile(const std::string& path)
{
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        fail("Cannot open file", path, reasonFor(path, errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        failOpen(path, errno);
    if (S_ISDIR(st.st_mode))
        failOpen(path, EISDIR);
    const bool regular = S_ISREG(st.st_mode);
    if (!regular && !S_ISCHR(st.st_mode))
        fail("Cannot open file", path, kNotRegular);
    if (regular) {
        if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileSize)
            failTooLarge(path);
        // Never half of what another instance is writing in place.
        if (!setBlocking(fd.get()) || !lockFile(fd.get(), LOCK_SH))
            failOpen(path, errno);
    }

    // A device is read for what it has now, and never beyond the cap.
    std::string content;
    char buffer[8192];
    for (;;) {
        const std::size_t room = std::min(sizeof buffer, kMaxFileSize + 1 - content.size());
        const ssize_t n = ::read(fd.get(), buffer, room);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (!regular && errno == EAGAIN)
                break;
            failOpen(path, errno);
        }
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > kMaxFileSize)
            failTooLarge(path);
    }
    return content;
}

void writeTextFile(const std::string& path, std::string_view content)
{
    // Never write what the next start would refuse to read.
    if (content.size() > kMaxFileSize)
        fail("Cannot create file", path, kTooLarge);

    // The kernel follows any links, so its protections hold: in a sticky,
    // world-writable folder it refuses to follow another user's link
    // (fs.protected_symlinks). Without O_NONBLOCK a FIFO would hold this open
    // until a reader comes.
    constexpr int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Fd old(::open(path.c_str(), flags));
    bool created = false;
    if (!old && errno == ENOENT) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            replaceFile(path, newPlace(path), content, -1, nullptr);
            return;
        }
        // A link to no file yet: the kernel makes the file it leads to,
        // under the same protections, and that file is then replaced.
        old = Fd(::open(path.c_str(), flags | O_CREAT, 0666));
        created = static_cast<bool>(old);
    }
    if (!old) {
        // A file this user may not write is refused, even though the folder
        // would let a new one take its place. A FIFO nobody reads and a
        // socket fail here too.
        fail("Cannot create file", path, reasonFor(path, errno));
    }
    struct stat st {};
    if (::fstat(old.get(), &st) != 0)
        failCreate(path, errno);
    if (S_ISCHR(st.st_mode)) {
        if (!writeAll(old.get(), content))
            failCreate(path, errno);
        return;
    }
    if (!S_ISREG(st.st_mode))
        fail("Cannot create file", path, kNotRegular);

    const std::optional<Place> place = placeOf(old.get(), st);
    try {
        if (!place || !replaceFile(path, *place, content, old.get(), &st))
            writeInPlace(path, old.get(), content);
    } catch (const FileError&) {
        // The file made for the link goes again, if nothing came of it.
        struct stat now {};
        if (created && place && ::fstat(old.get(), &now) == 0 && now.st_size == 0
            && isNamed(place->dir.get(), place->name, now))
            ::unlinkat(place->dir.get(), place->name.c_str(), 0);
        throw;
    }
}

}  // namespace settings
