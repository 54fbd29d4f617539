#include "inifile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

namespace fs = std::filesystem;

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

[[noreturn]] void fail(const char* what, const std::string& path, int err)
{
    throw FileError(std::string(what) + " \"" + path + "\". " + std::strerror(err));
}

[[noreturn]] void failOpen(const std::string& path, int err)
{
    fail("Cannot open file", path, err);
}

[[noreturn]] void failCreate(const std::string& path, int err)
{
    fail("Cannot create file", path, err);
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

// The process's file creation mask. The store is used from one thread, so
// setting and restoring it here races with nothing of ours.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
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

// Writes `content` to a new file beside `target` and renames it over the old
// one only once it is complete and on disk: a write that fails half-way
// (disk full, size limit) must not cost the user the previous file.
void replaceFile(const std::string& path, std::string_view content)
{
    const std::string target = resolveLinks(path);

    // Refuse a file the user may not write, as writing it in place would,
    // even though the directory would let us rename over it.
    struct stat old {};
    bool existed = false;
    const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe >= 0) {
        const bool statted = ::fstat(probe, &old) == 0;
        const int err = errno;
        ::close(probe);
        if (!statted)
            failCreate(path, err);
        existed = true;
    } else if (errno != ENOENT) {
        failCreate(path, errno);
    }

    fs::path dir = fs::path(target).parent_path();
    if (dir.empty())
        dir = ".";
    std::string temp = (dir / ("." + fs::path(target).filename().native() + ".XXXXXX")).native();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        failCreate(path, errno);

    auto abandon = [&](int err) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        failCreate(path, err);
    };

    mode_t mode = 0666 & ~currentUmask();
    if (existed) {
        mode = old.st_mode & 07777;
        // Keep owner and group where we may; without privilege at least the
        // group, when we belong to it. Neither is worth failing the write.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0
            && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)
            errno = 0;
    }
    if (::fchmod(fd, mode) != 0)
        abandon(errno);
    if (!writeAll(fd, content))
        abandon(errno);
    if (::fsync(fd) != 0)
        abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        abandon(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        abandon(errno);

    // Make the rename itself durable; a failure here no longer loses data.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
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

IniFile::IniFile(std::string path) : path_(std::move(path))
{
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // No file there: the store starts empty.
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        failOpen(path_, errno);
    }
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            failOpen(path_, err);
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    parse(content);
}

IniFile IniFile::fromText(std::string path, std::string_view text)
{
    IniFile store;
    store.path_ = std::move(path);
    store.parse(text);
    return store;
}

void IniFile::parse(std::string_view text)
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

void IniFile::addLine(std::string_view line)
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

IniFile::Section* IniFile::findSection(std::string_view name)
{
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
        if (sameName(it->name, name))
            return &*it;
    }
    return nullptr;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const
{
    return const_cast<IniFile*>(this)->findSection(name);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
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

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value)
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

std::string IniFile::text() const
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

void IniFile::updateFile() const
{
    replaceFile(path_, text());
}

}  // namespace settings
