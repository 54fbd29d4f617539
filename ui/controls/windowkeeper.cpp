/*
 * Carries one window's geometry between runs through an INI file and gives the window its first
 * position. restore() has to run before place(), since it sets the flag that tells placeWindow()
 * whether to start from the window's present geometry. With an empty file name, restore() only
 * resizes and save() does nothing.
 */
#include "windowkeeper.h"

#include <QDir>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace ui {

namespace {

const SettingKey<QByteArray> kGeometry{"Window/geometry"};

} // namespace

WindowKeeper::WindowKeeper(QWidget& window, QString fileName, QSize size, QSize smallest)
    : QObject(&window), window_(window), fileName_(std::move(fileName)), size_(size), smallest_(smallest)
{
    // Only the main window's close ends the program.
    window.setAttribute(Qt::WA_QuitOnClose, false);
}

QString WindowKeeper::settingsPath(const QString& fileName)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(fileName);
}

void WindowKeeper::restore(const std::function<void(QSettings&)>& more)
{
    window_.resize(size_);
    if (fileName_.isEmpty())
        return;
    QSettings settings(settingsPath(), QSettings::IniFormat);
    // False when the stored bytes are unusable; place() then treats the window as new.
    remembered_ = window_.restoreGeometry(kGeometry.read(settings));
    if (more)
        more(settings);
}

void WindowKeeper::save(const std::function<void(QSettings&)>& more) const
{
    if (fileName_.isEmpty())
        return;
    QSettings settings(settingsPath(), QSettings::IniFormat);
    kGeometry.write(settings, window_.saveGeometry());
    if (more)
        more(settings);
    settings.sync();
}

void WindowKeeper::onCommitData(std::function<void()> commit)
{
    // With the keeper as context, the connection ends when the keeper is destroyed.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [commit = std::move(commit)] { commit(); });
}

void WindowKeeper::place(const Beside& beside)
{
    // Recorded even after the first placement, so beside() stays current.
    if (beside.window)
        beside_ = beside;
    if (placed_)
        return;
    placeWindow(window_, beside_, size_, smallest_, remembered_);
    placed_ = true;
}

void WindowKeeper::bringUp()
{
    // show() alone would leave a minimized window minimized.
    if (window_.isMinimized())
        window_.showNormal();
    else
        window_.show();
    window_.raise();
    window_.activateWindow();
}

} // namespace ui
