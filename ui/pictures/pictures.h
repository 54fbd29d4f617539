#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

namespace ui {

// Decodes a JPEG with libjpeg: one grey component gives Format_Grayscale8,
// colour gives Format_RGB888.  Damaged, truncated or empty data gives a null
// image; nothing is printed and the process is never ended.
QImage decodeJpeg(const QByteArray& bytes);

// The embedded pictures, decoded.  Null only if the embedded data is broken.
QImage chassisPicture();  // 380 x 507 colour top view of the chassis
QImage aboutPicture();    // 350 x 260 greyscale, for the About window
QImage bannerPicture();   // 296 x 69 logo, its transparent colour as alpha 0

// The spanner icon with all its sizes.
QIcon applicationIcon();

} // namespace ui
