// Spin edits: exact decimal steps by button, key and wheel, silent range
// ends, a text that can be selected and copied but not edited, and focus
// that follows the box.
#include "guitest.h"
#include "ui/controls/spinedit.h"
#include "ui/controls/toothcountbox.h"
#include "ui/controls/updown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QWheelEvent>

#include <memory>

namespace {

// Picks the set-up in Host. Tyre counts tenths, so 670 units show as 67.0 and a step is one unit;
// Rpm counts whole numbers and steps by 500.
enum class Kind { Tyre, Rpm };
enum class Means { Button, Key, Wheel };

// A shown, active window with one spin edit configured as a tyre or engine
// speed box and a plain text box that can take the focus away from it.
struct Host {
    // This has to stay the first member: the initialisers of the two children below take its
    // address as their parent, and it deletes them when the Host goes.
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    ui::SpinEdit* spin;
    QStringList seen; // the box's text inside each valueChanged() handler

    explicit Host(Kind kind, int start)
        : spin(new ui::SpinEdit(kind == Kind::Tyre ? 1 : 0, &window))
    {
        window.resize(200, 80);
        other->setGeometry(10, 10, 60, 21);
        if (kind == Kind::Tyre) {
            // In tenths, so the box runs from 30.0 to 85.0.
            spin->setRangeUnits(300, 850);
            spin->setIncrementUnits(1);
            spin->setGeometry(100, 10, 57, 27);
        } else {
            spin->setRangeUnits(10000, 60000);
            spin->setIncrementUnits(500);
            spin->setGeometry(100, 10, 65, 24);
        }
        // The start value comes after the range, so it is judged against the final limits.
        spin->setUnits(start);
        // Connected after the start value is set, so seen begins with the first later change. The
        // handler reads the text at the moment of the signal; a signal raised before the text was
        // updated would leave an old text in the list.
        QObject::connect(spin, &ui::SpinEdit::valueChanged, spin, [this] { seen.append(spin->editor()->text()); });
    }

    bool showActive()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        // Puts the focus in the other box, so every test starts with the spin edit unfocused and
        // has to move the focus itself when it needs it.
        other->setFocus();
        return QTest::qWaitForWindowActive(&window);
    }

    // Finds the button by position instead of asking the control, so a click goes to what a user
    // would see there. In the 57x27 tyre box the points are (54, 3) for up and (54, 23) for down.
    QWidget* button(int direction) const
    {
        const int x = spin->width() - 3;
        return spin->childAt(x, direction > 0 ? 3 : spin->height() - 4);
    }

    // Sends delta as the vertical angle in Qt's units, where 120 is one notch of an ordinary wheel
    // and positive means forward. The event goes straight to target, whatever lies under the real
    // pointer.
    void wheel(QWidget* target, int delta)
    {
        const QPointF pos(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    // One user step by the given means; keys and wheel need the focus in the
    // box, as they would for a user.
    void step(Means means, int direction)
    {
        switch (means) {
        case Means::Button: {
            QWidget* b = button(direction);
            // No focus is set first, unlike for the key and the wheel: a button has to work while
            // the focus is elsewhere.
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            break;
        }
        case Means::Key:
            spin->setFocus(Qt::TabFocusReason);
            // The key goes to the widget that really holds the focus, which is the editor inside
            // the control and not the control itself.
            QTest::keyClick(QApplication::focusWidget(), direction > 0 ? Qt::Key_Up : Qt::Key_Down);
            break;
        case Means::Wheel:
            spin->setFocus(Qt::TabFocusReason);
            wheel(spin->editor(), 120 * direction);
            break;
        }
    }
};

} // namespace

// Needed to carry the enums through the test data columns. The macro must stand at global scope,
// hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Means)

class TestSpinEdit : public QObject {
    Q_OBJECT
private slots:
    void stepsAreExactAndStopAtTheEnds_data();
    void stepsAreExactAndStopAtTheEnds();
    void wheelCountsWholeNotchesOnlyWithFocus_data();
    void wheelCountsWholeNotchesOnlyWithFocus();
    void textCannotBeEdited_data();
    void textCannotBeEdited();
    void textCanBeSelectedAndCopied();
    void contextMenuOffersNoWorkingEdit();
    void buttonClickMovesFocusIntoTheBox();
    void eventsSentToTheControlItself();
    void tabOrderReachesTheBox();
    void showsTheLocaleSeparator();
    void codeSetsValueAndReportsChangesOnce_data();
    void codeSetsValueAndReportsChangesOnce();
    void buttonsFillTheRightEnd_data();
    void buttonsFillTheRightEnd();
};

// Seven cases, each by button, key and wheel, make 21 rows. Those that meet a limit ask for more
// steps than there is room for, so the surplus steps must raise no signal.
void TestSpinEdit::stepsAreExactAndStopAtTheEnds_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("start");
    QTest::addColumn<Means>("means");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected"); // text at each signal

