#pragma once

#include "calc/drive.h"
#include "calc/inputs.h"
#include "ui/controls/windowplace.h"
#include "ui/workbench/view.h"

#include <QMainWindow>
#include <array>
#include <memory>
#include <variant>
#include <vector>

class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QAction;
class TForm2;

namespace settings {
class IniFile;
}

namespace ui {
class UpDown;
class SpinEdit;
class ToothCountBox;
class ResultLabel;
class ModelList;
class PictureBox;
class Bevel;
class Banner;
namespace workbench {
class WorkbenchWindow;
}
namespace garage {
class GarageWindow;
}
}

// The main window. Every control is a named field; the drive logic reaches
// them through the global Form1.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Menu
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Close1;
    QMenu* Tools1;
    QAction* Workbench1;
    QAction* Garage1;
    QMenu* About1;
    QAction* About2;

    // Picture area
    ui::PictureBox* Image1;
    ui::Bevel* Bevel3;

    // Tooth-count inputs
    ui::ToothCountBox* frontpulley_screen;
    ui::UpDown* frontpulley;
    ui::ToothCountBox* innercrossover_screen;
    ui::UpDown* innercrossover;
    ui::ToothCountBox* outercrossover_screen;
    ui::UpDown* outercrossover;
    ui::ToothCountBox* side_pulley_rear_screen;
    ui::UpDown* side_pulley_rear;
    ui::ToothCountBox* mid_pulley_rear_screen;
    ui::UpDown* mid_pulley_rear;
    ui::ToothCountBox* pulley_rear_screen;
    ui::UpDown* pulley_rear;
    ui::ToothCountBox* klokgear1screen;
    ui::UpDown* klokgear1;
    ui::ToothCountBox* klokgear2screen;
    ui::UpDown* klokgear2;
    ui::ToothCountBox* bakgear1screen;
    ui::UpDown* bakgear1;
    ui::ToothCountBox* bakgear2screen;
    ui::UpDown* bakgear2;

    // Right column
    ui::Banner* JvGIFAnimator1;
    QLabel* Label5;
    ui::ModelList* modelname;

    QGroupBox* GroupBox1;
    QLabel* Label1;
    ui::SpinEdit* reartiresize;
    QLabel* Label2;
    ui::SpinEdit* fronttiresize;

    QGroupBox* GroupBox2;
    QLabel* Label3;
    ui::ResultLabel* finalratio;
    ui::ResultLabel* drive;
    QLabel* Label4;
    ui::ResultLabel* split;

    QGroupBox* GroupBox3;
    ui::ResultLabel* Label6;
    ui::UpDown* reardrive_button;
    ui::ResultLabel* needtire_front;

    QGroupBox* GroupBox4;
    QLabel* Label9;
    ui::SpinEdit* enginerpm;
    QLabel* Label7;
    ui::ResultLabel* speed2;
    QLabel* Label8;
    ui::ResultLabel* speed1;

    // The controls that show the results, by calc::Result; filled as they
    // are made.
    using ResultControl = std::variant<ui::ToothCountBox*, ui::ResultLabel*>;
    std::array<ResultControl, calc::kResultCount> resultControls{};

    // Life-cycle steps, also callable from start-up and shutdown code.
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);

    // A further request to end while a close shows its error box (the file
    // may have become writable): the box goes and the close writes again.
    // False when no close is under way.
    bool retryClose();
    // Closes without asking about what a garage dialog holds typed: the
    // close comes from outside (a signal), with nobody there to answer.
    void closeUnattended();

    // The fourteen inputs as the controls hold them.
    calc::StoredInputs storedInputs() const;
    // Sets inputs one after the other, each as a click on its control would:
    // the value, then one recalculation; a value the control already holds
    // is no click and changes nothing. The model list keeps its choice.
    void applyInputChanges(const std::vector<ui::workbench::InputChange>& changes);
    // Sets all fourteen inputs at once, as a preset does: one recalculation
    // when all are in place, whichever changed. The model list keeps its
    // choice, as when inputs are changed by hand. Values out of their
    // ranges are refused whole and said in the error box.
    void loadInputs(const calc::StoredInputs& inputs);
    // The workbench window once Tools, Workbench has opened it; else nullptr.
    ui::workbench::WorkbenchWindow* workbench() const { return workbench_.get(); }
    // The About window, made when first asked for: it is not on the first
    // frame, so the start does not wait for it.
    TForm2& aboutWindow();
    // The garage window once Tools, Garage has opened it; else nullptr.
    ui::garage::GarageWindow* garage() const { return garage_.get(); }

signals:
    // Raised at the end of every recalculation with the inputs it used; a
    // preset is raised once, when all of it is in place.
    void recalculated(const calc::StoredInputs& inputs);

public slots:
    void reartiresizeChange();
    void fronttiresizeChange();
    void modelnameChange();
    void reardrive_buttonClick();
    void Close1Click();
    void Workbench1Click();
    void Garage1Click();
    void About2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildPictureArea(QWidget* client);
    void buildRightColumn(QWidget* client);
    void linkCaptions();
    void buildTabOrder();
    void wireEvents();
    // The workbench and the garage open beside this window, keeping the
    // results column in sight if they must cover some of it.
    ui::Beside besideThis() const;

    bool closing_ = false;
    bool retryClose_ = false;
    bool unattendedClose_ = false;
    // While loadInputs or a preset sets the values, the spin edits' changes
    // wait for its one closing recalculation.
    bool loadingInputs_ = false;
    friend void ApplyPresetModel();

    std::unique_ptr<ui::workbench::WorkbenchWindow> workbench_;
    // The engine the setup last loaded from the garage names, for the
    // workbench to show when it opens; empty for none.
    QString loadedEngine_;
    std::unique_ptr<TForm2> about_;
    std::unique_ptr<ui::garage::GarageWindow> garage_;
};

extern TForm1* Form1;
// The settings store: opened by FormCreate, written by FormCloseQuery.
extern std::unique_ptr<settings::IniFile> IniFile;

// Recomputes every result text from the fourteen inputs on Form1.
void Recalculate();
// Writes the chosen model's preset into Form1's inputs, then recalculates.
void ApplyPresetModel();
