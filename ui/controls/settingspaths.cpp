/*
 * Composes the paths of the settings files in the per-user configuration folder Qt reports; it
 * neither creates nor checks anything there.
 */
#include "settingspaths.h"

#include <QDir>
#include <QStandardPaths>

namespace ui {

namespace {

QString configFile(const QString& name)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(name);
}

} // namespace

QString workbenchSettingsPath()
{
    return configFile(QStringLiteral("workbench.ini"));
}

QString garageSettingsPath()
{
    return configFile(QStringLiteral("garage.ini"));
}

} // namespace ui
