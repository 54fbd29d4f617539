#include "ui/pictures/pictures.h"

#include <QFile>
#include <QImageReader>

#include "resources/resourcepaths.h"

namespace ui {
namespace {

QImage decodeResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeJpeg(file.readAll());
}

} // namespace

QImage chassisPicture()
{
    return decodeResource(resources::chassisJpeg);
}

QImage aboutPicture()
{
    return decodeResource(resources::aboutJpeg);
}

QImage bannerPicture()
{
    QImageReader reader(resources::bannerGif, "gif");
    const QImage frame = reader.read();  // the first and only frame
    if (frame.isNull())
        return {};
    return frame.convertToFormat(QImage::Format_ARGB32);
}

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : resources::iconSizes)
        icon.addFile(resources::iconPath(size), QSize(size, size));
    return icon;
}

} // namespace ui