    const QStringList tenUp = {"67.1", "67.2", "67.3", "67.4", "67.5", "67.6", "67.7", "67.8", "67.9", "68.0"};
    const std::pair<const char*, Means> means[] = {
        {"button", Means::Button}, {"key", Means::Key}, {"wheel", Means::Wheel}};
    for (const auto& [name, m] : means) {
        QTest::addRow("tyre ten up by %s", name) << Kind::Tyre << 670 << m << +1 << 10 << tenUp;
        QTest::addRow("tyre at 85.0 up by %s", name) << Kind::Tyre << 850 << m << +1 << 3 << QStringList{};
        QTest::addRow("tyre at 30.0 down by %s", name) << Kind::Tyre << 300 << m << -1 << 3 << QStringList{};
        // Four steps down from 302 units: the first two give 30.1 and 30.0, the other two meet the
        // limit and stay silent.
        QTest::addRow("tyre down into 30.0 by %s", name)
            << Kind::Tyre << 302 << m << -1 << 4 << QStringList{"30.1", "30.0"};
        QTest::addRow("rpm up by %s", name) << Kind::Rpm << 40000 << m << +1 << 2 << QStringList{"40500", "41000"};
        // 59000 goes to 59500 and 60000, and the last two of the four steps change nothing.
        QTest::addRow("rpm up into 60000 by %s", name)
            << Kind::Rpm << 59000 << m << +1 << 4 << QStringList{"59500", "60000"};
        QTest::addRow("rpm down into 10000 by %s", name)
            << Kind::Rpm << 11000 << m << -1 << 4 << QStringList{"10500", "10000"};
    }
}

void TestSpinEdit::stepsAreExactAndStopAtTheEnds()
{
    QFETCH(Kind, kind);
    QFETCH(int, start);
    QFETCH(Means, means);
    QFETCH(int, direction);
    QFETCH(int, count);
    QFETCH(QStringList, expected);

    Host host(kind, start);
    QVERIFY(host.showActive());
    // Rows that begin at a limit expect no signal at all, and for them this is the text that must
    // still be shown at the end.
    const QString startText = host.spin->editor()->text();
    for (int i = 0; i < count; ++i)
        host.step(means, direction);

    // One signal per change, each after its text is shown.
    QCOMPARE(host.seen, expected);
    // Not const, because remove() below strips the point from it in place: "68.0" becomes "680"
    // and so 680 units, while "41000" has no point and is read as it stands. The text must
    // therefore be compared before that.
    QString finalText = expected.isEmpty() ? startText : expected.last();
    QCOMPARE(host.spin->editor()->text(), finalText);
    // The value is the extended number nearest the shown decimal, with no
    // drift from the repeated tenths.
    const int units = finalText.remove(QLatin1Char('.')).toInt();
    QCOMPARE(host.spin->units(), units);
    // The L suffix keeps the division in long double. 680 / 10.0L is rounded once, whereas adding
    // a tenth ten times would gather rounding errors, so the exact comparison below is meant.
    const long double exact = kind == Kind::Tyre ? units / 10.0L : static_cast<long double>(units);
    QVERIFY(host.spin->value() == exact);
}

