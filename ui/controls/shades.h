#pragma once

#include <QBrush>
#include <QPalette>
#include <QRect>

class QPainter;

namespace ui {

// qDrawWinButton's two-pixel bevel, the same pixels, as eight one-pixel
// rectangle fills instead of four stroked polylines where the painter
// draws pixel for pixel (device pixel ratio 1, no transform but a whole
// pixel shift, no antialiasing) and the bevel is at least 3 x 3; anywhere
// else Qt's own drawing.
void drawWinButton(QPainter& painter, const QRect& rect, const QPalette& palette, bool sunken, const QBrush* fill);

// qDrawWinPanel's sunken or raised panel, likewise.
void drawWinPanel(QPainter& painter, const QRect& rect, const QPalette& palette, bool sunken, const QBrush* fill);

// qDrawShadeRect with a line width of 1 and no middle line, likewise as
// rectangle fills where the painter draws pixel for pixel and the frame is
// at least 5 x 5.
void drawShadeRect(QPainter& painter, const QRect& rect, const QPalette& palette, bool sunken);

} // namespace ui
