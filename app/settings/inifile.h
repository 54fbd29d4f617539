#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// A settings file that could not be read or written. The message is complete
// apart from the closing full stop, which the error box adds.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The integer syntax of a stored value: an optional sign, then either decimal
// digits within the signed 32-bit range, or "$", "x", "X", "0x" or "0X" and
// hexadecimal digits fitting in 32 bits, read as two's complement. The whole
// text must match; anything else yields nothing.
std::optional<std::int32_t> parseInteger(std::string_view text);

// An INI file held in memory: read whole when opened, written whole on
// request. Bytes are kept as they are; names compare ignoring ASCII case.
class IniFile {
public:
    // Reads the file at `path`, or starts empty when there is none.
    // Throws FileError when a file exists but cannot be read.
    explicit IniFile(std::string path);

    // A store holding `text` as if read from a file at `path`; touches no file.
    static IniFile fromText(std::string path, std::string_view text);

    const std::string& path() const { return path_; }

    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);

    // The whole store in file form: "[name]", its lines, an empty line; CR LF.
    std::string text() const;

    // Replaces the file at path() with text(). Throws FileError and leaves
    // both the store and any previous file as they were when that fails.
    void updateFile() const;

private:
    struct Section {
        std::string name;
        std::vector<std::string> lines;
    };

    IniFile() = default;
    void parse(std::string_view text);
    void addLine(std::string_view line);
    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;

    std::string path_;
    std::vector<Section> sections_;
};

}  // namespace settings
