#include "texts.h"

#include "garage/clock.h"
#include "garage/setup.h"

namespace ui::garage {

QString quotedName(std::string_view name)
{
    return QStringLiteral("\u201c") + qtext(name) + QStringLiteral("\u201d");
}

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

QString temperatureText(std::optional<std::int32_t> tenths)
{
    return qtext(::garage::temperatureText(tenths));
}

QString savedAtText(const std::string& savedAtUtc)
{
    return qtext(::garage::localTimeText(savedAtUtc));
}

} // namespace ui::garage
