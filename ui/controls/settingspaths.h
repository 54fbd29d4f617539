#pragma once

#include <QString>

namespace ui {

// The secondary windows' settings files, per user beside the main
// window's. The workbench's also keeps the folder the last file dialog
// ended in, for the garage's dialogs as for the workbench's.
QString workbenchSettingsPath();
QString garageSettingsPath();

} // namespace ui
