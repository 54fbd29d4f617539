#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The integer syntax of a stored value: an optional sign, then either decimal
// digits within the signed 32-bit range, or "$", "x", "X", "0x" or "0X" and
// hexadecimal digits fitting in 32 bits, read as two's complement. The whole
// text must match; anything else yields nothing.
std::optional<std::int32_t> parseInteger(std::string_view text);

// The text of an INI file as sections of lines, with no file behind it.
// Bytes are kept as they are; names compare ignoring ASCII case.
class IniText {
public:
    IniText() = default;
    // Reads `text` by the file's rules: lines end at CR, LF or CR LF, a NUL
    // ends the text, comments and lines before the first section go.
    explicit IniText(std::string_view text);

    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);

    // The whole text in file form: "[name]", its lines, an empty line; CR LF.
    std::string text() const;

private:
    struct Section {
        std::string name;
        std::vector<std::string> lines;
    };

    void addLine(std::string_view line);
    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;

    std::vector<Section> sections_;
};

}  // namespace settings
