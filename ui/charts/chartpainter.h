#pragma once

#include <QFont>

#include "chart/layout.h"

class QPainter;

namespace ui::charts {

// Makes DejaVu Sans, the font the layout measures, available to Qt: from the
// system's fonts, else from Debian's fonts-dejavu-core files. Returns whether
// it is there. paintScene calls it once.
bool installChartFont();

// The layout's font: DejaVu Sans at its pixel size, unhinted so that its
// advances are the font's own at every scale.
QFont chartFont(const chart::Font& font);

// Draws the scene in its own coordinates (0 to width, 0 to height) through
// the painter's transform, in the order and with the colours, widths and
// dashes the SVG writer uses. Straight lines along the axes are centred on
// device pixels, with whole device pixel widths, so that they stay sharp at
// every scale; they move by at most half a device pixel.
void paintScene(QPainter& painter, const chart::Scene& scene);

} // namespace ui::charts
