/*
 * Holds settings in memory between loading and an explicit save. Reads and writes go to the parsed
 * text. A store made unread also logs its writes, and its first successful save replays them over
 * what the file then holds.
 */
#include "inifile.h"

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

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const
{
    return text_.readInteger(section, key, defaultValue);
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    text_.writeInteger(section, key, value);
    if (unread_)
        writes_.emplace_back(section, key, value);
}

std::string IniFile::text() const
{
    return text_.text();
}

bool IniFile::updateFile()
{
    if (!unread_) {
        writeTextFile(path_, text_.text());
        return true;
    }
    // Never write blind over content this store has not seen.
    std::optional<std::string> content;
    try {
        content = readTextFile(path_);
    } catch (const FileError&) {
        // Still unreadable: the log and flag stay, so a later call can try again.
        return false;
    }
    // A missing file counts as empty, so the logged writes alone make up the new one.
    IniText merged(content.value_or(""));
    for (const auto& [section, key, value] : writes_)
        merged.writeInteger(section, key, value);
    // May throw, so the store changes only afterwards; a failed write keeps the log for the next
    // call.
    writeTextFile(path_, merged.text());
    text_ = std::move(merged);
    unread_ = false;
    writes_.clear();
    return true;
}

}  // namespace settings
