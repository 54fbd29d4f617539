#pragma once

#include <map>
#include <string>

#include <optional>

#include "calc/rational.h"
#include "calc/sheet.h"
#include "chartedview.h"
#include "report/commands.h"
#include "ui/controls/figurelabel.h"

class QLabel;
class QPushButton;
class QComboBox;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace ui::charts {
class ChartView;
}

namespace ui::workbench {

class EngineChoice;

// The shift from 1st to 2nd gear at a chosen engine speed: the figures of
// the command line's shift sheet, rounded for reading with every digit in
// each figure's tooltip, and the sawtooth of engine speed against road speed.
// With an engine (the Engine tab's): the best shift, where the wheel force
// in 2nd gear overtakes the force in 1st, the forces of both gears against
// road speed, and where to set the shift on the car.
class ShiftView : public ChartedView {
    Q_OBJECT
public:
    explicit ShiftView(QWidget* parent = nullptr);

    void setSetup(const calc::StoredInputs& setup) override;
    void saveState(QSettings& settings) const override;
    void restoreState(QSettings& settings) override;

    // What is shown: the sheet (no row while the shift is refused).
    const calc::Sheet& sheet() const { return sheet_; }
    // The figure shown for a column, by its name; nullptr for none.
    QLabel* figure(const std::string& column) const;
    QSpinBox* shiftBox() const { return shift_; }

    // The engine the best shift is worked out for; none: only the shift.
    void setEngineChoice(EngineChoice* choice);
    // The best shift's figures by name ("bestShiftRpm", "bestShiftSpeed",
    // "rpmAfterBestShift", "fromBestShift", "layshaftRpm"); nullptr for none.
    QLabel* bestFigure(const QString& name) const;
    QLabel* preloadLabel() const { return preload_; }
    QLabel* regearLabel() const { return regear_; }
    StatusLine* bestStatusLine() const { return bestStatus_; }
    QString bestStatus() const;
    QPushButton* useBestButton() const { return useBest_; }
    QRadioButton* layshaftButton() const { return onLayshaft_; }
    QRadioButton* clutchSideButton() const { return onClutch_; }
    charts::ChartView* forceChartView() const { return forceView_; }
    // Which chart is shown: the sawtooth of engine speed, or the forces.
    QComboBox* chartChoice() const { return chartChoice_; }
    const chart::Chart& forceChart() const { return forceChart_; }
    // The best shift in 1st, exactly; none without an engine or when refused.
    const std::optional<calc::Rational>& bestShiftRpm() const { return bestRpm_; }
    // Sets the shift to the best shift's rpm, rounded to a whole rpm.
    void useBestShift();

    // The header line and the figures, every digit, TAB-separated.
    QString copyText() const override;

private:
    void refresh() override;
    void refreshBest(const QString& name);
    // The engine's part of the command: where it came from, the shoes, the
    // 1st gear before the last change of its pair.
    report::ShiftEngine shiftEngine() const;

    calc::Sheet sheet_;
    QSpinBox* shift_;
    std::map<std::string, FigureLabel*> figures_;
    std::map<std::string, QLabel*> captions_;
    bool shiftChosen_ = false; // else the shift follows the setup's engine speed

    EngineChoice* engines_ = nullptr;
    std::map<QString, FigureLabel*> best_;
    FigureLabel* preload_;
    FigureLabel* regear_;
    QLabel* assumption_;
    QRadioButton* onLayshaft_;
    QRadioButton* onClutch_;
    QPushButton* useBest_;
    StatusLine* bestStatus_;
    charts::ChartView* forceView_;
    QComboBox* chartChoice_;
    QStackedWidget* charts_;
    chart::Chart forceChart_;
    std::optional<calc::Rational> bestRpm_;
    // The 1st gear of the setup before the last change of its pair: where
    // the same spring now shifts is said.
    std::optional<calc::Gear> firstBefore_;
    std::optional<calc::Gear> firstNow_;
};

} // namespace ui::workbench
