#pragma once

#include "settingkey.h"
#include "windowplace.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

class QSettings;
class QWidget;

namespace ui {

// The plumbing a window beside the main window shares with the others: its
// own settings file in the desktop's configuration folder (its size and
// place under [Window]), the size it is made for, its first placement
// beside the main window, show-and-raise, and quitting only with the main
// window. Owned by the window it keeps.
class WindowKeeper final : public QObject {
public:
    // `fileName` empty: the window keeps nothing between runs.
    WindowKeeper(QWidget& window, QString fileName, QSize size, QSize smallest);

    // <XDG config>/Korvell/Veltrane/<fileName>
    static QString settingsPath(const QString& fileName);
    QString settingsPath() const { return settingsPath(fileName_); }

    // Gives the window the size it is made for, then what the file holds:
    // its size and place, and whatever `more` reads from the file's root.
    void restore(const std::function<void(QSettings&)>& more = {});
    // Writes the window's size and place and what `more` writes.
    void save(const std::function<void(QSettings&)>& more = {}) const;
    // Called when the desktop session asks for what is shown to be kept
    // (a session that ends may never close the windows).
    void onCommitData(std::function<void()> commit);

    // Places the window the first time, where it was left, else beside
    // `beside` (or the last window it was asked to open beside).
    void place(const Beside& beside = {});
    // Shows the window, or brings it to the front when it is already shown.
    void bringUp();
    void showAndRaise(const Beside& beside = {})
    {
        place(beside);
        bringUp();
    }
    const Beside& beside() const { return beside_; }

private:
    QWidget& window_;
    QString fileName_;
    QSize size_, smallest_;
    Beside beside_;
    bool remembered_ = false; // a place was read from the settings
    bool placed_ = false;
};

} // namespace ui
