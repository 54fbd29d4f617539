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

[[noreturn]] void failTooLarge(const std::string& path)
{
    fail("Cannot open file", path, "File too large for a settings file, over "
                                       + std::to_string(kMaxFileSize >> 20) + " MiB");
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

bool writeAll(int fd, std::string_view data, bool positioned)
{
    off_t offset = 0;
    while (!data.empty()) {
        const ssize_t n = positioned ? ::pwrite(fd, data.data(), data.size(), offset)
                                     : ::write(fd, data.data(), data.size());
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

// Follows symbolic links at the last component, so that replacing the file
// replaces what the link points to and leaves the link itself alone.
std::string resolveLinks(const std::string& path)
{
    fs::path target(path);
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        const auto status = fs::symlink_status(target, ec);
        if (ec || !fs::is_symlink(status))
            return target.native();
        if (hops == 40)
            failCreate(path, ELOOP);
        fs::path link = fs::read_symlink(target, ec);
        if (ec)
            failCreate(path, ec.value());
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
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

// Writes `content` to a new file beside `target` and renames it over the old
// one only once it is complete and on disk: a write that fails half-way
// (disk full, size limit) must not cost the user the previous file. With an
// old file, returns false where the new one cannot be made to match it or
// cannot take its place; the caller then writes in place.
bool replaceFile(const std::string& path, const std::string& target, std::string_view content, int oldFd,
                 const struct stat* old)
{
    if (old && old->st_nlink > 1)
        return false;
    const fs::path targetPath(target);
    const std::string name = targetPath.filename().native();
    const std::string folder = targetPath.has_parent_path() ? targetPath.parent_path().native() : ".";
    const Fd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        if (old)
            return false;
        failCreate(path, errno);
    }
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
    if (!writeAll(temp.fd.get(), content, false) || ::fsync(temp.fd.get()) != 0) {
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

// Rewrites the open file itself, for where a new file cannot take its place.
// The new length is reserved first, so that a full disk or a size limit
// refuses before the old content is touched.
void writeInPlace(const std::string& path, int fd, const struct stat& old, std::string_view content)
{
    if (S_ISCHR(old.st_mode)) {
        if (!writeAll(fd, content, false))
            failCreate(path, errno);
        return;
    }
    if (!setBlocking(fd) || !lockFile(fd, LOCK_EX))
        failCreate(path, errno);
    const auto length = static_cast<off_t>(content.size());
    if (length > old.st_size && ::fallocate(fd, 0, old.st_size, length - old.st_size) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS) {
        const int err = errno;
        ::ftruncate(fd, old.st_size);
        failCreate(path, err);
    }
    if (!writeAll(fd, content, true) || ::ftruncate(fd, length) != 0 || ::fsync(fd) != 0)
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
    const std::string target = resolveLinks(path);

    // Without O_NONBLOCK a FIFO would hold this open until a reader comes.
    const Fd old(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!old) {
        if (errno == ENOENT) {
            replaceFile(path, target, content, -1, nullptr);
            return;
        }
        // A file this user may not write is refused, even though the folder
        // would let a new one take its place. A FIFO nobody reads and a
        // socket fail here too.
        fail("Cannot create file", path, reasonFor(target, errno));
    }
    struct stat st {};
    if (::fstat(old.get(), &st) != 0)
        failCreate(path, errno);
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))
        fail("Cannot create file", path, kNotRegular);
    if (S_ISCHR(st.st_mode) || !replaceFile(path, target, content, old.get(), &st))
        writeInPlace(path, old.get(), st, content);
}

}  // namespace settings
