#pragma once

#include <QIcon>
#include <QImage>

namespace ui {

// The embedded pictures, as the build decoded them.  Null only if the
// embedded data is broken.
QImage chassisPicture();  // 380 x 507 colour top view of the chassis, RGB32
QImage aboutPicture();    // 350 x 260 greyscale, for the About window, Grayscale8
QImage bannerPicture();   // 296 x 69 logo, ARGB32, its transparent colour as alpha 0

// The spanner icon with all its sizes.
QIcon applicationIcon();

} // namespace ui
