#include "speedunit.h"

#include "ui/controls/settingkey.h"

#include <QComboBox>
#include <QSettings>

namespace ui::workbench {

namespace {

const ui::SettingKey<QString> kUnit{"unit", QStringLiteral("kmh")};
const ui::SettingKey<bool> kOldMph{"mph", false};

} // namespace

void saveSpeedUnit(QSettings& settings, const QComboBox& box)
{
    kUnit.write(settings, box.currentData().toString());
    kOldMph.remove(settings);
}

void restoreSpeedUnit(const QSettings& settings, QComboBox& box)
{
    std::optional<QString> unit = kUnit.stored(settings);
    if (!unit) {
        const std::optional<bool> mph = kOldMph.stored(settings);
        if (!mph)
            return; // the box keeps what it starts with
        unit = *mph ? QStringLiteral("mph") : kUnit.fallback;
    }
    const int index = box.findData(*unit);
    if (index >= 0)
        box.setCurrentIndex(index);
}

} // namespace ui::workbench
