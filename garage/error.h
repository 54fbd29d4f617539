#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace garage {

// Why the garage could not do what was asked. The message says which file
// and what the user can do about it.
class GarageError : public std::runtime_error {
public:
    enum class Kind {
        corrupt,       // not a database, damaged, or another program's database
        locked,        // another program held the file longer than the busy timeout
        readOnly,      // the file cannot be written
        folder,        // the folder cannot be made or written
        full,          // no room left on the disk (or a size limit)
        newerSchema,   // written by a newer Veltrane
        notFound,      // no such setup or revision
        duplicateName, // another setup already has that name
        invalid,       // a value the garage does not take
        untrusted,     // a folder, file or link another user owns or may write
        unsoundSetup,  // a setup in the file fails the checks of an import
        unsoundEngine, // an engine in the file fails the checks of an import
        unsoundCar,    // a car's physics in the file fail their checks
        io,            // any other failure of the system or the database
    };

    GarageError(Kind kind, std::filesystem::path file, const std::string& message)
        : std::runtime_error(message), kind_(kind), file_(std::move(file))
    {
    }

    Kind kind() const noexcept { return kind_; }
    const std::filesystem::path& file() const noexcept { return file_; }

private:
    Kind kind_;
    std::filesystem::path file_;
};

} // namespace garage
