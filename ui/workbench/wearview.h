#pragma once

#include <QString>

#include <optional>

#include "calc/gearing.h"
#include "calc/sheet.h"
#include "calc/wear.h"
#include "chart/chart.h"
#include "view.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTableView;

namespace ui::charts {
class ChartView;
}

namespace ui::workbench {

class PlainSheetModel;
class StatusLine;

// Tyres wearing evenly over a run: the window's results at each step (the
// command line's wear rows), the chart of top speeds and drive difference,
// and the front tyre to fit new. The run is given either as the wear of
// each tyre over it and a number of steps, or as a race length in minutes
// and each tyre's wear per minute: then there is one step per minute, and
// the wear over the run is the minutes times the wear per minute.
class WearView : public View {
    Q_OBJECT
public:
    explicit WearView(QWidget* parent = nullptr);

    void setSetup(const calc::StoredInputs& setup) override;
    void saveState(QSettings& settings) const override;
    void restoreState(QSettings& settings) override;

    // The run asked for, from whichever way it is given.
    calc::WearRequest request() const;

    const calc::Sheet& sheet() const;
    const chart::Chart& chart() const { return chart_; }
    // The front tyre to fit new, as its text in millimetres; empty while the
    // run is refused.
    QString frontTyreToFit() const { return fit_; }
    QString status() const;

    QRadioButton* byRaceButton() const { return byRace_; }
    QDoubleSpinBox* frontWearBox() const { return frontWear_; }
    QDoubleSpinBox* rearWearBox() const { return rearWear_; }
    QSpinBox* stepsBox() const { return steps_; }
    QSpinBox* minutesBox() const { return minutes_; }
    QDoubleSpinBox* frontPerMinuteBox() const { return frontPerMinute_; }
    QDoubleSpinBox* rearPerMinuteBox() const { return rearPerMinute_; }
    QComboBox* unitBox() const { return unit_; }
    QTableView* table() const { return table_; }
    QLabel* fitLabel() const { return fitLabel_; }
    StatusLine* statusLine() const { return status_; }
    charts::ChartView* chartView() const { return chartView_; }

    // The header line and the selected rows (all rows without a selection),
    // every digit, TAB-separated.
    QString copyText() const;
    void copy() const;
    // Empty when written, else why not.
    QString exportSvg(const QString& path) const;
    QString exportPng(const QString& path) const;

private:
    void refresh();
    calc::SpeedUnit unit() const;

    std::optional<calc::StoredInputs> setup_;
    chart::Chart chart_;
    QString fit_;
    QRadioButton* byRun_;
    QRadioButton* byRace_;
    QDoubleSpinBox* frontWear_;
    QDoubleSpinBox* rearWear_;
    QSpinBox* steps_;
    QSpinBox* minutes_;
    QDoubleSpinBox* frontPerMinute_;
    QDoubleSpinBox* rearPerMinute_;
    QComboBox* unit_;
    PlainSheetModel* model_;
    QTableView* table_;
    QLabel* fitLabel_;
    StatusLine* status_;
    charts::ChartView* chartView_;
};

} // namespace ui::workbench
