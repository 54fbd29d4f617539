#include "resources/resourcepaths.h"

namespace resources {

const std::array<int, 9> iconSizes{128, 96, 80, 72, 64, 48, 32, 24, 16};

QString iconPath(int size)
{
    return QStringLiteral(":/veltrane/icons/veltrane-%1.png").arg(size);
}

} // namespace resources
