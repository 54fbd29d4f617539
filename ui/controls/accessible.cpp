#include "accessible.h"

#include "arrowbutton.h"
#include "figurelabel.h"
#include "modellist.h"
#include "picturebox.h"
#include "resultlabel.h"
#include "spinedit.h"
#include "updown.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

#include <cmath>

namespace ui {

namespace {

// Plain text that a reader can read but not change: characters, words and
// the one line, with the selection the widget reports.
class ReadOnlyTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    ReadOnlyTextAccessible(QWidget* w, QAccessible::Role role)
        : QAccessibleWidget(w, role)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast has to come before the pointer turns into void*: with two base classes the text
        // part lies at another address than the object, and Qt casts the result straight back to
        // the text interface.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? shown() : QAccessibleWidget::text(t);
    }

    // The defaults suit a label, which has neither selection nor caret: offsets are 0 and the
    // setters do nothing. SpinEditorAccessible replaces them with those of its line edit.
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
        // A start equal to the size is allowed and gives an empty string, and mid() cuts an end
        // that is too large. For "12.5", 1 to 99 gives "2.5", while a start of 5 is refused.
        if (startOffset < 0 || endOffset < startOffset || startOffset > all.size())
            return {};
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    // Positions of single characters are not offered: the rectangle is empty, and no point matches
    // a character.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The whole text is reported as one run without attributes, so a reader walking the runs is
    // done after the first.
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
        // Finds the piece around the offset, then the piece holding the character just before it.
        // By words in "12 mm", offset 4 lies in 3 to 5, so the piece around 2 is returned: "12 ",
        // from 0 to 3.
        int start = 0, end = 0;
        piece(offset, boundary, &start, &end);
        // Nothing lies before the first piece; -1 for both offsets tells this apart from an empty
        // piece. Boundaries other than character and word always end here, since their piece is
        // the whole text.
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
        // Each piece ends where the next begins, so `end` itself is the offset to ask for next,
        // unless it has reached the end of the text.
        if (end >= characterCount()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return piece(end, boundary, startOffset, endOffset);
    }

protected:
    virtual QString shown() const = 0;

private:
    // The character, word or (the one) line around `offset`.
    QString piece(int offset, QAccessible::TextBoundaryType boundary, int* startOffset, int* endOffset) const
    {
        const QString all = shown();
        const int size = static_cast<int>(all.size());
        // An offset equal to the size is a caret behind the last character, so it is kept; offsets
        // outside the text are moved to its nearer end instead of being refused.
        offset = qBound(0, offset, size);
        int start = 0;
        int end = size;
        if (boundary == QAccessible::CharBoundary) {
            // Behind the end, the last character is meant: in "7.5" offset 3 gives 2 to 3. In an
            // empty text both ends stay 0.
            start = qMin(offset, qMax(0, size - 1));
            end = qMin(size, start + 1);
        } else if (boundary == QAccessible::WordBoundary) {
            // A word with the spaces that follow it, as toolkits report words.
            start = offset;
            // Looks at the character before `start`, so an offset on the first letter of a word
            // stays there, and one on the space right after a word goes back to that word's start.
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

// A result label or a figure label: named by its caption (the label whose
// buddy it is) or its own name, read through the text interface. (A polite
// live region would be said through object attributes, which Qt 6.4's
// bridge does not pass on: readers hear a result change as the text change
// announced by setText.)
template <class Label>
class ShownTextAccessible final : public ReadOnlyTextAccessible {
public:
    explicit ShownTextAccessible(QWidget* w)
        : ReadOnlyTextAccessible(w, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const QString said = ReadOnlyTextAccessible::text(t);
        // With neither caption nor name, the label is named by the text it shows, so a reader
        // still has something to say.
        return t == QAccessible::Name && said.isEmpty() ? shown() : said;
    }

    // The label inside only draws the text; the reader meets the result.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

private:
    // The cast relies on the factory, which makes this adapter only for an object whose class name
    // matched Label.
    QString shown() const override { return static_cast<const Label*>(widget())->text(); }
};

// A number within a range. Increase, Decrease and a value set through an
// assistive tool act as the control's arrows do: within the range, one
// change event each, and only values the arrows can reach.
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

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // The two actions are offered only while the control is enabled; doAction checks again,
        // because the control may have been disabled since the names were read.
        if (widget()->isEnabled())
            names << increaseAction() << decreaseAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        if (!widget()->isEnabled())
            return;
        if (name == increaseAction())
            step(+1);
        else if (name == decreaseAction())
            step(-1);
        else
            QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        // No keys are reported for the two actions; other actions keep those of the base.
        return name == increaseAction() || name == decreaseAction() ? QStringList()
                                                                      : QAccessibleWidget::keyBindingsForAction(name);
    }

    void setCurrentValue(const QVariant& value) override
    {
        bool ok = false;
        const double wanted = value.toDouble(&ok);
        // Text that is no number, NaN, infinity and a disabled control all leave the value as it
        // was.
        if (!ok || !std::isfinite(wanted) || !widget()->isEnabled())
            return;
        // In the control's own units; a value between two of them is refused.
        const double scaled = wanted * unitsPerValue();
        const double nearest = std::round(scaled);
        // The tolerance absorbs binary rounding and grows with the value. With two decimals, 0.29
        // scales to 28.999999999999996 and counts as 29, while 0.295 scales to about 29.5 and is
        // refused.
        if (std::fabs(scaled - nearest) > 1e-6 * std::max(1.0, std::fabs(scaled)))
            return;
        // Clamping is done in double, before the conversion: a request such as 1e300 becomes the
        // maximum, where converting it first would overflow the integer.
        const double clamped = std::clamp(nearest, double(minimumUnits()), double(maximumUnits()));
        const long long units = static_cast<long long>(clamped);
        // Steps are counted from the minimum, not from zero: with minimum 10 and step 5, 20 passes
        // (10 % 5 is 0) and 22 is refused (12 % 5 is 2). The subtraction is in long long, so a
        // wide range cannot overflow it.
        if ((units - minimumUnits()) % stepUnits() != 0)
            return;
        choose(static_cast<int>(units));
    }

protected:
    virtual QString shown() const = 0;
    virtual void step(int direction) = 0;
    virtual void choose(int units) = 0;
    virtual int minimumUnits() const = 0;
    virtual int maximumUnits() const = 0;
    // Must not be 0, since setCurrentValue divides by it.
    virtual int stepUnits() const = 0;
    // A unit is the smallest step a control counts in, as a whole number; value times this factor
    // gives units.
    virtual double unitsPerValue() const { return 1.0; }
};

// Positions are whole numbers, so units and values are the same here and the default factor of 1
// holds.
class UpDownAccessible final : public NumberAccessible {
public:
    using NumberAccessible::NumberAccessible;
    QVariant currentValue() const override { return upDown()->position(); }
    QVariant maximumValue() const override { return upDown()->maximum(); }
    QVariant minimumValue() const override { return upDown()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    UpDown* upDown() const { return static_cast<UpDown*>(widget()); }
    QString shown() const override { return QString::number(upDown()->position()); }
    void step(int direction) override { upDown()->stepBy(direction); }
    void choose(int units) override { upDown()->choosePosition(units); }
    int minimumUnits() const override { return upDown()->minimum(); }
    int maximumUnits() const override { return upDown()->maximum(); }
    int stepUnits() const override { return 1; }
};

// The control counts in whole units of its last decimal place, while readers get real values: with
// two decimals, 1250 units are read as 12.5, and 12.5 set by a tool comes back as 1250.
class SpinEditAccessible final : public NumberAccessible {
public:
    using NumberAccessible::NumberAccessible;
    QVariant currentValue() const override { return value(spin()->units()); }
    QVariant maximumValue() const override { return value(spin()->maximumUnits()); }
    QVariant minimumValue() const override { return value(spin()->minimumUnits()); }
    QVariant minimumStepSize() const override { return value(spin()->incrementUnits()); }

private:
    SpinEdit* spin() const { return static_cast<SpinEdit*>(widget()); }
    double value(int units) const { return units / unitsPerValue(); }
    double unitsPerValue() const override { return std::pow(10.0, spin()->decimals()); }
    // Taken from the text box, so the reader hears the number as it is displayed, not a fresh
    // formatting of the value.
    QString shown() const override { return spin()->editor()->text(); }
    void step(int direction) override { spin()->stepBy(direction); }
    void choose(int units) override { spin()->setUnits(units); }
    int minimumUnits() const override { return spin()->minimumUnits(); }
    int maximumUnits() const override { return spin()->maximumUnits(); }
    // At least 1, because this is the divisor in setCurrentValue; an increment of 0 would
    // otherwise divide by zero.
    int stepUnits() const override { return std::max(1, spin()->incrementUnits()); }
};

// The text box of a spin edit, where the focus lands: read and selected,
// never typed into. It is known by its spin edit's name and caption.
class SpinEditorAccessible final : public ReadOnlyTextAccessible {
public:
    explicit SpinEditorAccessible(QWidget* w)
        : ReadOnlyTextAccessible(w, QAccessible::EditableText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // A name given to the text box itself wins; otherwise the spin edit is asked, whose answer
        // also covers a caption that has it as buddy.
        if (t == QAccessible::Name && editor()->accessibleName().isEmpty())
            if (QAccessibleInterface* spin = owner())
                return spin->text(t);
        return ReadOnlyTextAccessible::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = ReadOnlyTextAccessible::state();
        s.readOnly = true;
        s.editable = false;
        s.selectableText = true;
        return s;
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto found = ReadOnlyTextAccessible::relations(match);
        // Only the label relation is borrowed from the spin edit, and only if it was asked for;
        // its other relations describe the spin edit, not the box.
        if (QAccessibleInterface* spin = owner())
            found += spin->relations(match & QAccessible::Label);
        return found;
    }

