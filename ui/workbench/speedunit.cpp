/*
 * Fills, reads, saves and restores a view's speed unit box. The suffix stored as each item's data
 * is the key throughout: it tells the unit shown and is what the settings hold, so the visible
 * names can change without touching saved files. An older yes-or-no key is read when the present
 * one is missing, and removed on the next save.
 */
#include "speedunit.h"

#include "ui/controls/settingkey.h"

#include <QComboBox>
#include <QSettings>

namespace ui::workbench {

namespace {

const ui::SettingKey<QString> kUnit{"unit", QStringLiteral("kmh")};
const ui::SettingKey<bool> kOldMph{"mph", false};

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

constexpr calc::SpeedUnit kUnits[] = {calc::SpeedUnit::kmh, calc::SpeedUnit::mph};

} // namespace

void fillSpeedUnits(QComboBox& box)
{
    box.setObjectName(QStringLiteral("unit"));
    box.setAccessibleName(QStringLiteral("Speed unit"));
    for (const calc::SpeedUnit u : kUnits)
        box.addItem(text(calc::unitName(u)), text(calc::unitSuffix(u)));
}

calc::SpeedUnit speedUnitOf(const QComboBox& box)
{
    const QString data = box.currentData().toString();
    for (const calc::SpeedUnit u : kUnits)
        if (data == text(calc::unitSuffix(u)))
            return u;
    // Reached when the box has no current item or its data is no known suffix.
    return calc::SpeedUnit::kmh;
}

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
    // A stored text that matches no item gives -1 and leaves the box as it is.
    if (index >= 0)
        box.setCurrentIndex(index);
}

} // namespace ui::workbench
