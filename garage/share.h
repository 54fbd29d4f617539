#pragma once

// The share format: one or many setups as a JSON document,
// {"format": "veltrane-setups", "version": 1, "setups": [...]}. The reader
// also takes a single setup object, and veltrane-calc's JSON documents (their
// "setup" object). docs/garage-format.md describes it.

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "setup.h"

namespace garage {

inline constexpr std::string_view kFormatName = "veltrane-setups";
inline constexpr int kFormatVersion = 1;
// Refused before anything is parsed: far above any real garage's export.
inline constexpr std::size_t kMaxShareBytes = 32 * 1024 * 1024;
inline constexpr std::size_t kMaxNesting = 32;
inline constexpr std::size_t kMaxSharedSetups = 100000;

// Why a shared file was refused. The message names the setup (its number
// in the file, and its name once known) and the field.
class ShareError : public std::runtime_error {
public:
    ShareError(std::size_t setupNumber, std::string field, const std::string& message)
        : std::runtime_error(message), setupNumber_(setupNumber), field_(std::move(field))
    {
    }
    std::size_t setupNumber() const noexcept { return setupNumber_; } // 1-based; 0 when none
    const std::string& field() const noexcept { return field_; }      // empty when none

private:
    std::size_t setupNumber_;
    std::string field_;
};

// The document, with two-space indentation and a final line end.
std::string exportSetups(const std::vector<Setup>& setups);

// Every setup of a document, all checked; ShareError at the first fault.
// A setup without a name takes nameForUnnamed, if given.
std::vector<Setup> parseSetups(std::string_view text, std::string_view nameForUnnamed = {});

// parseSetups of a file's content; a file over kMaxShareBytes is refused
// before it is read past that size.
std::vector<Setup> readSetupsFile(const std::filesystem::path& file, std::string_view nameForUnnamed = {});

} // namespace garage
