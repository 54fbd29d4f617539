/*
 * Runs the save and open dialogs around one remembered folder. Each dialog starts where
 * startFolder() says and, accepted or cancelled, hands the folder it ended in to rememberFolder().
 * That folder is kept in the settings file and looked up again for each dialog, so no state is
 * held here between calls.
 */
#include "savefile.h"

#include "settingkey.h"
#include "windowkeeper.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace ui {

namespace {

// Where the last save went; none: the caller's folder.
const SettingKey<QString> kFolder{"Files/folder"};

void rememberFolder(const QString& folder)
{
    // An empty folder would overwrite the last usable one.
    if (folder.isEmpty())
        return;
    QSettings settings(WindowKeeper::settingsPath(kWorkbenchSettingsFile), QSettings::IniFormat);
    kFolder.write(settings, folder);
    // Writes the file now rather than at QSettings' next own flush.
    settings.sync();
}

} // namespace

QString startFolder(const QString& fallbackFolder)
{
    QSettings settings(WindowKeeper::settingsPath(kWorkbenchSettingsFile), QSettings::IniFormat);
    const QString folder = kFolder.read(settings);
    // A folder removed or renamed since, or a value that was never one.
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir())
        return folder;
    return fallbackFolder;
}

QString askSaveFile(QWidget* parent, const QString& title, const QString& fileName, const QStringList& filters,
                    const QString& fallbackFolder, QString* selectedFilter)
{
    QFileDialog dialog(parent, title, startFolder(fallbackFolder), filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Without a name from the caller, the dialog offers the first filter.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    dialog.selectFile(fileName);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    const QString path = chosen ? dialog.selectedFiles().constFirst() : QString();
    // A typed path may lie outside the folder on show, so a chosen file's own folder counts:
    // /a/b.csv keeps /a. After a cancel it is the folder last browsed to.
    rememberFolder(chosen ? QFileInfo(path).absolutePath() : dialog.directory().absolutePath());
    // A cancelled dialog leaves the caller's filter as it was.
    if (chosen && selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return path;
}

QString askOpenFile(QWidget* parent, const QString& title, const QStringList& filters, const QString& fallbackFolder)
{
    QFileDialog dialog(parent, title, startFolder(fallbackFolder), filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only a file that exists can be accepted, unlike AnyFile when saving.
    dialog.setFileMode(QFileDialog::ExistingFile);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    const QString path = chosen ? dialog.selectedFiles().constFirst() : QString();
    rememberFolder(chosen ? QFileInfo(path).absolutePath() : dialog.directory().absolutePath());
    return path;
}

} // namespace ui
