/*
 * Small helpers the workbench's views share: naming a setup, turning a request option into a
 * configured box, and reading typed lists of teeth. wholeRange() gives both the hint shown in an
 * empty list edit and the text parsed in its place, so the two agree.
 */
#include "viewparts.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "calc/presets.h"
#include "garage/setup.h"
#include "calc/valuelists.h"

namespace ui::workbench {

std::string setupName(const calc::StoredInputs& setup)
{
    // The first preset that agrees in every preset column wins; inputs outside those columns play
    // no part.
    for (int i = 0; i < calc::kPresetCount; ++i) {
        const calc::PresetRow& row = *calc::presetRow(i);
        bool same = true;
        for (int k = 0; k < calc::kPresetColumnCount; ++k)
            same = same && setup[calc::indexOf(calc::kPresetColumns[static_cast<std::size_t>(k)])] ==
                               row[static_cast<std::size_t>(k)];
        if (same)
            return std::string(calc::presetName(i));
    }
    return "this setup";
}

std::string setupName(const calc::StoredInputs& setup, const std::optional<::garage::LoadedSetup>& loaded)
{
    if (!loaded)
        return setupName(setup);
    const std::string described = garage::setupDescription(loaded->name, loaded->revision);
    if (setup == loaded->inputs)
        return described;
    // A changed setup that now equals a preset is named as that preset. The text compared with
    // must stay the one setupName() ends with.
    const std::string preset = setupName(setup);
    return preset != "this setup" ? preset : described + ", changed since loaded";
}

QString utf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString wholeRange(const calc::Range& r)
{
    return QStringLiteral("%1-%2").arg(r.minimum).arg(r.maximum);
}

void describeBox(QSpinBox* box, const calc::RequestOption& o)
{
    box->setRange(o.minimum, o.maximum);
    box->setSingleStep(o.step);
    // Set after the range, as the box would clamp it to the range it had before.
    box->setValue(o.standard);
    box->setToolTip(sentence(calc::allowedText(o)));
}

QLabel* labelFor(QWidget* control, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(control);
    return label;
}

QString sentence(const std::string& message)
{
    QString s = QString::fromStdString(message);
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    // A message that is a sentence already keeps its one full stop.
    return s.endsWith(QLatin1Char('.')) ? s : s + QLatin1Char('.');
}

QValidator* listValidator(QObject* parent)
{
    // Limits the characters only: "30--,4" can be typed, and parseListEdit() leaves the judgement
    // to calc::parseList.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9, -]*")), parent);
}

std::string parseListEdit(const QLineEdit& edit, const calc::Range& range, std::vector<std::int32_t>& values)
{
    // Spaces are dropped first, so an edit with nothing but spaces counts as empty too.
    const QString text = edit.text().remove(QLatin1Char(' '));
    return calc::parseList(text.isEmpty() ? wholeRange(range).toStdString() : text.toStdString(), range, values);
}

} // namespace ui::workbench