// The expected values are in units, all starting from 670, so one whole notch makes a difference
// of 1.
void TestSpinEdit::wheelCountsWholeNotchesOnlyWithFocus_data()
{
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("expected");

    QTest::newRow("one notch forward") << true << QList<int>{120} << 671;
    QTest::newRow("one notch back") << true << QList<int>{-120} << 669;
    QTest::newRow("two notches at once") << true << QList<int>{240} << 672;
    // 40 + 40 + 40 = 120, so the control has to keep parts of a notch from one event to the next.
    QTest::newRow("thirds add up to a notch") << true << QList<int>{40, 40, 40} << 671;
    QTest::newRow("half a notch") << true << QList<int>{60} << 670;
    // 60 - 60 + 60 leaves half a notch, so turning back must take away from what was gathered.
    QTest::newRow("there and back") << true << QList<int>{60, -60, 60} << 670;
    // These add up to 120. If the control counted them in spite of the missing focus, the value
    // would end at 671 and not at 670.
    QTest::newRow("without focus") << false << QList<int>{120, 120, -240, 120} << 670;
}

void TestSpinEdit::wheelCountsWholeNotchesOnlyWithFocus()
{
    QFETCH(bool, focused);
    QFETCH(QList<int>, deltas);
    QFETCH(int, expected);

    // Over the text or over the buttons alike.
    for (bool overButtons : {false, true}) {
        // A new Host for each pass, so that part of a notch left from the first cannot count in
        // the second.
        Host host(Kind::Tyre, 670);
        QVERIFY(host.showActive());
        // The rows without focus need nothing here, because showActive() has put it in the other
        // box.
        if (focused)
            host.spin->setFocus();
        QCOMPARE(host.spin->hasFocus(), focused);
        QWidget* target = overButtons ? host.button(+1) : host.spin->editor();
        for (int delta : deltas)
            host.wheel(target, delta);
        QCOMPARE(host.spin->units(), expected);
        // Each change of one unit must raise its own signal: a single event of 240 moves 670 to
        // 672 and has to leave two entries, not one.
        QCOMPARE(host.seen.size(), std::abs(expected - 670));
    }
}

// Covers typing, erasing, pasting, cutting, undo and redo, including the older Insert and Delete
// shortcuts. Key and modifiers travel as int and are turned back into Qt's types in the test.
void TestSpinEdit::textCannotBeEdited_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("digit 7") << int(Qt::Key_7) << int(Qt::NoModifier);
    QTest::newRow("letter a") << int(Qt::Key_A) << int(Qt::NoModifier);
    QTest::newRow("capital A") << int(Qt::Key_A) << int(Qt::ShiftModifier);
    QTest::newRow("full stop") << int(Qt::Key_Period) << int(Qt::NoModifier);
    QTest::newRow("comma") << int(Qt::Key_Comma) << int(Qt::NoModifier);
    QTest::newRow("minus") << int(Qt::Key_Minus) << int(Qt::NoModifier);
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier);
    QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << int(Qt::ControlModifier);
}

void TestSpinEdit::textCannotBeEdited()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);

    Host host(Kind::Tyre, 670);
    QVERIFY(host.showActive());
    // A text that differs from the box's own shows both kinds of failure: a paste would bring "99"
    // into the box, and a cut would replace it on the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("99"));
    host.spin->setFocus();
    QCOMPARE(QApplication::focusWidget(), host.spin->editor());
    // With everything selected, any edit that got through would show.
    host.spin->editor()->selectAll();

    // Refused typing also beeps; the offscreen platform swallows beeps, so
    // only the absence of any change can be checked here.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(host.spin->editor()->text(), QStringLiteral("67.0"));
    QCOMPARE(host.spin->units(), 670);
    QVERIFY(host.seen.isEmpty());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("99"));
    // Nothing to undo either.
    QVERIFY(!host.spin->editor()->isUndoAvailable());
}

