#include "colours.h"

namespace ui {

QPalette classicShades(QPalette palette)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor face = palette.color(group, QPalette::Button);
        // The factors carry the classic platform's steps from its face
        // #f0f0f0: 3-D light #e3e3e3, shadow #a0a0a0, dark shadow #696969.
        palette.setColor(group, QPalette::Midlight, face.darker(106));
        palette.setColor(group, QPalette::Dark, face.darker(150));
        palette.setColor(group, QPalette::Mid, face.darker(150));
        palette.setColor(group, QPalette::Shadow, face.darker(229));
        palette.setColor(group, QPalette::Light, Qt::white);
    }
    return palette;
}

} // namespace ui
