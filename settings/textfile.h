#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace settings {

// A settings file that could not be read or written. The message is complete
// apart from the closing full stop, which the error box adds.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest settings file read: far beyond any the program writes, small
// enough that a device without end or a stray huge file costs no memory.
inline constexpr std::size_t kMaxFileSize = std::size_t{4} << 20;

// The bytes of the file at `path`, or nothing when there is no file. A
// regular file or a character device is read, up to kMaxFileSize; anything
// else, a larger file, or a failure throws FileError ("Cannot open file").
// Never waits on a FIFO or a device.
std::optional<std::string> readTextFile(const std::string& path);

// Makes the file at `path` hold exactly `content`. Symbolic links are
// followed by the kernel, under its protections; the file reached is written,
// the links stay. A regular file is replaced by a complete new one where that
// keeps its owner, group, mode, extended attributes and links, and is
// otherwise rewritten in place, only where it differs and never before the
// room for it is made; a character device is written in place; anything else
// is refused, and so is content over kMaxFileSize, which the next read would
// refuse. Throws FileError ("Cannot create file") when the file could not be
// written; a failure before the content is complete leaves the old file.
void writeTextFile(const std::string& path, std::string_view content);

}  // namespace settings
