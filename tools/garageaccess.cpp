#include "garageaccess.h"

#include <algorithm>
#include <cstdio>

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
                           return s.empty() ? rejected(s, "is empty", "the path of a garage file") : std::string();
                       },
                       "the path of a garage file"))
                   ->group(group);
}

fs::path garagePath(const GarageOption& o)
{
    if (o.option != nullptr && o.option->count() > 0)
        return o.file;
    return garage::Garage::defaultPath();
}

std::unique_ptr<garage::Garage> openGarage(const GarageOption& o, GarageAccess access)
{
    const fs::path file = garagePath(o);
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
    options.readOnly = access == GarageAccess::read;
    return std::make_unique<garage::Garage>(file, std::move(options));
}

FoundSetup findSetup(garage::Garage* g, const GarageOption& o, const std::string& name, const std::string& what)
{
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

namespace {

// Length of the UTF-8 character s starts with (its shortest valid prefix),
// 0 when it starts with none.
std::size_t charLength(std::string_view s)
{
    for (std::size_t n = 1; n <= 4 && n <= s.size(); ++n)
        if (garage::isUtf8(s.substr(0, n)))
            return n;
    return 0;
}

} // namespace

std::string oneLine(std::string_view message)
{
    std::string out;
    while (!message.empty()) {
        const std::size_t n = charLength(message);
        const auto b = static_cast<unsigned char>(message[0]);
        const bool c1 = n == 2 && b == 0xC2 && static_cast<unsigned char>(message[1]) < 0xA0;
        if (n == 0 || b < 0x20 || b == 0x7F || c1) {
            for (std::size_t k = 0; k < std::max<std::size_t>(n, 1); ++k) {
                char buf[5];
                std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(message[k]));
                out += buf;
            }
        } else {
            out.append(message.substr(0, n));
        }
        message.remove_prefix(std::max<std::size_t>(n, 1));
    }
    return out;
}

} // namespace tools
