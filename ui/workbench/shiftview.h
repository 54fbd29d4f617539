#pragma once

#include <map>
#include <string>

#include "calc/sheet.h"
#include "chartedview.h"

class QLabel;
class QSpinBox;

namespace ui {
class FigureLabel;
}

namespace ui::workbench {

// The shift from 1st to 2nd gear at a chosen engine speed: the figures of
// the command line's shift sheet, rounded for reading with every digit in
// each figure's tooltip, and the sawtooth of engine speed against road speed.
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

    // The header line and the figures, every digit, TAB-separated.
    QString copyText() const override;

private:
    void refresh() override;

    calc::Sheet sheet_;
    QSpinBox* shift_;
    std::map<std::string, FigureLabel*> figures_;
    std::map<std::string, QLabel*> captions_;
    bool shiftChosen_ = false; // else the shift follows the setup's engine speed
};

} // namespace ui::workbench
