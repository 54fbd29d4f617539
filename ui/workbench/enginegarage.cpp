/*
 * Loads and saves engines by name through one garage object, opened by the first call that needs
 * it and kept for later ones.
 */
#include "enginegarage.h"

#include "garage/store.h"

namespace ui::workbench {

EngineGarage::EngineGarage() = default;
// Defined here, where Garage is a complete type, as the unique_ptr needs to delete it; the header
// only declares it.
EngineGarage::~EngineGarage() = default;

::garage::Garage& EngineGarage::open()
{
    // If opening throws, garage_ stays null and the next call tries again.
    if (!garage_)
        garage_ = std::make_unique<::garage::Garage>(::garage::Garage::defaultPath());
    return *garage_;
}

std::vector<std::string> EngineGarage::names()
{
    std::vector<std::string> names;
    for (const ::garage::EngineSummary& s : open().engines())
        names.push_back(s.name);
    return names;
}

std::optional<engine::EngineText> EngineGarage::load(const std::string& name)
{
    const std::optional<::garage::EngineRevision> kept = open().engineNamed(name);
    if (!kept)
        return std::nullopt;
    return kept->engine;
}

int EngineGarage::save(const engine::EngineText& text)
{
    ::garage::Garage& g = open();
    const std::int64_t id = g.saveEngineByName(text);
    return g.lastEngineRevision(id);
}

} // namespace ui::workbench
