#pragma once

#include <QImage>
#include <QString>

#include "chart/chart.h"

namespace ui::charts {

// The chart at its standard size (chart::kChartWidth x kChartHeight)
// painted at a device pixel ratio: 2 gives 1600 x 1000 pixels.
QImage renderImage(const chart::Chart& chart, double devicePixelRatio = 2);

// Writes bytes to path, replacing a file only once the new one is complete.
// An empty string when written, else why not.
QString writeFile(const QByteArray& bytes, const QString& path);

// Write the chart library's SVG document, or the image at twice the size,
// to path, replacing a file only once the new one is complete. An empty
// string when written, else why not.
QString writeSvg(const chart::Chart& chart, const QString& path);
QString writePng(const chart::Chart& chart, const QString& path);

} // namespace ui::charts
