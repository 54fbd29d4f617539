/*
 * Maps the spin box's whole-number value to decimal text and back, leaving the scaling to calc.
 * Both valueFromText() and validate() read text through parse(), which strips the decoration with
 * bare(), so they agree on what counts as a number.
 */
#include "decimalbox.h"

#include "calc/decimaltext.h"
#include "calc/valuelists.h"

#include <QLocale>

#include <cstdlib>

namespace ui {

DecimalBox::DecimalBox(int decimals, QWidget* parent)
    : QSpinBox(parent)
    , decimals_(decimals)
{
}

QString DecimalBox::unitsText(qint64 units, int decimals)
{
    return QString::fromStdString(calc::decimalText(units, decimals));
}

QString DecimalBox::textFromValue(int value) const
{
    return unitsText(value, decimals_);
}

QString DecimalBox::bare(QString text) const
{
    if (!prefix().isEmpty() && text.startsWith(prefix()))
        text.remove(0, prefix().size());
    if (!suffix().isEmpty() && text.endsWith(suffix()))
        text.chop(suffix().size());
    return text.trimmed();
}

bool DecimalBox::parse(const QString& text, qint64& units) const
{
    std::int64_t scaled = 0;
    const std::string problem =
        calc::parseDecimal(bare(text).toStdString(), decimals_, QLocale().decimalPoint().toStdString(), scaled);
    // An empty message means success; on failure `units` keeps what the caller put there.
    if (!problem.empty())
        return false;
    units = scaled;
    return true;
}

int DecimalBox::valueFromText(const QString& text) const
{
    qint64 units = 0;
    // Text that does not parse keeps the current value instead of turning into 0.
    return parse(text, units) ? static_cast<int>(units) : value();
}

QValidator::State DecimalBox::validate(QString& input, int&) const
{
    const QString t = bare(input);
    qint64 units = 0;
    // Out of range is not yet wrong: with two decimals and a minimum of 1000, "2" gives 200 units,
    // but may still become "25", 2500.
    if (parse(t, units))
        return units >= minimum() && units <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    // On the way to a number: empty, a sign, or a separator not yet followed
    // by a digit.
    const QString separator = QLocale().decimalPoint();
    if (t.isEmpty() || t == QLatin1String("-") || t.endsWith(QLatin1Char('.')) || t.endsWith(separator))
        return QValidator::Intermediate;
    return QValidator::Invalid;
}

} // namespace ui
