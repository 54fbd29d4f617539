#include "chartpainter.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "chart/text.h"

namespace ui::charts {

namespace {

const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

QString family()
{
    return QString::fromUtf8(chart::fontFamily().data(), static_cast<qsizetype>(chart::fontFamily().size()));
}

// A colour the SVG writer would write; invalid ones draw as SVG draws them:
// no stroke at all, black fill.
QColor colourOf(const std::string& colour)
{
    return QColor::fromString(QString::fromStdString(colour));
}

// Where the painter maps a point to device pixels, for lines along the axes.
class PixelGrid {
public:
    explicit PixelGrid(const QPainter& painter) : t_(painter.deviceTransform())
    {
        on_ = t_.type() <= QTransform::TxScale && t_.m11() > 0 && t_.m22() > 0;
    }

    // Whole device pixels for a width; at least one.
    int pixels(double width, bool vertical) const
    {
        const double s = vertical ? t_.m11() : t_.m22();
        return std::max(1, static_cast<int>(std::lround(width * s)));
    }
    double width(double width, bool vertical) const
    {
        return on_ ? pixels(width, vertical) / (vertical ? t_.m11() : t_.m22()) : width;
    }
    // The coordinate of a line's centre across it, moved so that a line of
    // n device pixels covers whole pixels: odd widths centred in a pixel,
    // even ones on a pixel edge.
    double centre(double v, double width, bool vertical) const
    {
        if (!on_)
            return v;
        const double s = vertical ? t_.m11() : t_.m22(), o = vertical ? t_.dx() : t_.dy();
        const double d = v * s + o;
        const double c = pixels(width, vertical) % 2 ? std::floor(d) + 0.5 : std::round(d);
        return (c - o) / s;
    }

private:
    QTransform t_;
    bool on_ = false;
};

QPen penFor(const chart::Stroke& stroke, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    QColor colour = colourOf(stroke.colour);
    if (stroke.opacity < 1)
        colour.setAlphaF(static_cast<float>(std::clamp(stroke.opacity, 0.0, 1.0)));
    QPen pen(colour, width, Qt::SolidLine, cap, join);
    if (stroke.dashed)
        pen.setDashPattern({6 / width, 4 / width}); // in pen widths: 6 px on, 4 off
    return pen;
}

bool drawable(const chart::Stroke& stroke)
{
    return std::isfinite(stroke.width) && stroke.width > 0 && colourOf(stroke.colour).isValid();
}

// One line with SVG's butt ends; along an axis, on whole device pixels.
void drawLine(QPainter& painter, const PixelGrid& grid, const chart::Line& l, const chart::Stroke& stroke)
{
    if (!drawable(stroke))
        return;
    QPointF a(l.from.x, l.from.y), b(l.to.x, l.to.y);
    double width = stroke.width;
    if (a.x() == b.x()) {
        a.rx() = b.rx() = grid.centre(a.x(), width, true);
        width = grid.width(width, true);
    } else if (a.y() == b.y()) {
        a.ry() = b.ry() = grid.centre(a.y(), width, false);
        width = grid.width(width, false);
    }
    painter.setPen(penFor(stroke, width, Qt::FlatCap, Qt::MiterJoin));
    painter.drawLine(a, b);
}

void drawText(QPainter& painter, const chart::Text& t)
{
    const QString text = QString::fromStdString(t.text);
    const QFont font = chartFont(t.font);
    painter.setFont(font);
    // The anchor is placed as an SVG viewer places it: from the drawn width.
    const double advance = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
    const double before = t.anchor == chart::Anchor::start ? 0 : t.anchor == chart::Anchor::middle ? advance / 2 : advance;
    painter.save();
    painter.translate(t.at.x, t.at.y);
    painter.rotate(t.rotation);
    painter.drawText(QPointF(-before, 0), text);
    painter.restore();
}

} // namespace

bool installChartFont()
{
    if (QFontDatabase::families().contains(family()))
        return true;
    for (const char* path : kFontFiles)
        if (QFile::exists(QString::fromLatin1(path)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    return QFontDatabase::families().contains(family());
}

QFont chartFont(const chart::Font& f)
{
    QFont font(family());
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.size))));
    font.setBold(f.bold);
    return font;
}

void paintScene(QPainter& painter, const chart::Scene& s)
{
    static const bool fontThere = installChartFont();
    (void)fontThere; // without it Qt takes the nearest sans-serif face, narrower
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const PixelGrid grid(painter);

    painter.fillRect(QRectF(0, 0, s.width, s.height), Qt::white);
    // Bands under the grid, translucent as the SVG writer fills them.
    for (const chart::Fill& f : s.bands) {
        QColor c = colourOf(f.colour);
        if (!c.isValid())
            continue;
        c.setAlphaF(static_cast<float>(std::clamp(f.opacity, 0.0, 1.0)));
        painter.fillRect(QRectF(QPointF(f.box.left, f.box.top), QPointF(f.box.right, f.box.bottom)), c);
    }
    if (!s.grid.empty())
        for (const chart::Line& l : s.grid)
            drawLine(painter, grid, l, s.grid.front().stroke);

    const QRectF plot(QPointF(s.plot.left, s.plot.top), QPointF(s.plot.right, s.plot.bottom));
    painter.save();
    painter.setClipRect(plot, Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);
    for (const chart::Path& p : s.paths) {
        if (p.points.size() < 2 || !drawable(p.stroke))
            continue;
        QPolygonF line;
        for (const chart::Point& q : p.points)
            line << QPointF(q.x, q.y);
        painter.setPen(penFor(p.stroke, p.stroke.width, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(line);
    }
    painter.setPen(Qt::NoPen);
    for (const chart::Dot& d : s.dots) {
        const QColor c = colourOf(d.colour);
        painter.setBrush(c.isValid() ? c : QColor(Qt::black));
        painter.drawEllipse(QPointF(d.centre.x, d.centre.y), d.radius, d.radius);
    }
    for (const chart::Line& l : s.leaders)
        drawLine(painter, grid, l, l.stroke);
    painter.restore();

    // The plot's frame and the tick marks, black and one pixel wide.
    const chart::Stroke ink{"#000000", 1, false};
    const double left = grid.centre(s.plot.left, 1, true), right = grid.centre(s.plot.right, 1, true);
    const double top = grid.centre(s.plot.top, 1, false), bottom = grid.centre(s.plot.bottom, 1, false);
    painter.setPen(penFor(ink, grid.width(1, true), Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
    for (const chart::Line& l : s.ticks)
        drawLine(painter, grid, l, ink);
    for (const chart::Line& l : s.keys)
        drawLine(painter, grid, l, l.stroke);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(chart::kBackdropOpacity)));
    for (const chart::Box& b : s.backdrops)
        painter.drawRect(QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom)));

    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    for (const chart::Text& t : s.texts)
        drawText(painter, t);
    painter.restore();
}

} // namespace ui::charts
