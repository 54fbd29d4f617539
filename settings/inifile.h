#pragma once

#include "initext.h"
#include "textfile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace settings {

// The settings store: an INI text held in memory, read whole from its file
// when opened and written whole on request.
class IniFile {
public:
    // Reads the file at `path`, or starts empty when there is none.
    // Throws FileError when a file exists but cannot be read.
    explicit IniFile(std::string path);

    // A store holding `text` as if read from a file at `path`; touches no file.
    static IniFile fromText(std::string path, std::string_view text);

    // A store for a file that exists but could not be read: it starts empty,
    // and its file write reads the file again first, so that what the file
    // holds besides this store's writes is kept.
    static IniFile unread(std::string path);

    // A store for a file that has no place: the working folder it would lie
    // in is gone. It starts empty, has an empty path(), and its file write
    // writes nothing.
    static IniFile withoutFile();

    const std::string& path() const { return path_; }

    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);

    // The whole store in file form: "[name]", its lines, an empty line; CR LF.
    std::string text() const;

    // Writes text() to the file at path(). Throws FileError and leaves both
    // the store and any previous file as they were when that fails. A store
    // whose file still cannot be read, or that has no file, leaves the file
    // untouched and returns false; otherwise it returns true. A text refused
    // as too large is not tried again as it stands: the next write reads the
    // file again first, so that a file cut down by hand can be written.
    bool updateFile();

private:
    IniFile() = default;

    std::string path_;
    IniText text_;
    bool withoutFile_ = false;
    // Whether the file must be read (again) before it is written, to lay
    // the writes since it was last read or written over what it holds.
    bool unread_ = false;
    std::vector<std::tuple<std::string, std::string, std::int32_t>> writes_;
};

// The store as start-up opens it, on the file in the working folder, and
// what went wrong doing so (empty when nothing did). A file that cannot be
// read gives an unread() store, a working folder that is gone one
// withoutFile(): either way the program can go on, and the close neither
// writes over what it could not read nor stops the program from ending.
struct OpenedStore {
    IniFile store;
    std::string failure;
};
OpenedStore openInWorkingFolder();

}  // namespace settings
