/*
 * Exports a chart to disk as SVG or PNG. Both writers build the complete document in memory and
 * hand it to writeFile, which reports failure as text and success as an empty string.
 */
#include "chartexport.h"

#include <QBuffer>
#include <QPainter>
#include <QSaveFile>

#include <cmath>

#include "chart/layout.h"
#include "chart/svg.h"
#include "chartpainter.h"

namespace ui::charts {

QString writeFile(const QByteArray& bytes, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Until commit succeeds, a file already at path keeps its contents; a short write skips the
    // commit.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

QImage renderImage(const chart::Chart& chart, double devicePixelRatio)
{
    const chart::Scene scene = chart::layOut(chart);
    QImage image(static_cast<int>(std::lround(scene.width * devicePixelRatio)),
                 static_cast<int>(std::lround(scene.height * devicePixelRatio)), QImage::Format_RGB32);
    // Set before painting so that the painter works in scene units while filling the larger pixel
    // grid.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintScene(painter, scene);
    return image;
}

QString writeSvg(const chart::Chart& chart, const QString& path)
{
    return writeFile(QByteArray::fromStdString(chart::renderSvg(chart)), path);
}

QString writePng(const chart::Chart& chart, const QString& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into the buffer first means a failure here leaves path untouched.
    if (!renderImage(chart).save(&buffer, "PNG"))
        return QStringLiteral("the image could not be encoded as PNG");
    return writeFile(bytes, path);
}

} // namespace ui::charts
