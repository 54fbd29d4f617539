/*
 * A widget that shows one chart, fitted to its size and described to assistive technology.
 * setChart stores the chart and marks the cached scene stale; the next paint asks scene() for a
 * layout, sceneRect() for its place, and draws one into the other. Both take their size from
 * layoutSize, so they agree.
 */
#include "chartview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

#include "chart/summary.h"
#include "chartpainter.h"

namespace ui::charts {

namespace {

// A chart to assistive technology, not a plain panel.
class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Chart) {}
};

QAccessibleInterface* chartAccessible(const QString& className, QObject* object)
{
    // Null for other classes tells Qt to go on looking for an interface elsewhere.
    if (className == QLatin1String("ui::charts::ChartView") && object && object->isWidgetType())
        return new ChartAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

QSizeF layoutSize(QSizeF widget)
{
    return {std::max(widget.width(), double(ChartView::kMinimumLayout.width())),
            std::max(widget.height(), double(ChartView::kMinimumLayout.height()))};
}

} // namespace

ChartView::ChartView(QWidget* parent) : QWidget(parent)
{
    // The static's initialiser runs once, so further views don't install the factory again.
    static const bool installed = (QAccessible::installFactory(chartAccessible), true);
    (void)installed;
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ChartView::setChart(chart::Chart chart)
{
    chart_ = std::move(chart);
    // Needed even if the size stays the same, since scene() would otherwise return the old chart's
    // layout.
    laidOut_ = false;
    // Set only when they change: each change is said again by a screen reader.
    const QString name = QString::fromStdString(chart::cleanText(chart_.title));
    const QString description = QString::fromStdString(chart::summary(chart_));
    if (accessibleName() != name)
        setAccessibleName(name);
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
    update();
}

const chart::Scene& ChartView::scene() const
{
    const QSizeF s = layoutSize(size());
    // Lays out again only after a new chart or a changed layout size; below the minimum in both
    // directions, resizing reuses the scene.
    if (!laidOut_ || s != QSizeF(scene_.width, scene_.height)) {
        scene_ = chart::layOut(chart_, s.width(), s.height());
        laidOut_ = true;
    }
    return scene_;
}

QRectF ChartView::sceneRect() const
{
    const QSizeF s = layoutSize(size());
    // This is 1 while the widget is at least the minimum layout. At half the minimum width and
    // full height it is 0.5, and the spare height is split evenly above and below.
    const double scale = std::min(width() / s.width(), height() / s.height());
    const QSizeF shown = s * scale;
    return {QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown};
}

QSize ChartView::sizeHint() const
{
    return {int(chart::kChartWidth), int(chart::kChartHeight)};
}

QSize ChartView::minimumSizeHint() const
{
    // At this size sceneRect() shows the minimum layout at about half scale.
    return kMinimumLayout / 2;
}

void ChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const chart::Scene& s = scene();
    const QRectF r = sceneRect();
    painter.fillRect(rect(), Qt::white);
    painter.save();
    painter.translate(r.topLeft());
    painter.scale(r.width() / s.width, r.height() / s.height);
    paintScene(painter, s);
    painter.restore();
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        option.backgroundColor = Qt::white;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace ui::charts
