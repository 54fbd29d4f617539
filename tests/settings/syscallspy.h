// Stands between the settings store and three system calls of its file half,
// through the linker's --wrap (see CMakeLists.txt): a test can see where the
// store writes a file, play a file system without fallocate, and hold the
// process just before a call to kill it there. Everything passes straight
// through unless a test asks otherwise.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

namespace syscallspy {

// While true, fallocate() fails with EOPNOTSUPP, as on ext2 and some network
// file systems.
extern bool withoutFallocate;

// The call ("pwrite", "fallocate" or "ftruncate") before which the process
// stops itself with SIGSTOP, the first time it comes; empty for none.
extern std::string stopBefore;

// A pwrite() to a file, while recording.
struct Write {
    dev_t dev;
    ino_t ino;
    off_t offset;
    std::size_t length;
    bool zeros;  // only NUL bytes
};
extern bool recording;
extern std::vector<Write> writes;

// The recorded writes to the file `path` as "offset+length" (with "z" for
// zeros), comma-separated, in order.
std::string writesTo(const std::string& path);

}  // namespace syscallspy
