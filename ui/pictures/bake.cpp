// Build-time tool: decodes one picture the way the program showed it when it
// decoded at start-up, and writes it as a baked picture (baked.h).
//
//   veltrane_bake_pictures jpeg|gif|png <input> <output>
//
// jpeg: libjpeg through decodeJpeg, colour widened to RGB32 (the format
// a window is painted in, so that drawing it is a plain copy), grey kept as
// Grayscale8; gif: the first frame, as ARGB32 with the transparent colour at
// alpha 0; png: as Qt's reader gives it, which an icon would have loaded.
#include "ui/pictures/baked.h"
#include "ui/pictures/jpeg.h"

#include <QFile>
#include <QImageReader>

#include <cstdio>
#include <cstring>

namespace {

QImage decode(const char* kind, const QString& input)
{
    if (std::strcmp(kind, "jpeg") == 0) {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QImage image = ui::decodeJpeg(file.readAll());
        return image.format() == QImage::Format_RGB888 ? image.convertToFormat(QImage::Format_RGB32) : image;
    }
    if (std::strcmp(kind, "gif") == 0)
        return QImageReader(input, "gif").read().convertToFormat(QImage::Format_ARGB32);
    if (std::strcmp(kind, "png") == 0)
        return QImageReader(input, "png").read();
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s jpeg|gif|png <input> <output>\n", argv[0]);
        return 2;
    }
    const QImage image = decode(argv[1], QString::fromLocal8Bit(argv[2]));
    if (image.isNull()) {
        std::fprintf(stderr, "%s: cannot decode %s as %s\n", argv[0], argv[2], argv[1]);
        return 1;
    }
    ui::baked::Header header{};
    std::memcpy(header.magic, ui::baked::kMagic, sizeof header.magic);
    header.width = image.width();
    header.height = image.height();
    header.format = image.format();
    header.bytesPerLine = qint32(image.bytesPerLine());
    QFile out(QString::fromLocal8Bit(argv[3]));
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && out.write(reinterpret_cast<const char*>(&header), sizeof header) == qint64(sizeof header)
        && out.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()) == image.sizeInBytes()
        && out.flush();
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
