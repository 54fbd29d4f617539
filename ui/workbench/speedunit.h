#pragma once

#include "calc/gearing.h"

class QComboBox;
class QSettings;

namespace ui::workbench {

// Fills a view's speed unit box: named "unit" and "Speed unit", an item for
// each unit with its suffix as data. The unit the box shows.
void fillSpeedUnits(QComboBox& box);
calc::SpeedUnit speedUnitOf(const QComboBox& box);

// A view's speed unit box (items km/h and mph, their data "kmh" and "mph")
// kept under the view's group as unit=kmh or unit=mph. The gear table once
// kept it as mph=true or false: a file that still has that form is read,
// and the next save writes the one form.
void saveSpeedUnit(QSettings& settings, const QComboBox& box);
void restoreSpeedUnit(const QSettings& settings, QComboBox& box);

} // namespace ui::workbench
