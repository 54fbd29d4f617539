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

} // namespace ui
