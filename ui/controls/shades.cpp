#include "shades.h"

#include <QPainter>
#include <QPaintDevice>
#include <qdrawutil.h>

#include <cmath>

namespace ui {

namespace {

bool drawsPixelForPixel(const QPainter& painter)
{
    const QTransform& t = painter.worldTransform();
    return painter.device() != nullptr && painter.device()->devicePixelRatio() == 1.0
        && !painter.testRenderHint(QPainter::Antialiasing) && t.type() <= QTransform::TxTranslate
        && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

// The outer ring c1 (top and left) and c2 (bottom and right), the inner
// ring c3 and c4 likewise, then the fill, as qDrawWinButton lays them.
void fillShades(QPainter& p, const QRect& r, const QColor& c1, const QColor& c2, const QColor& c3, const QColor& c4,
                const QBrush* fill)
{
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    p.fillRect(x, y, 1, h - 1, c1);
    p.fillRect(x, y, w - 1, 1, c1);
    p.fillRect(x, y + h - 1, w, 1, c2);
    p.fillRect(x + w - 1, y, 1, h, c2);
    if (w > 4 && h > 4) {
        p.fillRect(x + 1, y + 1, 1, h - 3, c3);
        p.fillRect(x + 1, y + 1, w - 3, 1, c3);
        p.fillRect(x + 1, y + h - 2, w - 2, 1, c4);
        p.fillRect(x + w - 2, y + 1, 1, h - 2, c4);
        if (fill != nullptr)
            p.fillRect(QRect(x + 2, y + 2, w - 4, h - 4), *fill);
    }
}

} // namespace

void drawWinButton(QPainter& painter, const QRect& rect, const QPalette& palette, bool sunken, const QBrush* fill)
{
    // Below 3 x 3 Qt's polylines shrink to points and leave pixels out.
    if (rect.width() < 3 || rect.height() < 3 || !drawsPixelForPixel(painter)) {
        qDrawWinButton(&painter, rect, palette, sunken, fill);
        return;
    }
    if (sunken)
        fillShades(painter, rect, palette.shadow().color(), palette.light().color(), palette.dark().color(),
                   palette.button().color(), fill);
    else
        fillShades(painter, rect, palette.light().color(), palette.shadow().color(), palette.button().color(),
                   palette.dark().color(), fill);
}

void drawWinPanel(QPainter& painter, const QRect& rect, const QPalette& palette, bool sunken, const QBrush* fill)
{
    if (rect.width() < 3 || rect.height() < 3 || !drawsPixelForPixel(painter)) {
        qDrawWinPanel(&painter, rect, palette, sunken, fill);
        return;
    }
    if (sunken)
        fillShades(painter, rect, palette.dark().color(), palette.light().color(), palette.shadow().color(),
                   palette.midlight().color(), fill);
    else
        fillShades(painter, rect, palette.light().color(), palette.shadow().color(), palette.midlight().color(),
                   palette.dark().color(), fill);
}

void drawShadeRect(QPainter& painter, const QRect& rect, const QPalette& palette, bool sunken)
{
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // Below 5 x 5 Qt's lines run backwards over the rectangle.
    if (w < 5 || h < 5 || !drawsPixelForPixel(painter)) {
        qDrawShadeRect(&painter, rect, palette, sunken, 1, 0);
        return;
    }
    // A rectangle one pixel short of the frame, then the lines inside its
    // top left and outside its bottom right, as qDrawShadeRect strokes them.
    const QColor outline = sunken ? palette.dark().color() : palette.light().color();
    const QColor lines = sunken ? palette.light().color() : palette.dark().color();
    painter.fillRect(x, y, w - 1, 1, outline);
    painter.fillRect(x, y + h - 2, w - 1, 1, outline);
    painter.fillRect(x, y, 1, h - 1, outline);
    painter.fillRect(x + w - 2, y, 1, h - 1, outline);
    painter.fillRect(x + 1, y + 1, w - 3, 1, lines);
    painter.fillRect(x + 1, y + 2, 1, h - 4, lines);
    painter.fillRect(x, y + h - 1, w, 1, lines);
    painter.fillRect(x + w - 1, y, 1, h - 1, lines);
}

} // namespace ui
