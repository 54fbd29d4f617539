#pragma once

#include <QString>

#include "calc/sheet.h"
#include "calc/wear.h"
#include "chartedview.h"

class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTableView;

namespace ui::workbench {

class SheetModel;

// Tyres wearing evenly over a run: the window's results at each step (the
// command line's wear rows), the chart of top speeds and drive difference,
// and the front tyre to fit new. The run is given either as the wear of
// each tyre over it and a number of steps, or as a race length in minutes
// and each tyre's wear per minute: then there is one step per minute, and
// the wear over the run is the minutes times the wear per minute.
class WearView : public ChartedView {
    Q_OBJECT
public:
    explicit WearView(QWidget* parent = nullptr);

    void saveState(QSettings& settings) const override;
    void restoreState(QSettings& settings) override;

    // The run asked for, from whichever way it is given.
    calc::WearRequest request() const;

    const calc::Sheet& sheet() const;
    // The front tyre to fit new, as its text in millimetres; empty while the
    // run is refused.
    QString frontTyreToFit() const { return fit_; }

    QRadioButton* byRaceButton() const { return byRace_; }
    QDoubleSpinBox* frontWearBox() const { return frontWear_; }
    QDoubleSpinBox* rearWearBox() const { return rearWear_; }
    QSpinBox* stepsBox() const { return steps_; }
    QSpinBox* minutesBox() const { return minutes_; }
    QDoubleSpinBox* frontPerMinuteBox() const { return frontPerMinute_; }
    QDoubleSpinBox* rearPerMinuteBox() const { return rearPerMinute_; }
    QTableView* table() const { return table_; }
    QLabel* fitLabel() const { return fitLabel_; }

    // The header line and the selected rows, every digit, TAB-separated.
    QString copyText() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh() override;

    QString fit_;
    QRadioButton* byRun_;
    QRadioButton* byRace_;
    QDoubleSpinBox* frontWear_;
    QDoubleSpinBox* rearWear_;
    QSpinBox* steps_;
    QSpinBox* minutes_;
    QDoubleSpinBox* frontPerMinute_;
    QDoubleSpinBox* rearPerMinute_;
    SheetModel* model_;
    QTableView* table_;
    QLabel* fitLabel_;
};

} // namespace ui::workbench
