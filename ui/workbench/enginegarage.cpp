#include "enginegarage.h"

#include "garage/store.h"

namespace ui::workbench {

namespace {

engine::EngineText textOf(const ::garage::Engine& kept)
{
    engine::EngineText text;
    text.name = kept.name;
    text.notes = kept.notes;
    text.unit = kept.unit;
    text.revLimit = kept.revLimit;
    for (const ::garage::EnginePoint& p : kept.points)
        text.points.push_back({p.rpm, p.value});
    return text;
}

::garage::Engine keptOf(const engine::EngineText& text)
{
    ::garage::Engine kept;
    kept.name = text.name;
    kept.notes = text.notes;
    // The garage names a unit by its symbol, as people read it.
    const std::optional<engine::Unit> unit = engine::unitNamed(text.unit);
    kept.unit = unit ? std::string(engine::unitSymbol(*unit)) : text.unit;
    kept.quantity = unit && engine::quantityOf(*unit) == engine::Quantity::power ? "power" : "torque";
    kept.revLimit = text.revLimit;
    for (const engine::PointText& p : text.points)
        kept.points.push_back({p.rpm, p.value});
    return kept;
}

} // namespace

EngineGarage::EngineGarage() = default;
EngineGarage::~EngineGarage() = default;

::garage::Garage& EngineGarage::open()
{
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
    return textOf(kept->engine);
}

int EngineGarage::save(const engine::EngineText& text)
{
    ::garage::Garage& g = open();
    const std::int64_t id = g.saveEngineByName(keptOf(text));
    return g.lastEngineRevision(id);
}

} // namespace ui::workbench
