#pragma once

// The garage: every setup kept in an SQLite file, each save a new revision.
// Revisions are only ever added; deleting a setup adds a revision marked
// deleted, so that it can be brought back.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "car.h"
#include "engine.h"
#include "error.h"
#include "setup.h"

namespace garage {

// The layout of the file this library writes (PRAGMA user_version).
inline constexpr int kSchemaVersion = 5;
// PRAGMA application_id of a garage: "VELT".
inline constexpr std::int32_t kApplicationId = 0x56454C54;

struct Options {
    // How long a save waits for another program writing the same file.
    std::chrono::milliseconds busyTimeout{5000};
    // Called every few steps of the database's engine; tests use it to stop
    // a save at chosen points.
    std::function<void()> stepHook;
    // Only to read: nothing is made, brought up to date or written, and
    // every write is refused.
    bool readOnly = false;
};

// A setup in the list: its latest revision.
struct Summary {
    std::int64_t id;
    std::string name, car, track, date;
    int revision;
};

// What an entry of a setup's history records.
enum class Change {
    saved,    // a save: the only change that takes a new revision number
    deleted,  // the setup taken off the list, as it was
    restored, // the setup brought back as one of its saves was
};

// One entry of a setup's history. Only saves are numbered; a deletion or a
// restore carries the number of the save it deleted or brought back.
struct Revision {
    std::int64_t setupId;
    int number;          // the save it holds: 1 for the first save
    std::string savedAt; // UTC, "2026-12-15T19:30:00.000Z": when this entry was made
    bool deleted;
    Setup setup;
    Change change = Change::saved;
    int event = 0;       // its place in the history, 1 for the first entry
    // Set when what the file holds fails the checks of an import (another
    // program changed it): the first field that does, and why.
    std::optional<FieldProblem> problem;
};

// An engine in the list: its latest revision.
struct EngineSummary {
    std::int64_t id;
    std::string name;
    int revision;
};

// One entry of an engine's history, as Revision is of a setup's.
struct EngineRevision {
    std::int64_t engineId;
    int number;
    std::string savedAt;
    bool deleted;
    Engine engine;
    Change change = Change::saved;
    int event = 0;
    std::optional<FieldProblem> problem;
};

// One entry of a car's history, as Revision is of a setup's.
struct CarRevision {
    std::int64_t carId;
    int number;
    std::string savedAt;
    bool deleted;
    Car car;
    Change change = Change::saved;
    int event = 0;
    std::optional<FieldProblem> problem;
};

enum class ImportMode {
    rejectExisting, // a name already in the garage fails the import
    addRevision,    // a name already in the garage gets the import as its next revision
};

class Garage {
public:
    // $XDG_DATA_HOME/veltrane/garage.sqlite, or ~/.local/share/veltrane/ when
    // XDG_DATA_HOME is unset, empty or relative. GarageError (folder) when
    // neither it nor HOME says where.
    static std::filesystem::path defaultPath();

    // Opens the file for reading; a file not there yet holds no setups.
    // Reading creates, changes and removes nothing beside the file. The
    // first write of a session makes the file and its folder, or brings an
    // older layout up to date (the old file first copied to
    // "<file>.v<N>.bak"; done at opening where the garage may be written),
    // and is refused for a file that fails SQLite's quick check. A folder,
    // file, -wal or -shm that another user owns or may write, or a link
    // another user made in their place, is refused. Throws GarageError.
    explicit Garage(std::filesystem::path file, Options options = {});
    ~Garage();
    Garage(const Garage&) = delete;
    Garage& operator=(const Garage&) = delete;

    const std::filesystem::path& file() const noexcept;
    // Whether writes are refused (read-only, damaged, opened only to read),
    // and why, with what to do; empty while they are not.
    bool readOnly() const noexcept;
    std::string whyReadOnly() const;

