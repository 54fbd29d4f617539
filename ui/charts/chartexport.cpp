/*
 * Turns a chart into an SVG or PNG file. The PNG path lays out the chart, paints the scene into an
 * image and encodes that in memory, while the SVG path takes its text from the chart library. Both
 * hand finished bytes to writeFile, and its error text travels back up to exportChart, which shows
 * it.
 */
#include "chartexport.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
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
    // A short write returns before commit(), so QSaveFile drops its temporary file and an existing
    // file at path stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

QImage renderImage(const chart::Chart& chart, double devicePixelRatio)
{
    const chart::Scene scene = chart::layOut(chart);
    QImage image(static_cast<int>(std::lround(scene.width * devicePixelRatio)),
                 static_cast<int>(std::lround(scene.height * devicePixelRatio)), QImage::Format_RGB32);
    // Set before the painter is created, so that it works in scene units: at ratio 2 the scene
    // would otherwise fill only the top left quarter.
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
    if (!renderImage(chart).save(&buffer, "PNG"))
        return QStringLiteral("the image could not be encoded as PNG");
    return writeFile(bytes, path);
}

void exportChart(QWidget* parent, const chart::Chart& chart, const QString& baseName, bool asPngFirst)
{
    const QString svg = QObject::tr("SVG drawing (*.svg)"), png = QObject::tr("PNG image (*.png)");
    QString filter = asPngFirst ? png : svg;
    QString path = QFileDialog::getSaveFileName(
        parent, QObject::tr("Export chart"),
        QDir::home().filePath(baseName + (asPngFirst ? QStringLiteral(".png") : QStringLiteral(".svg"))),
        asPngFirst ? png + QStringLiteral(";;") + svg : svg + QStringLiteral(";;") + png, &filter);
    if (path.isEmpty())
        return;
    // Either sign is enough: a name typed as "plot.PNG" is written as PNG even with the SVG filter
    // chosen. A name without an ending goes by the filter.
    const bool asPng = filter == png || QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    if (QFileInfo(path).suffix().isEmpty())
        path += asPng ? QStringLiteral(".png") : QStringLiteral(".svg");
    const QString error = asPng ? writePng(chart, path) : writeSvg(chart, path);
    if (!error.isEmpty())
        QMessageBox::warning(parent, QObject::tr("Export chart"),
                             QObject::tr("The chart could not be written to %1: %2").arg(QDir::toNativeSeparators(path), error));
}

} // namespace ui::charts