    void selection(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = editor()->selectionStart();
        *endOffset = *startOffset < 0 ? -1 : *startOffset + editor()->selectionLength();
        if (*startOffset < 0)
            *startOffset = 0, *endOffset = 0;
    }
    int selectionCount() const override { return editor()->hasSelectedText() ? 1 : 0; }
    // A line edit has just one selection, so adding one replaces it and the index is ignored.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { editor()->deselect(); }
    // The interface speaks of start and end, QLineEdit of start and length.
    void setSelection(int, int start, int end) override { editor()->setSelection(start, end - start); }
    int cursorPosition() const override { return editor()->cursorPosition(); }
    void setCursorPosition(int position) override { editor()->setCursorPosition(position); }

private:
    QLineEdit* editor() const { return static_cast<QLineEdit*>(widget()); }
    QAccessibleInterface* owner() const { return QAccessible::queryAccessibleInterface(widget()->parentWidget()); }
    QString shown() const override { return editor()->text(); }
};

// An arrow is named by what it does to its control: "Increase Front
// pulley". Pressing it through the bus is a click.
class ArrowButtonAccessible final : public QAccessibleWidget {
public:
    explicit ArrowButtonAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        // The parent is the control the arrow belongs to; its name is asked for at each query, so
        // a renamed control renames its arrows.
        const QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget()->parentWidget());
        const QString verb = arrow()->direction() == ArrowButton::Direction::Up ? QStringLiteral("Increase")
                                                                               : QStringLiteral("Decrease");
        const QString of = control ? control->text(QAccessible::Name) : QString();
        return of.isEmpty() ? verb : verb + QLatin1Char(' ') + of;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = arrow()->isDown();
        return s;
    }
    QStringList actionNames() const override
    {
        // The base's actions are left out: the arrow takes no focus, so pressing is all it offers.
        return widget()->isEnabled() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && widget()->isEnabled())
            arrow()->animateClick();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    ArrowButton* arrow() const { return static_cast<ArrowButton*>(widget()); }
};

