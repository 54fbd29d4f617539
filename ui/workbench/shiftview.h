#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string>

#include "calc/gearing.h"
#include "calc/sheet.h"
#include "chart/chart.h"
#include "view.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace ui {
class FigureLabel;
}

namespace ui::charts {
class ChartView;
}

namespace ui::workbench {

class StatusLine;

// The shift from 1st to 2nd gear at a chosen engine speed: the figures of
// the command line's shift sheet, rounded for reading with every digit in
// each figure's tooltip, and the sawtooth of engine speed against road speed.
class ShiftView : public View {
    Q_OBJECT
public:
    explicit ShiftView(QWidget* parent = nullptr);

    void setSetup(const calc::StoredInputs& setup) override;
    void saveState(QSettings& settings) const override;
    void restoreState(QSettings& settings) override;

    // What is shown: the sheet (no row while the shift is refused), the
    // chart, and the text said when the result changes.
    const calc::Sheet& sheet() const { return sheet_; }
    const chart::Chart& chart() const { return chart_; }
    QString status() const;
    // The figure shown for a column, by its name; nullptr for none.
    QLabel* figure(const std::string& column) const;
    QSpinBox* shiftBox() const { return shift_; }
    QComboBox* unitBox() const { return unit_; }
    StatusLine* statusLine() const { return status_; }
    charts::ChartView* chartView() const { return chartView_; }

    // The header line and the figures, every digit, TAB-separated.
    QString copyText() const;
    void copy() const;
    // Empty when written, else why not.
    QString exportSvg(const QString& path) const;
    QString exportPng(const QString& path) const;

private:
    void refresh();
    calc::SpeedUnit unit() const;

    std::optional<calc::StoredInputs> setup_;
    calc::Sheet sheet_;
    chart::Chart chart_;
    QSpinBox* shift_;
    QComboBox* unit_;
    std::map<std::string, FigureLabel*> figures_;
    std::map<std::string, QLabel*> captions_;
    StatusLine* status_;
    charts::ChartView* chartView_;
    bool shiftChosen_ = false; // else the shift follows the setup's engine speed
};

} // namespace ui::workbench
