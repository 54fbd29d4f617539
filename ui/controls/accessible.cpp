#include "accessible.h"

#include "resultlabel.h"
#include "spinedit.h"
#include "updown.h"

#include <QAccessibleWidget>
#include <QLineEdit>

namespace ui {

namespace {

class ResultLabelAccessible final : public QAccessibleWidget {
public:
    explicit ResultLabelAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const QString shown = static_cast<const ResultLabel*>(widget())->text();
        if (t == QAccessible::Value)
            return shown;
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return shown;
        return QAccessibleWidget::text(t);
    }

    // The label inside only draws the text; the reader meets the result.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// A number within a range, read by assistive tools; changes go through the
// control's own buttons.
class NumberAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit NumberAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::SpinBox)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? shown() : QAccessibleWidget::text(t);
    }

    void setCurrentValue(const QVariant&) override {}

protected:
    virtual QString shown() const = 0;
};

class UpDownAccessible final : public NumberAccessible {
public:
    using NumberAccessible::NumberAccessible;
    QVariant currentValue() const override { return upDown()->position(); }
    QVariant maximumValue() const override { return upDown()->maximum(); }
    QVariant minimumValue() const override { return upDown()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    const UpDown* upDown() const { return static_cast<const UpDown*>(widget()); }
    QString shown() const override { return QString::number(upDown()->position()); }
};

class SpinEditAccessible final : public NumberAccessible {
public:
    using NumberAccessible::NumberAccessible;
    QVariant currentValue() const override { return units(spin()->units()); }
    QVariant maximumValue() const override { return units(spin()->maximumUnits()); }
    QVariant minimumValue() const override { return units(spin()->minimumUnits()); }
    QVariant minimumStepSize() const override { return units(spin()->incrementUnits()); }

private:
    const SpinEdit* spin() const { return static_cast<const SpinEdit*>(widget()); }
    double units(int n) const { return spin()->decimals() == 0 ? n : n / 10.0; }
    QString shown() const override { return spin()->editor()->text(); }
};

QAccessibleInterface* controlAccessible(const QString& className, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    if (className == QLatin1String(ResultLabel::staticMetaObject.className()))
        return new ResultLabelAccessible(w);
    if (className == QLatin1String(UpDown::staticMetaObject.className()))
        return new UpDownAccessible(w);
    if (className == QLatin1String(SpinEdit::staticMetaObject.className()))
        return new SpinEditAccessible(w);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace ui
