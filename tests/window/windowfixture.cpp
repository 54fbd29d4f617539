/*
 * Builds both sides of a window check: the texts the calculator produces for a set of inputs and
 * the texts the window's controls show. Both go into maps keyed by result name, which is also the
 * objectName of the control, so two maps can be compared entry by entry. A run is prepared as
 * scratch directory, then settings file, then windows, and the first step that fails is kept as
 * the problem text. The click and key helpers send their events through QtTest to the widget found
 * at a point or holding the focus.
 */
#include "windowfixture.h"

#include "ui/controls/resultlabel.h"
#include "ui/controls/spinedit.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QtTest>

namespace wt {

const std::array<Preset, 5> kPresets{{
    {"Korvell T1", 35, 19, 22, 21, 24, 47, 600, 610, 18, 16, 44, 48},
    {"Korvell T2", 35, 19, 22, 21, 24, 47, 600, 610, 23, 17, 57, 59},
    {"Korvell T3", 24, 16, 24, 18, 22, 47, 670, 710, 19, 16, 45, 48},
    {"Korvell T4", 24, 16, 25, 18, 22, 50, 710, 790, 19, 16, 45, 48},
    {"Korvell T5", 24, 16, 25, 18, 22, 51, 710, 790, 19, 16, 44, 48},
}};

// The preset holds tyres in tenths with the front first, while the calculator takes the rear
// first. For the first preset 610 becomes 61.0 and then 600 becomes 60.0.
calc::DriveInputs inputsOf(const Preset& p, int engineRpm, int wantedDrive)
{
    return calc::DriveInputs{
        p.frontpulley, p.innercrossover, p.outercrossover, p.side_pulley_rear, p.mid_pulley_rear, p.pulley_rear,
        p.klokgear1,   p.klokgear2,      p.bakgear1,       p.bakgear2,
        p.reartireTenths / 10.0L, p.fronttireTenths / 10.0L, static_cast<long double>(engineRpm),
        wantedDrive,
    };
}

calc::DriveInputs inputsBeforePreset()
{
    return calc::DriveInputs{5, 5, 5, 5, 5, 5, 10, 10, 35, 35, 670 / 10.0L, 620 / 10.0L, 40000.0L, 0};
}

namespace {
class MapSink final : public calc::TextSink {
public:
    Texts texts;
    void setText(calc::Result which, std::string_view text) override
    {
        const std::string_view name = calc::resultName(which);
        texts[QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))] =
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
};
} // namespace

Texts expectedTexts(const calc::DriveInputs& in, const QString& decimalSeparator)
{
    MapSink sink;
    calc::recalculate(in, sink, decimalSeparator.toStdString());
    return sink.texts;
}

QString textOf(const QObject* control)
{
    if (auto* box = qobject_cast<const QLineEdit*>(control))
        return box->text();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* result = qobject_cast<const ui::ResultLabel*>(control))
        return result->text();
    return {};
}

Texts shownTexts()
{
    Texts texts;
    // Without a main window the map stays empty, which firstDifference() reports as a difference
    // in size.
    if (!Form1)
        return texts;
    for (int i = 0; i < calc::kResultCount; ++i) {
        const std::string_view name = calc::resultName(static_cast<calc::Result>(i));
        const QString objectName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        QObject* control = Form1->findChild<QObject*>(objectName);
        // The cast of a null control is null too, so a control that does not exist gives a marker
        // text and cannot pass for an empty label.
        const bool showsText = qobject_cast<QLineEdit*>(control) || qobject_cast<QLabel*>(control)
                               || qobject_cast<ui::ResultLabel*>(control);
        texts[objectName] = showsText ? textOf(control) : QStringLiteral("<no control>");
    }
    return texts;
}

QString firstDifference(const Texts& expected, const Texts& shown)
{
    // With equal sizes, finding each expected name among the shown ones also proves that no extra
    // name is shown, so one pass is enough.
    if (expected.size() != shown.size())
        return QStringLiteral("%1 texts expected, %2 shown").arg(expected.size()).arg(shown.size());
    for (const auto& [name, text] : expected) {
        const auto it = shown.find(name);
        if (it == shown.end())
            return name + QStringLiteral(": missing");
        if (it->second != text)
            return QStringLiteral("%1: shows \"%2\", expected \"%3\"").arg(name, it->second, text);
    }
    return {};
}

Program::Program() : windows_(app::createWindows())
{
    windows_.form1->show();
    up_ = QTest::qWaitForWindowExposed(windows_.form1.get()) && QTest::qWaitForWindowActive(windows_.form1.get());
}

QWidget* Program::widget(const QString& name) const
{
    return windows_.form1->findChild<QWidget*>(name);
}

Session::Session(const std::optional<QByteArray>& settings)
{
    // The settings are written before the program is created, so that it starts with them. After
    // any earlier problem program_ stays empty, and form() and widget() may not be called.
    if (!dir_.isValid())
        problem_ = QStringLiteral("no scratch directory");
    else if (settings && !writeFile(kSettingsFile, *settings))
        problem_ = QStringLiteral("the settings file could not be written");
    else if (!program_.emplace().isUp())
        problem_ = QStringLiteral("the window did not come up");
}

RecalcCounter::RecalcCounter(QLineEdit* box) : box_(box), before_(box->text())
{
    static const QString mark = QStringLiteral("<mark>");
    box_->setText(mark);
    // Putting the mark back emits textChanged again from inside the handler; the comparison with
    // the mark ends that second call. The first mark is set before connecting and is not counted.
    connection_ = QObject::connect(box_, &QLineEdit::textChanged, box_, [this](const QString& text) {
        if (text == mark)
            return;
        written_.append(text);
        box_->setText(mark);
    });
}

RecalcCounter::~RecalcCounter()
{
    // Still connected, the handler would count the restoring text and replace it with the mark.
    QObject::disconnect(connection_);
    // Leave the box as the recalculations alone would have left it.
    box_->setText(written_.isEmpty() ? before_ : written_.last());
}

void clickAt(TForm1& form, QPoint pos)
{
    QWidget* target = form.childAt(pos);
    if (!target)
        target = &form;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&form, pos));
}

QPoint arrowPoint(TForm1& form, const QString& name, bool up)
{
    auto* control = form.findChild<QWidget*>(name);
    if (!control)
        return {-1, -1};
    // The right-hand end of the control, a few pixels in from the top or
    // bottom edge: inside the arrow for both an up-down and a spin edit.
    const QPoint local(control->width() - 5, up ? 3 : control->height() - 4);
    return control->mapTo(&form, local);
}

void keyToFocus(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (target)
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

QString focusedControl()
{
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("<none>");
    if (auto* spin = qobject_cast<ui::SpinEdit*>(w->parentWidget()))
        return spin->objectName();
    return w->objectName();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed write returns -1 and a partial one a smaller count, so both give false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace wt
