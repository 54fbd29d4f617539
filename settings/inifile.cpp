/*
 * Keeps settings in memory as INI text and logs each write beside it. Normally the whole text
 * replaces the file; when the file's content is unknown, the file is read again and the logged
 * writes are replayed over it. The log is emptied only after a successful file write, so a failed
 * one can be repeated without losing changes.
 */
#include "inifile.h"

#include "settingspath.h"

#include <utility>

namespace settings {

IniFile::IniFile(std::string path) : path_(std::move(path))
{
    if (const auto content = readTextFile(path_))
        text_ = IniText(*content);
}

IniFile IniFile::fromText(std::string path, std::string_view text)
{
    IniFile store;
    store.path_ = std::move(path);
    store.text_ = IniText(text);
    return store;
}

IniFile IniFile::unread(std::string path)
{
    IniFile store;
    store.path_ = std::move(path);
    store.unread_ = true;
    return store;
}

IniFile IniFile::withoutFile()
{
    IniFile store;
    store.withoutFile_ = true;
    return store;
}

// Two separate try blocks tell a missing folder from an unreadable file; the path is copied into
// the first store, so it is still intact for unread().
OpenedStore openInWorkingFolder()
{
    std::string path;
    try {
        path = currentSettingsPath();
    } catch (const FileError& e) {
        return {IniFile::withoutFile(), e.what()};
    }
    try {
        return {IniFile(path), {}};
    } catch (const FileError& e) {
        return {IniFile::unread(path), e.what()};
    }
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const
{
    return text_.readInteger(section, key, defaultValue);
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    text_.writeInteger(section, key, value);
    // Kept in call order, so a key written twice ends with its later value when replayed.
    writes_.emplace_back(section, key, value);
}

std::string IniFile::text() const
{
    return text_.text();
}

bool IniFile::updateFile()
{
    if (withoutFile_)
        return false;
    if (!unread_) {
        std::string text = text_.text();
        // Refused as larger than any start would read: the user can only
        // mend that in the file, so the next write reads it again first.
        if (text.size() > kMaxFileSize)
            unread_ = true;
        writeTextFile(path_, text);
        writes_.clear();
        return true;
    }
    // Never write blind over content this store has not seen.
    std::optional<std::string> content;
    try {
        content = readTextFile(path_);
    } catch (const FileError&) {
        return false;
    }
    // A file that has vanished counts as empty. If it holds b=2 and the log a=1, both end up in
    // the merged text.
    IniText merged(content.value_or(""));
    for (const auto& [section, key, value] : writes_)
        merged.writeInteger(section, key, value);
    writeTextFile(path_, merged.text());
    // Replaced only once the file is written, so a throw above leaves the store and its log
    // unchanged.
    text_ = std::move(merged);
    unread_ = false;
    writes_.clear();
    return true;
}

}  // namespace settings
