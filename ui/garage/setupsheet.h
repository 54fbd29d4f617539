#pragma once

#include <QString>

#include "garage/setup.h"

namespace ui::garage {

// A printable setup sheet: one A4 page in portrait with the setup's name and
// revision, car, track, date and conditions, the fourteen inputs with their
// units, the seventeen results, the key figures, the shift and tyre wear
// charts at the setup's engine speed (the workbench's default wear), and the
// notes, wrapped and cut with a visible mark where the page ends. The file
// is replaced whole or not at all; std::runtime_error naming the file when
// it cannot be written.
void writeSetupSheet(const QString& pdfPath, const ::garage::Setup& setup, int revision);

} // namespace ui::garage
