/*
 * Turns garage values and errors into the texts the windows show.
 */
#include "texts.h"

#include "ui/workbench/decimalbox.h"

#include <QDateTime>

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
    if (!tenths)
        return {};
    return workbench::DecimalBox::unitsText(*tenths, 1) + QStringLiteral(" \u00b0C");
}

QString savedAtText(const std::string& savedAtUtc)
{
    // The time zone comes from the text itself: Qt reads a trailing Z as UTC, but takes a time
    // without one as already local.
    const QDateTime at = QDateTime::fromString(qtext(savedAtUtc), Qt::ISODateWithMs);
    // Text that does not parse is shown as stored.
    if (!at.isValid())
        return qtext(savedAtUtc);
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace ui::garage
