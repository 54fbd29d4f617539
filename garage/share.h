#pragma once

// The share format: setups and the engines they name as a JSON document,
// {"format": "veltrane-setups", "version": 2, "setups": [...], "engines":
// [...]}. The reader also takes documents of version 1 (setups only), a
// single setup object, and veltrane-calc's JSON documents (their "setup"
// object). docs/garage-format.md describes it.

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "setup.h"

namespace garage {

inline constexpr std::string_view kFormatName = "veltrane-setups";
inline constexpr int kFormatVersion = 2;
// The first version that carries engines.
inline constexpr int kFirstVersionWithEngines = 2;
// Refused before anything is parsed: far above any real garage's export.
inline constexpr std::size_t kMaxShareBytes = 32 * 1024 * 1024;
inline constexpr std::size_t kMaxNesting = 32;
inline constexpr std::size_t kMaxSharedSetups = 100000;
inline constexpr std::size_t kMaxSharedEngines = 10000;

// Why a shared file was refused. The message names the setup or engine
// (its number in the file, and its name once known) and the field.
class ShareError : public std::runtime_error {
public:
    ShareError(std::size_t setupNumber, std::string field, const std::string& message, std::size_t engineNumber = 0)
        : std::runtime_error(message), setupNumber_(setupNumber), engineNumber_(engineNumber), field_(std::move(field))
    {
    }
    std::size_t setupNumber() const noexcept { return setupNumber_; }   // 1-based; 0 when none
    std::size_t engineNumber() const noexcept { return engineNumber_; } // 1-based; 0 when none
    const std::string& field() const noexcept { return field_; }        // empty when none

private:
    std::size_t setupNumber_, engineNumber_;
    std::string field_;
};

// What a document holds.
struct Shared {
    std::vector<Setup> setups;
    std::vector<Engine> engines;
    bool operator==(const Shared&) const = default;
};

// The document of this version, with two-space indentation (a table's
// points a line each) and a final line end. The engines are those the
// setups name, which the caller gathers.
std::string exportShared(const std::vector<Setup>& setups, const std::vector<Engine>& engines);
std::string exportSetups(const std::vector<Setup>& setups);
// One engine object as the document writes it, its braces at `indent`
// spaces (the opening one not indented): the one writer of that object.
std::string engineObject(const Engine& engine, std::size_t indent);

// Every setup and engine of a document, all checked; ShareError at the
// first fault. A setup without a name takes nameForUnnamed, if given.
Shared parseShared(std::string_view text, std::string_view nameForUnnamed = {});
std::vector<Setup> parseSetups(std::string_view text, std::string_view nameForUnnamed = {});

// parseShared of a file's content; a file over kMaxShareBytes is refused
// before it is read past that size.
Shared readSharedFile(const std::filesystem::path& file, std::string_view nameForUnnamed = {});
std::vector<Setup> readSetupsFile(const std::filesystem::path& file, std::string_view nameForUnnamed = {});

} // namespace garage
