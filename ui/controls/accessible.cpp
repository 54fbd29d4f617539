#include "accessible.h"

#include "resultlabel.h"
#include "spinedit.h"
#include "updown.h"

#include <QAccessibleWidget>
#include <QLineEdit>

namespace ui {

namespace {

// A result: its caption as name, and the text it shows both as value and
// through the text interface, which is what screen readers read out.
class ResultLabelAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ResultLabelAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::StaticText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return shown();
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return shown();
        return QAccessibleWidget::text(t);
    }

    // The label inside only draws the text; the reader meets the result.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // Read-only, one line, nothing selected.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        if (startOffset < 0 || endOffset < startOffset || startOffset > all.size())
            return {};
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        return piece(offset, boundary, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        int start = 0, end = 0;
        piece(offset, boundary, &start, &end);
        if (start == 0) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return piece(start - 1, boundary, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        int start = 0, end = 0;
        piece(offset, boundary, &start, &end);
        if (end >= characterCount()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return piece(end, boundary, startOffset, endOffset);
    }

private:
    QString shown() const { return static_cast<const ResultLabel*>(widget())->text(); }

    // The character, word or (the label's one) line around `offset`.
    QString piece(int offset, QAccessible::TextBoundaryType boundary, int* startOffset, int* endOffset) const
    {
        const QString all = shown();
        const int size = static_cast<int>(all.size());
        offset = qBound(0, offset, size);
        int start = 0;
        int end = size;
        if (boundary == QAccessible::CharBoundary) {
            start = qMin(offset, qMax(0, size - 1));
            end = qMin(size, start + 1);
        } else if (boundary == QAccessible::WordBoundary) {
            // A word with the spaces that follow it, as toolkits report words.
            start = offset;
            while (start > 0 && !all.at(start - 1).isSpace())
                --start;
            end = offset;
            while (end < size && !all.at(end).isSpace())
                ++end;
            while (end < size && all.at(end).isSpace())
                ++end;
        }
        *startOffset = start;
        *endOffset = end;
        return all.mid(start, end - start);
    }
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
