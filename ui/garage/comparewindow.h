#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "calc/inputs.h"
#include "garage/compare.h"
#include "ui/controls/windowplace.h"

class QComboBox;
class QLabel;
class QTableView;

namespace garage {
class Garage;
}

namespace ui {
class StatusLine;
}

namespace ui {
class WindowKeeper;
}

namespace ui::garage {

class CompareModel;
class SetupChoiceModel;

// One side of a comparison.
struct CompareSide {
    std::optional<std::int64_t> setupId; // none: the main window's current setup
    std::optional<int> revision;         // none: the latest revision

    bool operator==(const CompareSide&) const = default;
};

// Two setups side by side: the fourteen inputs, the seventeen results and
// the key figures with what changed from the left to the right. Either side
// is the main window's current setup (followed live), a saved setup, or one
// revision of it. A failure of the garage is said in the window's status
// line; the table then holds only its headings.
class CompareWindow : public QWidget {
    Q_OBJECT
public:
    CompareWindow(::garage::Garage& garage, std::function<calc::StoredInputs()> currentSetup,
                  QWidget* parent = nullptr);
    ~CompareWindow() override;

    // Left: the current setup; right: that setup, at its latest revision or
    // the one numbered.
    void compareWith(std::int64_t setupId, std::optional<int> revision);
    void setSides(CompareSide left, CompareSide right);
    // The garage engine the current setup goes with (the workbench's); empty
    // for none.
    void setCurrentEngine(std::function<QString()> engine) { currentEngine_ = std::move(engine); }
    CompareSide leftSide() const { return sides_[0]; }
    CompareSide rightSide() const { return sides_[1]; }

    // Shows the window and brings it to the front; the first time beside
    // the main window, wholly on a screen.
    void showBeside(const ui::Beside& beside);

    const ::garage::Comparison& comparison() const;
    CompareModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    // The status line: how many rows differ, or what went wrong.
    QString status() const;

public slots:
    // The main window's setup changed: compared again when a side shows it.
    void currentSetupChanged();
    // Reads the list of saved setups again (another window saved or deleted one).
    void reloadSetups();
    // Another program changed the garage file: the pickers and both sides
    // are read again.
    void followFile();
    void swapSides();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Picker {
        QComboBox* setup;
        QComboBox* revision;
    };
    Picker makePicker(int side, const QString& name);
    // The list both setup pickers share: the current setup, then the saved
    // setups (`all`; else only the sides' setups), and a chosen setup
    // deleted meanwhile.
    void fillSetups(bool all);
    // Lists every saved setup in the pickers, once they are asked for.
    void listAllSetups();
    // Shows a side's choice in its pickers; false when its setup is not listed.
    bool showChoice(int side);
    void fillRevisions(int side);
    void sideChosen(int side);
    void revisionChosen(int side);
    void fitColumns();
    // Loads both sides and compares them; a garage error becomes the status.
    void refresh();

    ::garage::Garage& garage_;
    std::function<calc::StoredInputs()> currentSetup_;
    std::function<QString()> currentEngine_;
    CompareSide sides_[2];
    Picker pickers_[2]{};
    SetupChoiceModel* setupNames_;
    CompareModel* model_;
    QTableView* table_;
    ui::StatusLine* status_;
    bool filling_ = false;
    ui::WindowKeeper* keeper_ = nullptr;
    // The setups listed were read while the window was on show, or since.
    bool listCurrent_ = false;
};

} // namespace ui::garage
