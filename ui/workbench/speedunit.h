#pragma once

class QComboBox;
class QSettings;

namespace ui::workbench {

// A view's speed unit box (items km/h and mph, their data "kmh" and "mph")
// kept under the view's group as unit=kmh or unit=mph. The gear table once
// kept it as mph=true or false: a file that still has that form is read,
// and the next save writes the one form.
void saveSpeedUnit(QSettings& settings, const QComboBox& box);
void restoreSpeedUnit(const QSettings& settings, QComboBox& box);

} // namespace ui::workbench
