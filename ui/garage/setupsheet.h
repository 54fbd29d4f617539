#pragma once

#include <QString>

#include <optional>

#include "engine/engine.h"
#include "garage/setup.h"
#include "run/physics.h"

namespace ui::garage {

// A printable setup sheet: one A4 page in portrait with the setup's name and
// revision, car, track, date and conditions, the fourteen inputs with their
// units, the seventeen results, the key figures, the shift and tyre wear
// charts at the setup's engine speed (the workbench's default wear), and the
// notes, wrapped and cut with a visible mark where the page ends. A setup
// that names an engine has it under the conditions, with the best shift at
// its engine speed (`engine`: that engine as the garage has it, none when it
// has none) and the run's time to each distance from standstill, with the
// car's physics as the garage keeps them for its car (`car`; none: the
// first starting set, and the sheet says so). The file is replaced whole or
// not at all; std::runtime_error naming the file when it cannot be written.
void writeSetupSheet(const QString& pdfPath, const ::garage::Setup& setup, int revision,
                     const std::optional<engine::Engine>& engine = std::nullopt,
                     const std::optional<run::PhysicsValues>& car = std::nullopt);

} // namespace ui::garage
