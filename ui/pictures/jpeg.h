#pragma once

#include <QByteArray>
#include <QImage>

namespace ui {

// Decodes a JPEG with libjpeg: one grey component gives Format_Grayscale8,
// colour gives Format_RGB888.  Damaged, truncated or empty data gives a null
// image; nothing is printed and the process is never ended.
QImage decodeJpeg(const QByteArray& bytes);

} // namespace ui
