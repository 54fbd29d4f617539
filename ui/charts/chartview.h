#pragma once

#include <QWidget>

#include "chart/chart.h"
#include "chart/layout.h"

namespace ui::charts {

// Shows one chart, laid out at the widget's size so that its texts keep
// their pixel sizes (below kMinimumLayout it is laid out at that size and
// drawn smaller), painted as vectors at any device pixel ratio. For screen
// readers its name is the chart's title and its description the chart in
// words (chart::summary); it takes focus from the keyboard to be read.
class ChartView : public QWidget {
    Q_OBJECT
public:
    explicit ChartView(QWidget* parent = nullptr);

    void setChart(chart::Chart chart);
    const chart::Chart& chart() const { return chart_; }

    // The layout as painted now, and where it lies in the widget.
    const chart::Scene& scene() const;
    QRectF sceneRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr QSize kMinimumLayout{480, 300};

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    chart::Chart chart_;
    mutable chart::Scene scene_;
    mutable bool laidOut_ = false;
};

} // namespace ui::charts
