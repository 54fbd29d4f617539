#pragma once

#include <QString>


#include "calc/gearing.h"
#include "chart/chart.h"
#include "report/document.h"
#include "view.h"

class QAction;
class QComboBox;
class QPushButton;
class QHBoxLayout;

namespace ui::charts {
class ChartView;
}

namespace ui {
class StatusLine;
}

namespace ui::workbench {


// What the shift and the tyre wear views share: a speed unit, a result said
// in a status line, a chart drawn live, a copy of the rows with every digit
// (the button and Ctrl+C), and the exports of the command's document and of
// the chart.
class ChartedView : public View {
    Q_OBJECT
public:
    const chart::Chart& chart() const { return chart_; }
    QString status() const;
    QComboBox* unitBox() const { return unit_; }
    StatusLine* statusLine() const { return status_; }
    charts::ChartView* chartView() const { return chartView_; }


    // The header line and the rows to copy, every digit, TAB-separated.
    virtual QString copyText() const = 0;
    void copy() const;
    // Empty when written, else why not.
    QString exportSvg(const QString& path) const;
    QString exportPng(const QString& path) const;

protected:
    // copyText: the copy button's text, with its access key; baseName: the
    // exports' file name stem.
    ChartedView(const QString& copyText, const QString& baseName, QWidget* parent);

    calc::SpeedUnit unit() const;
    // The shared controls are made where the view's layout needs them, so
    // that Tab reaches them in the order they are seen. To a row of choices:
    // the speed unit with its caption, then the copy and export buttons on
    // the right.
    void addUnitAndButtons(QHBoxLayout* row);
    // The status line (with that object name) and the chart.
    void makeStatusAndChart(const QString& statusName);
    // The copy button and Ctrl+C, for views that copy a selection.
    void setCopyEnabled(bool enabled);
    void saveUnit(QSettings& settings) const;
    void restoreUnit(QSettings& settings);
    // Ends a refresh: the chart drawn, the result said.
    void showResult(const QString& said);

    chart::Chart chart_;
    QComboBox* unit_ = nullptr;
    StatusLine* status_ = nullptr;
    charts::ChartView* chartView_ = nullptr;

private:
    QPushButton* copyButton_ = nullptr;
    QAction* copyAction_ = nullptr;
    QString copyText_, baseName_;
};

} // namespace ui::workbench