void TestSpinEdit::textCanBeSelectedAndCopied()
{
    Host host(Kind::Rpm, 40000);
    QVERIFY(host.showActive());
    QApplication::clipboard()->setText(QStringLiteral("old"));
    host.spin->setFocus(Qt::MouseFocusReason);
    // Focus can bring a selection with it, so it is cleared; what is selected below then comes
    // from Ctrl+A alone.
    host.spin->editor()->deselect();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(host.spin->editor()->selectedText(), QStringLiteral("40000"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("40000"));

    // Dragging the mouse across the text selects it as well.
    QLineEdit* editor = host.spin->editor();
    editor->deselect();
    const int y = editor->height() / 2;
    QTest::mousePress(editor, Qt::LeftButton, {}, QPoint(2, y));
    // Built by hand because QTest::mouseMove() has no argument for held buttons. No button causes
    // the move itself, but the left one is reported as down, which makes it a drag for the line
    // edit.
    QMouseEvent move(QEvent::MouseMove, QPointF(editor->width() - 2, y),
                     editor->mapToGlobal(QPointF(editor->width() - 2, y)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(editor, &move);
    QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(editor->width() - 2, y));
    QCOMPARE(editor->selectedText(), QStringLiteral("40000"));
    QCOMPARE(host.spin->units(), 40000);
    QVERIFY(host.seen.isEmpty());
}

// Builds the menu once with and once without a selection, triggers each entry that is enabled, and
// checks after each one that the text is still 67.0.
void TestSpinEdit::contextMenuOffersNoWorkingEdit()
{
    Host host(Kind::Tyre, 670);
    QVERIFY(host.showActive());
    host.spin->setFocus();
    QLineEdit* editor = host.spin->editor();

    // With all and with none of the text selected: whatever the menu lets
    // the user choose, the text stays; only copying and selecting are there.
    const QSet<QString> allowed = {QStringLiteral("Copy"), QStringLiteral("Select All")};
    for (bool selected : {true, false}) {
        // Set again in each pass, as the first one leaves "67.0" on the clipboard and the second
        // would otherwise find that instead of "99".
        QApplication::clipboard()->setText(QStringLiteral("99"));
        if (selected)
            editor->selectAll();
        else
            editor->deselect();
        // createStandardContextMenu() hands the menu to the caller, so the pointer deletes it. It
        // is made after the selection is set, since that decides which entries are enabled.
        std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
        QSet<QString> enabled;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isEnabled())
                continue;
            // Reduces an entry such as "&Copy\tCtrl+C" to "Copy" by dropping the shortcut after
            // the tab and the mnemonic sign.
            enabled.insert(action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')));
            action->trigger();
            QCOMPARE(editor->text(), QStringLiteral("67.0"));
        }
        // QSet::contains() with a set asks whether all its members are present, so this accepts
        // one or both of the allowed names and nothing else. An empty set would pass that test as
        // well, hence the separate size check.
        QVERIFY2(enabled.size() > 0 && allowed.contains(enabled), qPrintable(QStringList(enabled.values()).join(", ")));
        QCOMPARE(enabled.contains(QStringLiteral("Copy")), selected);
        // Copy was among the triggered entries only when text was selected; otherwise the
        // clipboard must be untouched.
        QCOMPARE(QApplication::clipboard()->text(), selected ? QStringLiteral("67.0") : QStringLiteral("99"));
    }
    QVERIFY(host.seen.isEmpty());
}

void TestSpinEdit::buttonClickMovesFocusIntoTheBox()
{
    Host host(Kind::Tyre, 670);
    QVERIFY(host.showActive());
    QVERIFY(host.other->hasFocus());
    // With this policy a click gives the buttons no focus of their own, so it is the control that
    // has to move it into the text box.
    QCOMPARE(host.spin->upButton()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(host.spin->downButton()->focusPolicy(), Qt::NoFocus);

    host.step(Means::Button, -1);
    QVERIFY(host.spin->hasFocus());
    QCOMPARE(QApplication::focusWidget(), host.spin->editor());
    QCOMPARE(host.seen, QStringList{QStringLiteral("66.9")});

    // The keys now work on the box without any further click.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(host.seen, (QStringList{QStringLiteral("66.9"), QStringLiteral("67.0")}));
}

void TestSpinEdit::eventsSentToTheControlItself()
{
    // Code that aims at the control rather than its parts, as a window test
    // may, gets the same answers as a user.
    Host host(Kind::Tyre, 670);
    QVERIFY(host.showActive());
    ui::SpinEdit* spin = host.spin;
    // For the 57x27 box this is (53, 3), over the upper button, but the event is delivered to the
    // control, which must work out the button from the position.
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() - 4, 3));
    QVERIFY(spin->hasFocus());
    QTest::keyClick(spin, Qt::Key_Up);
    QTest::keyClick(spin, Qt::Key_7);
    QTest::keyClick(spin, Qt::Key_Backspace);
    host.wheel(spin, 120);
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() - 4, spin->height() - 4));
    // From 67.0 the click gives 67.1, the Up key 67.2, the wheel 67.3 and the lower click 67.2
    // again. The digit and Backspace in between leave no entry.
    QCOMPARE(host.seen, (QStringList{"67.1", "67.2", "67.3", "67.2"}));
}

