/*
 * Formats an icon's resource path from its pixel size, without checking that it exists.
 */
#include "resources/resourcepaths.h"

namespace resources {

QString iconPath(int size)
{
    return QStringLiteral(":/veltrane/icons/veltrane-%1.png").arg(size);
}

} // namespace resources
