/*
 * Finds the garage file, opens it and looks up setups and engines in it by name. openGarage may
 * give a null pointer for a garage not made yet, and the lookups take that as a garage holding no
 * names, so a command can pass the pointer on without a test. A wrong name, a revision past the
 * last or a missing --garage file becomes a UsageError that says what is allowed.
 */
#include "garageaccess.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "calc/quote.h"
#include "options.h"

namespace tools {

namespace fs = std::filesystem;

void addGarageOption(CLI::App& app, GarageOption& o, const std::string& group)
{
    o.option = app.add_option("--garage", o.file,
                              "the garage file (default $XDG_DATA_HOME/veltrane/garage.sqlite, or "
                              "~/.local/share/veltrane/garage.sqlite)")
                   ->option_text("FILE")
                   ->transform(checked(
                       [](std::string& s) {
                           // Just emptiness is checked: whether the file must exist depends on the
                           // access, which openGarage knows.
                           return s.empty() ? rejected(s, "is empty", "the path of a garage file") : std::string();
                       },
                       "the path of a garage file"))
                   ->group(group);
}

fs::path garagePath(const GarageOption& o)
{
    // A null option means that --garage was not added to the command, and an untyped one counts 0;
    // both give the default.
    if (o.option != nullptr && o.option->count() > 0)
        return o.file;
    return garage::Garage::defaultPath();
}

namespace {

constexpr const char* kBusyTimeoutVariable = "VELTRANE_GARAGE_BUSY_TIMEOUT";
// Ten minutes, the longest wait the environment may ask for.
constexpr long kMostBusyTimeoutMs = 600000;

// How long a change waits for another program writing the same garage: the
// environment's milliseconds where set (an empty value is unset), else the
// library's own default.
std::chrono::milliseconds busyTimeout()
{
    const char* text = std::getenv(kBusyTimeoutVariable);
    if (text == nullptr || *text == '\0')
        return garage::Options{}.busyTimeout;
    // from_chars takes neither leading blanks nor a plus sign and ignores the locale. Stopping
    // before the end refuses 500ms, the range refuses -5, and a number too large for long sets ec.
    long ms = -1;
    const char* end = text + std::strlen(text);
    const auto [at, ec] = std::from_chars(text, end, ms);
    if (ec != std::errc() || at != end || ms < 0 || ms > kMostBusyTimeoutMs)
        throw UsageError(std::string(kBusyTimeoutVariable) + " " + calc::quoted(text) +
                         " is not a number of milliseconds in range; allowed: 0 to " +
                         std::to_string(kMostBusyTimeoutMs));
    return std::chrono::milliseconds(ms);
}

} // namespace

// Shows the library's default whatever the environment holds: 5000 gives 5 seconds, 1500 gives
// 1500 ms.
std::string busyWaitText()
{
    const auto ms = garage::Options{}.busyTimeout.count();
    const std::string wait = ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms";
    return wait + " (" + kBusyTimeoutVariable + " sets another wait, in milliseconds)";
}

std::unique_ptr<garage::Garage> openGarage(const GarageOption& o, GarageAccess access)
{
    const fs::path file = garagePath(o);
    // Given an error code, exists reports through it instead of throwing. When the place cannot be
    // looked at, the file is not taken as missing and the opening below goes ahead.
    std::error_code ec;
    // Reading never makes a garage: a typo in --garage is said, the
    // user's own garage not made yet is an empty one.
    if (access != GarageAccess::write && !fs::exists(file, ec) && !ec) {
        if (o.option != nullptr && o.option->count() > 0)
            throw UsageError("--garage " + calc::quoted(o.file, 400) +
                             " does not exist; allowed: a garage file (garage import makes one)");
        return nullptr;
    }
    garage::Options options;
    // Read for each kind of access, so a bad value in the environment refuses a reading command
    // too, unless that has already returned for a missing garage.
    options.busyTimeout = busyTimeout();
    options.readOnly = access == GarageAccess::read;
    return std::make_unique<garage::Garage>(file, std::move(options));
}

FoundSetup findSetup(garage::Garage* g, const GarageOption& o, const std::string& name, const std::string& what)
{
    // A null garage gives no id, so getting past the check below also proves that g can be used.
    const std::optional<std::int64_t> id = g != nullptr ? g->find(name) : std::nullopt;
    if (!id)
        throw UsageError(what + " " + calc::quoted(name) + ": no such setup in the garage " +
                         calc::quoted(garagePath(o).string(), 200) + "; allowed: a name that garage list shows");
    return {*id, g->loadAsStored(*id).number};
}

garage::Revision namedSetup(garage::Garage* g, const GarageOption& o, const std::string& name,
                            std::optional<int> revision, const std::string& what, const std::string& revisionOption)
{
    const FoundSetup found = findSetup(g, o, name, what);
    // Asking for the latest entry's own number is the same as asking for none: while 3 is the
    // latest, 3 loads that entry. Other numbers go on to the check against the last save.
    if (!revision || *revision == found.number)
        return g->load(found.setupId);
    // Revisions number the saves only; a deletion or a restore takes none.
    const int last = g->lastRevision(found.setupId);
    if (*revision > last)
        throw UsageError(revisionOption + " \"" + std::to_string(*revision) + "\": setup " + calc::quoted(name) +
                         " has " + (last == 1 ? "only revision 1" : "revisions 1 to " + std::to_string(last)) +
                         "; allowed: 1 to " + std::to_string(last));
    return g->load(found.setupId, revision);
}

// Works as namedSetup does, but without first reading the latest number, so a revision that is
// typed is checked and loaded by its number even when it is the latest.
garage::EngineRevision namedEngine(garage::Garage* g, const GarageOption& o, const std::string& name,
                                   std::optional<int> revision, const std::string& what)
{
    const std::optional<std::int64_t> id = g != nullptr ? g->findEngine(name) : std::nullopt;
    if (!id)
        throw UsageError(what + " " + calc::quoted(name) + ": no such engine in the garage " +
                         calc::quoted(garagePath(o).string(), 200) + "; allowed: a name that engine list shows");
    if (!revision)
        return g->loadEngine(*id);
    const int last = g->lastEngineRevision(*id);
    if (*revision > last)
        throw UsageError("--revision \"" + std::to_string(*revision) + "\": engine " + calc::quoted(name) + " has " +
                         (last == 1 ? "only revision 1" : "revisions 1 to " + std::to_string(last)) +
                         "; allowed: 1 to " + std::to_string(last));
    return g->loadEngine(*id, revision);
}

std::string oneLine(std::string_view message)
{
    return garage::escapedLine(message);
}

} // namespace tools
