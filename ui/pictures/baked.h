#pragma once

#include <QImage>
#include <QtGlobal>

// The pictures are decoded when the program is built (bake.cpp) and embedded
// as pixel rows, so that starting the program decodes nothing. A baked
// picture is this header followed by the image's bytes, rows padded as
// QImage pads them.
namespace ui::baked {

struct Header {
    char magic[4];  // "VPX1"
    qint32 width;
    qint32 height;
    qint32 format;  // QImage::Format
    qint32 bytesPerLine;
};

inline constexpr char kMagic[4] = {'V', 'P', 'X', '1'};

} // namespace ui::baked
