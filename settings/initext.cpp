#include "initext.h"

#include <charconv>

namespace settings {

namespace {

// Spaces and control characters, the bytes stripped from both ends.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view strip(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// The last line of `lines` whose part before its first "=" is `key`.
template <typename Lines>
auto findKey(Lines& lines, std::string_view key) -> decltype(&lines.front())
{
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const std::string_view line = *it;
        const auto eq = line.find('=');
        if (eq != std::string_view::npos && sameName(line.substr(0, eq), key))
            return &*it;
    }
    return nullptr;
}

}  // namespace

std::optional<std::int32_t> parseInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;

    // Unsigned parsing takes no sign of its own, so "--1" and "$-1" fail here.
    std::uint64_t magnitude = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, magnitude, base);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;

    if (base == 16) {
        if (magnitude > 0xFFFFFFFFu)
            return std::nullopt;
        std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        if (negative)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    if (magnitude > limit)
        return std::nullopt;
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

IniText::IniText(std::string_view text)
{
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::size_t pos = 0;
    for (;;) {
        auto end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        addLine(strip(text.substr(pos, end - pos)));
        if (end == text.size())
            break;
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
}

void IniText::addLine(std::string_view line)
{
    if (line.empty() || line.front() == ';')
        return;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        sections_.push_back({std::string(strip(line.substr(1, line.size() - 2))), {}});
        return;
    }
    if (sections_.empty())
        return;
    auto& lines = sections_.back().lines;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
        lines.emplace_back(line);
        return;
    }
    std::string entry(strip(line.substr(0, eq)));
    entry += '=';
    entry += strip(line.substr(eq + 1));
    lines.push_back(std::move(entry));
}

IniText::Section* IniText::findSection(std::string_view name)
{
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
        if (sameName(it->name, name))
            return &*it;
    }
    return nullptr;
}

const IniText::Section* IniText::findSection(std::string_view name) const
{
    return const_cast<IniText*>(this)->findSection(name);
}

std::int32_t IniText::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const
{
    const Section* s = findSection(section);
    if (!s)
        return defaultValue;
    const std::string* line = findKey(s->lines, key);
    if (!line)
        return defaultValue;
    return parseInteger(std::string_view(*line).substr(line->find('=') + 1)).value_or(defaultValue);
}

void IniText::writeInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    Section* s = findSection(section);
    if (!s)
        s = &sections_.emplace_back(Section{std::string(section), {}});
    std::string line(key);
    line += '=';
    line += std::to_string(value);
    if (std::string* existing = findKey(s->lines, key))
        *existing = std::move(line);
    else
        s->lines.push_back(std::move(line));
}

std::string IniText::text() const
{
    std::string out;
    for (const auto& section : sections_) {
        out += '[';
        out += section.name;
        out += "]\r\n";
        for (const auto& line : section.lines) {
            out += line;
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace settings