    // The setups not deleted, by name; with a filter only those whose name,
    // car or track holds it (in any case, by Unicode simple case folding; a filter that is not
    // UTF-8 matches ASCII letters in any case and other bytes exactly).
    std::vector<Summary> list(std::string_view filter = {});
    // Every setup not deleted at its latest revision, by name, in one read.
    // GarageError (unsoundSetup) naming the first that fails the checks of
    // an import.
    std::vector<Revision> latestRevisions();
    // Changes whenever another connection, of this program or another,
    // has committed to the file since it was last asked; not for this
    // connection's own changes. Cheap enough to ask on every notice of a
    // change: no row is read. A garage file made since this garage was
    // opened without one is opened for reading here.
    std::int64_t dataVersion();
    // The setup of that exact name that is not deleted.
    std::optional<std::int64_t> find(std::string_view name);
    // The latest entry of its history, or the save numbered. GarageError
    // (notFound; unsoundSetup, naming the field, when it fails the checks of
    // an import).
    Revision load(std::int64_t id, std::optional<int> revision = std::nullopt);
    // The same, as the file holds it, with its problem if it has one.
    Revision loadAsStored(std::int64_t id, std::optional<int> revision = std::nullopt);
    // The highest save number of a setup (0 when it has none).
    int lastRevision(std::int64_t id);
    // Every entry of its history (saves, deletions, restores), oldest first,
    // each with its problem if it has one.
    std::vector<Revision> history(std::int64_t id);
    // Deleted setups, most recently deleted first.
    std::vector<Summary> deleted();

    // A new setup; returns its id. GarageError (invalid, duplicateName).
    std::int64_t create(const Setup& setup);
    // A new revision of a setup (which brings back a deleted one); returns
    // its number.
    int save(std::int64_t id, const Setup& setup);
    // Creates the setup or adds a revision to the one of that name; returns its id.
    std::int64_t saveByName(const Setup& setup);
    // Marks a setup deleted with an entry in its history; returns the number
    // of the revision it held.
    int remove(std::int64_t id);
    // Brings back a setup as it was in a revision (the one it held when
    // deleted by default) with an entry in its history; returns that
    // revision's number. GarageError (unsoundSetup) for a revision that
    // fails the checks of an import.
    int restore(std::int64_t id, std::optional<int> revision = std::nullopt);
    // All or nothing: every setup checked, then all saved in one transaction.
    // GarageError naming the first setup and field that is wrong.
    void importSetups(const std::vector<Setup>& setups, ImportMode mode = ImportMode::rejectExisting);
    // The same with engines, saved first in the same transaction. An engine
    // whose name the garage has is left as it is when it is the same engine
    // (sameEngine); another one under that name becomes its next revision
    // with addRevision, and else fails the whole import (duplicateName).
    void importShared(const std::vector<Setup>& setups, const std::vector<Engine>& engines,
                      ImportMode mode = ImportMode::rejectExisting);

    // Engines, kept with revisions as setups are: the same calls, the same
    // errors (unsoundEngine for an engine that fails the checks of an
    // import). A setup names its engine by name (Setup::engine). An engine
    // is kept in the texts keptTexts gives (its unit by its key).
    std::vector<EngineSummary> engines();
    std::vector<EngineSummary> deletedEngines();
    std::vector<EngineRevision> latestEngines();
    std::optional<std::int64_t> findEngine(std::string_view name);
    EngineRevision loadEngine(std::int64_t id, std::optional<int> revision = std::nullopt);
    EngineRevision loadEngineAsStored(std::int64_t id, std::optional<int> revision = std::nullopt);
    // The latest revision of the engine of that name not deleted, as loading
    // a setup that names it selects it; nothing when the garage has none of
    // that name. GarageError (unsoundEngine) when it fails the checks.
    std::optional<EngineRevision> engineNamed(std::string_view name);
    int lastEngineRevision(std::int64_t id);
    std::vector<EngineRevision> engineHistory(std::int64_t id);
    std::int64_t createEngine(const Engine& engine);
    int saveEngine(std::int64_t id, const Engine& engine);
    std::int64_t saveEngineByName(const Engine& engine);
    int removeEngine(std::int64_t id);
    int restoreEngine(std::int64_t id, std::optional<int> revision = std::nullopt);
    // The setups not deleted whose latest revision names that engine, by name.
    std::vector<std::string> setupsNamingEngine(std::string_view name);

    // Cars' physics, by the car's name, kept with revisions as engines are
    // (unsoundCar for values that fail their checks). A setup's car field
    // names its car.
    std::vector<EngineSummary> cars();
    std::optional<std::int64_t> findCar(std::string_view name);
    CarRevision loadCar(std::int64_t id, std::optional<int> revision = std::nullopt);
    // The latest revision of the car of that name not deleted; nothing when
    // the garage has none.
    std::optional<CarRevision> carNamed(std::string_view name);
    int lastCarRevision(std::int64_t id);
    std::vector<CarRevision> carHistory(std::int64_t id);
    // Creates the car or adds a revision to the one of that name; returns its id.
    std::int64_t saveCarByName(const Car& car);
    int removeCar(std::int64_t id);
    int restoreCar(std::int64_t id, std::optional<int> revision = std::nullopt);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace garage