// A drop-down list (the model list, and every list to choose from without
// typing): its name, by its caption or its own, and the chosen item as its
// value and its readable text; the opened list is its one child. (Qt's own
// gives the chosen item as the name on X11, so that a reader hears "km/h"
// where the list is the speed unit.)
class ChoiceListAccessible final : public ReadOnlyTextAccessible {
public:
    explicit ChoiceListAccessible(QWidget* w)
        : ReadOnlyTextAccessible(w, QAccessible::ComboBox)
    {
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == list()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = list()->view()->isVisible();
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (widget()->isEnabled())
            names << showMenuAction() << pressAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name != showMenuAction() && name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (list()->view()->isVisible())
            list()->hidePopup();
        else
            list()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
    QString shown() const override { return list()->currentText(); }
};

// A picture: an image to readers, known by its name.
class PictureAccessible final : public QAccessibleWidget {
public:
    explicit PictureAccessible(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Graphic)
    {
    }
};

template <class T>
bool is(const QString& className)
{
    // The meta-object's name includes the namespace, as in "ui::ArrowButton", and is what Qt
    // passes in, so no names need spelling out here.
    return className == QLatin1String(T::staticMetaObject.className());
}

QAccessibleInterface* controlAccessible(const QString& className, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    if (is<ResultLabel>(className))
        return new ShownTextAccessible<ResultLabel>(w);
    if (is<FigureLabel>(className))
        return new ShownTextAccessible<FigureLabel>(w);
    if (is<UpDown>(className))
        return new UpDownAccessible(w);
    if (is<SpinEdit>(className))
        return new SpinEditAccessible(w);
    if (is<ArrowButton>(className))
        return new ArrowButtonAccessible(w);
    if (is<ModelList>(className))
        return new ChoiceListAccessible(w);
    // Subclasses of their own reach here too, by their base class's name.
    if (className == QLatin1String("QComboBox") && !static_cast<QComboBox*>(w)->isEditable())
        return new ChoiceListAccessible(w);
    if (is<PictureBox>(className))
        return new PictureAccessible(w);
    // The spin edit's one line edit is its text box; asked for while the
    // spin edit is still being made, so known by its place, not by editor().
    if (className == QLatin1String("QLineEdit") && qobject_cast<const SpinEdit*>(w->parentWidget()))
        return new SpinEditorAccessible(w);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // A static local is initialised once, even with several threads, so later calls do not
    // register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(controlAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace ui
