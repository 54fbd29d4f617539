/*
 * Turns pictures embedded as Qt resources into QImage objects and one QIcon. Each public function
 * goes through bakedPicture, which reads a header from the front of the resource, builds an image
 * of that size and format, and copies the pixels only if Qt's own layout for it agrees with the
 * stored one. A mismatch gives a null image rather than a skewed one.
 */
#include "ui/pictures/pictures.h"

#include "ui/pictures/baked.h"

#include "buildinfo.h"

#include <QPixmap>
#include <QResource>

#include <cstring>

namespace ui {
namespace {

// A picture as the build decoded it. The resource is stored uncompressed,
// so its bytes are read where they lie: one copy, no decoding.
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
    QImage image(header.width, header.height, QImage::Format(header.format));
    // QImage pads rows to four bytes, so a Grayscale8 row 350 pixels wide takes 352. The pixels
    // are copied as one block, which is right only if the stored rows are padded alike.
    if (image.isNull() || image.bytesPerLine() != header.bytesPerLine
        || image.sizeInBytes() != size - qint64(sizeof header))
        return {};
    std::memcpy(image.bits(), resource.data() + sizeof header, std::size_t(image.sizeInBytes()));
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
