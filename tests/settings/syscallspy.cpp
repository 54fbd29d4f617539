/*
 * Wraps pwrite(), fallocate() and ftruncate() so that a test can stop the process before a call,
 * refuse fallocate(), or log writes. Each wrapper first checks for a requested stop, then forwards
 * to the real call unless fallocate() is being refused. Logged writes carry device and inode, by
 * which writesTo() later picks those of one file.
 */
#include "syscallspy.h"

#include <algorithm>
#include <cerrno>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace syscallspy {

bool withoutFallocate = false;
bool recording = false;
std::string stopBefore;
std::vector<Write> writes;

std::string writesTo(const std::string& path)
{
    // The path is resolved now, so writes to a file since replaced under this name are left out.
    // Five text bytes at 0, then three NULs at 5, give "0+5,5+3z".
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "no file";
    std::string out;
    for (const Write& w : writes) {
        if (w.dev != st.st_dev || w.ino != st.st_ino)
            continue;
        out += (out.empty() ? "" : ",") + std::to_string(w.offset) + "+" + std::to_string(w.length)
               + (w.zeros ? "z" : "");
    }
    return out.empty() ? "none" : out;
}

namespace {

void stopIfAsked(const char* call)
{
    if (!stopBefore.empty() && stopBefore == call) {
        // Cleared before stopping, so a continued process does not stop again at the next such
        // call.
        stopBefore.clear();
        std::raise(SIGSTOP);
    }
}

}  // namespace

}  // namespace syscallspy

extern "C" {

ssize_t __real_pwrite(int fd, const void* buf, size_t count, off_t offset);
int __real_fallocate(int fd, int mode, off_t offset, off_t len);
int __real_ftruncate(int fd, off_t length);

ssize_t __wrap_pwrite(int fd, const void* buf, size_t count, off_t offset)
{
    syscallspy::stopIfAsked("pwrite");
    const ssize_t n = __real_pwrite(fd, buf, count, offset);
    struct stat st {};
    // Testing n first keeps fstat() from overwriting the errno of a failed pwrite(). A short write
    // is logged with the n bytes written, not count.
    if (syscallspy::recording && n > 0 && ::fstat(fd, &st) == 0) {
        const char* bytes = static_cast<const char*>(buf);
        const bool zeros = std::all_of(bytes, bytes + n, [](char c) { return c == '\0'; });
        syscallspy::writes.push_back({st.st_dev, st.st_ino, offset, static_cast<std::size_t>(n), zeros});
    }
    return n;
}

int __wrap_fallocate(int fd, int mode, off_t offset, off_t len)
{
    syscallspy::stopIfAsked("fallocate");
    if (syscallspy::withoutFallocate) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return __real_fallocate(fd, mode, offset, len);
}

int __wrap_ftruncate(int fd, off_t length)
{
    syscallspy::stopIfAsked("ftruncate");
    return __real_ftruncate(fd, length);
}

}  // extern "C"
