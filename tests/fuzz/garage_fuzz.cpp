// Arbitrary bytes as a garage file (the seeds are small garages of every
// layout, which the fuzzer mutates): opening and reading it must not crash
// or throw anything but GarageError, and its messages are one line of
// UTF-8. A setup read without a problem is one an import takes: written
// out it reads back unchanged, and the calculator takes its inputs. One
// read with a problem is refused by load. Engines alike: one read without a
// problem is one the engine library takes and the share format carries.

#include "invariant.h"
#include "calc/drive.h"
#include "garage/share.h"
#include "garage/store.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Ignored final : calc::TextSink {
    void setText(calc::Result, std::string_view) override {}
};

// One folder for the whole run, emptied before each input (a migration
// leaves a copy beside the file, and SQLite its -wal and -shm) and removed
// when the run ends.
struct Folder {
    fs::path path;
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "veltrane-garage-fuzz-XXXXXX").string();
        CHECK(::mkdtemp(pattern.data()) != nullptr);
        path = pattern;
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const fs::path& folder()
{
    static const Folder dir;
    return dir.path;
}

void checkMessage(const garage::GarageError& e)
{
    const std::string_view what = e.what();
    CHECK(garage::isUtf8(what));
    CHECK(garage::escapedLine(what) == what);
}

void checkSound(const garage::Revision& r)
{
    CHECK(!garage::checkSetup(r.setup));
    const std::vector<garage::Setup> again = garage::parseSetups(garage::exportSetups({r.setup}));
    CHECK(again.size() == 1 && again[0] == r.setup);
    Ignored sink;
    calc::recalculate(calc::driveInputs(r.setup.inputs), sink, ".");
}

// An engine read without a problem is one the engine library takes and the
// share format carries unchanged.
void checkSoundEngine(const garage::Engine& e)
{
    CHECK(!garage::checkEngine(e));
    CHECK(garage::engineOf(e).has_value());
    const garage::Shared again = garage::parseShared(garage::exportShared({}, {e}));
    CHECK(again.engines.size() == 1 && garage::sameEngine(again.engines[0], e));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& dir = folder();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        fs::remove_all(entry.path(), ec);
    const fs::path file = dir / "garage.sqlite";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Opened only to read first (an older layout read from an up-to-date
    // copy in memory), then as the window opens it (which brings it up to
    // date in the file).
    for (const bool onlyToRead : {true, false}) {
        try {
            garage::Garage g(file, {.busyTimeout = std::chrono::milliseconds(0), .stepHook = {}, .readOnly = onlyToRead});
            for (const garage::Summary& s : g.list()) {
                try {
                    for (const garage::Revision& r : g.history(s.id))
                        if (!r.problem)
                            checkSound(r);
                    const garage::Revision stored = g.loadAsStored(s.id);
                    try {
                        const garage::Revision loaded = g.load(s.id);
                        CHECK(!stored.problem && loaded.setup == stored.setup);
                        checkSound(loaded);
                    } catch (const garage::GarageError& e) {
                        // A damaged page may be met on the second read only.
                        CHECK(stored.problem || e.kind() != garage::GarageError::Kind::unsoundSetup);
                        checkMessage(e);
                    }
                } catch (const garage::GarageError& e) {
                    checkMessage(e);
                }
            }
            for (const garage::EngineSummary& s : g.engines()) {
                try {
                    for (const garage::EngineRevision& r : g.engineHistory(s.id))
                        if (!r.problem)
                            checkSoundEngine(r.engine);
                    const garage::EngineRevision stored = g.loadEngineAsStored(s.id);
                    try {
                        const garage::EngineRevision loaded = g.loadEngine(s.id);
                        CHECK(!stored.problem && loaded.engine == stored.engine);
                        checkSoundEngine(loaded.engine);
                    } catch (const garage::GarageError& e) {
                        CHECK(stored.problem || e.kind() != garage::GarageError::Kind::unsoundEngine);
                        checkMessage(e);
                    }
                } catch (const garage::GarageError& e) {
                    checkMessage(e);
                }
            }
        } catch (const garage::GarageError& e) {
            checkMessage(e);
        }
    }
    return 0;
}
