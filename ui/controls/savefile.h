#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// The workbench's settings file, which also keeps the folder the last file
// dialog ended in, for the garage's dialogs as for the workbench's.
inline constexpr QLatin1String kWorkbenchSettingsFile("workbench.ini");

// Asks for a file to save to, as the workbench's exports and the garage's
// setup sheet do. The dialog starts in the folder where the program's last
// file dialog ended (kept per user beside the workbench's settings, so it
// holds from one run to the next), else in `fallbackFolder`, suggesting
// `fileName`; the folder it ends in, chosen or cancelled, is kept for the
// next. `filters` as QFileDialog has them; the one chosen goes to
// `selectedFilter` when given, which also names the one to offer first.
// The path chosen, or an empty string when cancelled.
QString askSaveFile(QWidget* parent, const QString& title, const QString& fileName, const QStringList& filters,
                    const QString& fallbackFolder, QString* selectedFilter = nullptr);

// Asks for an existing file to read, starting and ending as askSaveFile
// does. The path chosen, or an empty string when cancelled.
QString askOpenFile(QWidget* parent, const QString& title, const QStringList& filters, const QString& fallbackFolder);

// The folder the next file dialog starts in: the last one's, while it is
// still a folder, else `fallbackFolder`.
QString startFolder(const QString& fallbackFolder);

} // namespace ui