void TestSpinEdit::tabOrderReachesTheBox()
{
    // Tab order set on the controls themselves, as a window builds it; the
    // up-down beside the tooth box is never reached.
    QWidget window;
    window.resize(300, 100);
    auto* rear = new ui::SpinEdit(1, &window);
    auto* box = new ui::ToothCountBox(&window);
    auto* upDown = new ui::UpDown(&window);
    auto* rpm = new ui::SpinEdit(0, &window);
    rear->setGeometry(10, 10, 57, 27);
    box->setGeometry(80, 10, 44, 21);
    upDown->setGeometry(105, 12, 17, 17);
    rpm->setGeometry(150, 10, 65, 24);
    // The three calls close a ring of rear, box and rpm. The up-down was created between box and
    // rpm, so it would show up in the walk if it took the focus.
    QWidget::setTabOrder(rear, box);
    QWidget::setTabOrder(box, rpm);
    QWidget::setTabOrder(rpm, rear);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    rear->setFocus();
    QList<QWidget*> forward;
    // One press more than the ring has stops, so the step from the last control back to the first
    // is included. The backward walk then starts from the tooth-count box.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward.append(QApplication::focusWidget());
    }
    // The spin edits appear through their editors, because the focus lands on the inner box even
    // though the order was set on the controls.
    QCOMPARE(forward, (QList<QWidget*>{box, rpm->editor(), rear->editor(), box}));

    QList<QWidget*> backward;
    for (int i = 0; i < 3; ++i) {
        // Qt reports Shift+Tab as the separate key Backtab with Shift still held.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.append(QApplication::focusWidget());
    }
    QCOMPARE(backward, (QList<QWidget*>{rear->editor(), rpm->editor(), box}));
}

void TestSpinEdit::showsTheLocaleSeparator()
{
    // Declared before the hosts, so both are built while it is in force, and destroyed after them.
    guitest::LocaleGuard german{QLocale(QLocale::German, QLocale::Germany)};
    Host tyre(Kind::Tyre, 670);
    Host rpm(Kind::Rpm, 40000);
    QVERIFY(tyre.showActive());
    QCOMPARE(tyre.spin->editor()->text(), QStringLiteral("67,0"));
    // Whole numbers carry no group separator.
    QCOMPARE(rpm.spin->editor()->text(), QStringLiteral("40000"));

    for (int i = 0; i < 10; ++i)
        tyre.step(Means::Key, +1);
    QCOMPARE(tyre.spin->editor()->text(), QStringLiteral("68,0"));
    QCOMPARE(tyre.seen.size(), 10);
    // The value must not depend on the separator shown: ten steps from 670 give 680 units, which
    // is 68 exactly.
    QVERIFY(tyre.spin->value() == 680 / 10.0L);
}

