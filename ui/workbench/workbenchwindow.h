#pragma once

#include "view.h"

#include "ui/controls/windowplace.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTabWidget;

namespace ui {
class WindowKeeper;
}

namespace ui::workbench {

class EngineGarage;

// The workbench: a window of its own beside the main window, one tab per
// view, each showing the main window's setup. What it looked like (size,
// place, tab, each view's choices) is kept per user in the desktop's
// configuration folder, apart from the main window's settings file.
class WorkbenchWindow : public QWidget {
    Q_OBJECT
public:
    explicit WorkbenchWindow(QWidget* parent = nullptr);
    ~WorkbenchWindow() override;

    // Hands the setup to every view before returning.
    void setSetup(const calc::StoredInputs& setup);
    // The setup last loaded from the garage: named at the top, and by the
    // views' charts and documents.
    void setLoadedSetup(const ::garage::LoadedSetup& loaded);
    // What the top line says of it; empty when nothing was loaded.
    QString loadedText() const;
    // The Engine tab shows the garage's engine of that name (a loaded setup
    // names it); false when the garage has none.
    bool showKeptEngine(const QString& name);
    // The garage's engine the Engine tab shows; empty for an example or none.
    QString keptEngineName() const;

    // Shows the window, or brings it to the front when it is already shown.
    // The first time it opens where it was left, else beside that window.
    void showAndRaise(const ui::Beside& beside = {});

    QTabWidget* tabs() const { return tabs_; }
    const std::vector<View*>& views() const { return views_; }

    // Writes the window's and the views' state to the settings file.
    void saveSettings() const;

    // <XDG config>/Korvell/Veltrane/workbench.ini
    static QString settingsPath();

signals:
    // A view asks for changes to the main window's inputs.
    void applyRequested(const std::vector<ui::workbench::InputChange>& changes);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void restoreSettings();
    void showLoaded();

    QLabel* loadedLine_;
    std::optional<::garage::LoadedSetup> loaded_;
    std::optional<calc::StoredInputs> setup_;
    std::unique_ptr<EngineGarage> engineGarage_;
    QTabWidget* tabs_;
    std::vector<View*> views_;
    ui::WindowKeeper* keeper_;
};

} // namespace ui::workbench
