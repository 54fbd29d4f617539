#include "ui/pictures/pictures.h"

#include "ui/pictures/baked.h"

#include "buildinfo.h"

#include <QPixmap>
#include <QResource>

#include <cstring>

namespace ui {
namespace {

// A picture as the build decoded it. The resource is stored uncompressed
// and lives as long as the program, so the image is its bytes where they
// lie: no decoding and, where the rows are aligned as QImage wants them,
// no copy either (a change to the image copies it first).
QImage bakedPicture(const QString& name)
{
    const QResource resource(QStringLiteral(":/veltrane/baked/") + name);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return {};
    const qint64 size = resource.size();
    baked::Header header{};
    if (size < qint64(sizeof header))
        return {};
    std::memcpy(&header, resource.data(), sizeof header);
    if (std::memcmp(header.magic, baked::kMagic, sizeof header.magic) != 0 || header.format <= QImage::Format_Invalid
        || header.format >= QImage::NImageFormats || header.width <= 0 || header.height <= 0)
        return {};
    // Rows padded to 32 bits, as QImage pads them.
    const qint64 bits = qint64(header.width) * QImage::toPixelFormat(QImage::Format(header.format)).bitsPerPixel();
    if (header.bytesPerLine != (bits + 31) / 32 * 4
        || qint64(header.bytesPerLine) * header.height != size - qint64(sizeof header))
        return {};
    const uchar* const pixels = resource.data() + sizeof header;
    const QImage image(pixels, header.width, header.height, header.bytesPerLine, QImage::Format(header.format));
    if (image.isNull())
        return {};
    if (reinterpret_cast<quintptr>(pixels) % alignof(quint32) != 0)
        return image.copy();
    return image;
}

} // namespace

QImage chassisPicture()
{
    return bakedPicture(QStringLiteral("chassis"));
}

QImage aboutPicture()
{
    return bakedPicture(QStringLiteral("about"));
}

QImage bannerPicture()
{
    return bakedPicture(QStringLiteral("banner"));
}

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : buildinfo::kIconSizes)
        icon.addPixmap(QPixmap::fromImage(bakedPicture(QStringLiteral("icon-%1").arg(size))));
    return icon;
}

} // namespace ui