// Each row gives the values set by code and the texts that the signals must show. With
// userStepFirst the box is stepped from 67.0 to 67.1 before that.
void TestSpinEdit::codeSetsValueAndReportsChangesOnce_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("userStepFirst");
    QTest::addColumn<QList<int>>("sets");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("finalText");

    QTest::newRow("same as at creation") << 670 << false << QList<int>{670} << QStringList{} << "67.0";
    QTest::newRow("new value") << 670 << false << QList<int>{619} << QStringList{"61.9"} << "61.9";
    QTest::newRow("there and back") << 670 << false << QList<int>{619, 670} << QStringList{"61.9", "67.0"}
                                    << "67.0";
    // 900 is cut to the limit of 850, which is already the value, so nothing changed and no signal
    // is due.
    QTest::newRow("clamped onto the current value") << 850 << false << QList<int>{900} << QStringList{} << "85.0";
    QTest::newRow("clamped to a new value") << 670 << false << QList<int>{10} << QStringList{"30.0"} << "30.0";
    // The comparison has to be with the value the user's step left, 671, and not with the last one
    // set by code. The next row is the reverse: 670 was set by code before, yet it is now a
    // change.
    QTest::newRow("same as the user's last step") << 670 << true << QList<int>{671} << QStringList{} << "67.1";
    QTest::newRow("back to the value before the step")
        << 670 << true << QList<int>{670} << QStringList{"67.0"} << "67.0";
}

void TestSpinEdit::codeSetsValueAndReportsChangesOnce()
{
    QFETCH(int, start);
    QFETCH(bool, userStepFirst);
    QFETCH(QList<int>, sets);
    QFETCH(QStringList, expected);
    QFETCH(QString, finalText);

    Host host(Kind::Tyre, start);
    QVERIFY(host.seen.isEmpty()); // the first value set raises nothing
    // Builds the expected text from whole numbers: 670 / 10 is 67 and 670 % 10 is 0, which gives
    // "67.0".
    QCOMPARE(host.spin->editor()->text(), QString::number(start / 10) + "." + QString::number(start % 10));
    if (userStepFirst) {
        QVERIFY(host.showActive());
        host.step(Means::Button, +1);
        // Drops the entry made by the user's own step, so that expected lists only what the calls
        // to setUnits() raise.
        host.seen.clear();
    }
    for (int units : sets)
        host.spin->setUnits(units);
    QCOMPARE(host.seen, expected);
    QCOMPARE(host.spin->editor()->text(), finalText);
}

void TestSpinEdit::buttonsFillTheRightEnd_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("buttonWidth");
    QTest::newRow("tyre 57x27") << QSize(57, 27) << 15;
    QTest::newRow("rpm 65x24") << QSize(65, 24) << 15;
    // Too narrow for the 15 pixels of the other rows: here the buttons get half the width and
    // leave the other half to the text.
    QTest::newRow("narrow 20x20") << QSize(20, 20) << 10;
}

void TestSpinEdit::buttonsFillTheRightEnd()
{
    QFETCH(QSize, size);
    QFETCH(int, buttonWidth);
    ui::SpinEdit spin(1);
    spin.resize(size);
    spin.show();
    QVERIFY(QTest::qWaitForWindowExposed(&spin));
    // The outermost pixels at the top and bottom right must already belong to the buttons, so no
    // margin can lie around them.
    QWidget* up = spin.childAt(size.width() - 1, 0);
    QWidget* down = spin.childAt(size.width() - 1, size.height() - 1);
    QCOMPARE(up, spin.upButton());
    QCOMPARE(down, spin.downButton());
    for (QWidget* button : {up, down}) {
        QCOMPARE(button->width(), buttonWidth);
        // QRect::right() and bottom() name the last pixel inside the rectangle, one less than
        // position plus size, which explains the ones in these checks.
        QCOMPARE(button->geometry().right(), size.width() - 1);
    }
    QCOMPARE(up->geometry().top(), 0);
    // The buttons must meet without a gap or an overlap. Equal heights are not asked for, since 27
    // rows cannot be halved.
    QCOMPARE(up->geometry().bottom() + 1, down->geometry().top());
    QCOMPARE(down->geometry().bottom(), size.height() - 1);
    // The text box takes the rest, left of the buttons.
    QCOMPARE(spin.editor()->geometry(), QRect(0, 0, size.width() - buttonWidth, size.height()));
}

VELTRANE_GUITEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
