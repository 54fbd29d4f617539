#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace garage {
class Garage;
}

namespace ui::workbench {

// The garage's engines as the workbench reaches them: the file opened when
// first asked for, at its usual place. Throws garage::GarageError.
class EngineGarage {
public:
    EngineGarage();
    ~EngineGarage();

    // The names of the engines kept, by name.
    std::vector<std::string> names();
    // The latest revision of the engine of that name; none when there is none.
    std::optional<engine::EngineText> load(const std::string& name);
    // Saves it under its name: a new engine, or a new revision of the one of
    // that name. Returns the revision's number.
    int save(const engine::EngineText& text);

private:
    ::garage::Garage& open();
    std::unique_ptr<::garage::Garage> garage_;
};

} // namespace ui::workbench
