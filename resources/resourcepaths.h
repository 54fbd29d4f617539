#pragma once

#include "buildinfo.h"

#include <QString>

// Where the picture files live in the Qt resource system (veltrane_resources).
namespace resources {

inline const QString chassisJpeg = QStringLiteral(":/veltrane/chassis.jpg");
inline const QString aboutJpeg = QStringLiteral(":/veltrane/about.jpg");
inline const QString bannerGif = QStringLiteral(":/veltrane/banner.gif");

// The application icon's square sizes in pixels, largest first.
inline constexpr const auto& iconSizes = buildinfo::kIconSizes;

// ":/veltrane/icons/veltrane-<size>.png"
QString iconPath(int size);

} // namespace resources
