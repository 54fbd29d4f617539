// Every input and result of the main window must be readable by a screen
// reader: a name that says what it is, and the value that it shows.

#include "../window/windowfixture.h"

#include "guitest.h"
#include "ui/controls/resultlabel.h"
#include "ui/controls/spinedit.h"
#include "ui/controls/toothcountbox.h"
#include "ui/controls/updown.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QLabel>
#include <QAccessibleInterface>
#include <QtTest/QtTest>

#include <algorithm>
#include <cmath>

namespace {

// A null widget gives a null interface, so one check of the result covers a failed lookup as well.
// Qt caches the interface and owns it: use the pointer while the widget lives and do not delete
// it.
QAccessibleInterface* accessibleOf(QWidget* w)
{
    return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
}

} // namespace

// Qt Test calls init and cleanup around every test function, and around every row of one that has
// a _data partner. Each row therefore starts from a newly built program with the start values that
// the tables rely on, and a change made by one row cannot reach the next.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The directory and the watchdog come before the program, so both exist while it starts.
        scratch_ = std::make_unique<guitest::ScratchDir>();
        watchdog_ = std::make_unique<guitest::ModalWatchdog>();
        program_ = std::make_unique<wt::Program>();
        // A failure here keeps the test function from running against a program that did not
        // start.
        QVERIFY(program_->isUp());
    }
    void cleanup()
    {
        // The reverse of init: the program goes first, while the watchdog and the directory still
        // exist.
        program_.reset();
        watchdog_.reset();
        scratch_.reset();
    }

    // The expected texts belong to the untouched start-up state, so another default model or size
    // changes many rows at once. The role column is an int, and namesAndValues casts the role it
    // reads in the same way.
    void namesAndValues_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("role");

        const int spin = QAccessible::SpinBox;
        const int text = QAccessible::StaticText;
        const int edit = QAccessible::EditableText;
        // Korvell T1 at start, 40000 rpm, equal drive wanted.
        QTest::newRow("rear tyre") << "reartiresize" << "Rear Tire Size (mm)" << "61.0" << spin;
        QTest::newRow("front tyre") << "fronttiresize" << "Front Tire Size (mm)" << "60.0" << spin;
        QTest::newRow("engine") << "enginerpm" << "Engine RPM" << "40000" << spin;
        QTest::newRow("wanted drive") << "reardrive_button" << "Needed rear or front drive (%)" << "0" << spin;
        QTest::newRow("front pulley") << "frontpulley" << "Front pulley" << "35" << spin;
        QTest::newRow("inner crossover") << "innercrossover" << "Inner crossover pulley" << "19" << spin;
        QTest::newRow("outer crossover") << "outercrossover" << "Outer crossover pulley" << "22" << spin;
        QTest::newRow("rear side") << "side_pulley_rear" << "Rear side pulley" << "21" << spin;
        QTest::newRow("rear middle") << "mid_pulley_rear" << "Rear middle pulley" << "24" << spin;
        QTest::newRow("rear pulley") << "pulley_rear" << "Rear pulley" << "47" << spin;
        // The digit in the object name is not the gear: klokgear1 and bakgear1 belong to 2nd gear,
        // klokgear2 and bakgear2 to 1st. speed1 and speed2 below are crossed in the same way.
        QTest::newRow("bell 2nd") << "klokgear1" << "Clutch bell, 2nd gear" << "18" << spin;
        QTest::newRow("bell 1st") << "klokgear2" << "Clutch bell, 1st gear" << "16" << spin;
        QTest::newRow("spur 2nd") << "bakgear1" << "Spur gear, 2nd gear" << "44" << spin;
        QTest::newRow("spur 1st") << "bakgear2" << "Spur gear, 1st gear" << "48" << spin;
        // A teeth box shows its count with a T, 35T, where the spin control reports a bare 35. Its
        // name differs too, so that a listener can tell the two apart.
        QTest::newRow("front pulley box") << "frontpulley_screen" << "Front pulley teeth" << "35T" << edit;
        QTest::newRow("spur 1st box") << "bakgear2screen" << "Spur gear, 1st gear, teeth" << "48T" << edit;
        QTest::newRow("model list") << "modelname" << "Preset Model" << "Korvell T1" << int(QAccessible::ComboBox);
        // The results hang together: 60.0 / 0.998137 = 60.11, the needed front tyre, and 1 -
        // 0.998137 = 0.0019, the 0.19% of the drive row.
        QTest::newRow("ratio") << "finalratio" << "Drive Ratio" << "0.998137108792847" << text;
        QTest::newRow("drive") << "drive" << "Drive difference" << "This results in 0.19% more rear drive" << text;
        QTest::newRow("split") << "split" << "Minimum Tire Split" << "1 mm" << text;
        QTest::newRow("wanted") << "Label6" << "Wanted drive" << "For equal front- and reardrive" << text;
        QTest::newRow("needed tyre") << "needtire_front" << "Required Front Tire Size"
                                     << "Required Front Tire Size 60.11mm" << text;
        // The two speeds differ only by the gears: (16/48) / (18/44) = 0.8148 = 78.29 / 96.08.
        // They are compared as text, so a change in the number of digits fails even if the speed
        // is right.
        QTest::newRow("1st gear") << "speed2" << "Max. Speed 1st Gear (Km/h)" << "78.2858152315823" << text;
        QTest::newRow("2nd gear") << "speed1" << "Max. Speed 2nd Gear (Km/h)" << "96.0780459660328" << text;
    }
    void namesAndValues()
    {
        QFETCH(QString, object);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(int, role);
        QAccessibleInterface* a = accessibleOf(program_->widget(object));
        // A null interface ends the row here, with the object's name in the message, before the
        // lines below dereference it.
        QVERIFY2(a, qPrintable(object));
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(a->text(QAccessible::Value), value);
        QCOMPARE(int(a->role()), role);
    }

    // A value read after a change is the new one, not a copy from start-up.
    void valuesFollowTheWindow()
    {
        TForm1& f = program_->form();
        // One click takes the pulley from 35 to 36. The spin control, the teeth box and the ratio
        // must all report the new state afterwards.
        QTest::mouseClick(f.frontpulley->upButton(), Qt::LeftButton);
        QCOMPARE(accessibleOf(f.frontpulley)->text(QAccessible::Value), QStringLiteral("36"));
        QCOMPARE(accessibleOf(f.frontpulley_screen)->text(QAccessible::Value), QStringLiteral("36T"));
        // Compared with the label's own text and not with a fixed number, so the check holds for
        // whatever ratio 36 teeth give.
        QCOMPARE(accessibleOf(f.finalratio)->text(QAccessible::Value), f.finalratio->text());

        // The value interface speaks in millimetres, although setUnits on the same control counts
        // tenths: 61.0 here is 610 units there.
        QAccessibleValueInterface* range = accessibleOf(f.reartiresize)->valueInterface();
        QVERIFY(range);
        QCOMPARE(range->currentValue().toDouble(), 61.0);
        QCOMPARE(range->minimumValue().toDouble(), 30.0);
        QCOMPARE(range->maximumValue().toDouble(), 85.0);
        // QCOMPARE compares doubles with a relative tolerance, so a step worked out as 0.1 need
        // not match to the last bit.
        QCOMPARE(range->minimumStepSize().toDouble(), 0.1);
        QAccessibleValueInterface* teeth = accessibleOf(f.klokgear1)->valueInterface();
        QVERIFY(teeth);
        QCOMPARE(teeth->minimumValue().toInt(), 10);
        QCOMPARE(teeth->maximumValue().toInt(), 25);
    }

    // The focus sits in the spin edits' text boxes, so those are named too;
    // and every control the focus can reach has a name.
    void everyFocusStopIsNamed()
    {
        TForm1& f = program_->form();
        const QList<QWidget*> all = f.findChildren<QWidget*>();
        int stops = 0;
        for (QWidget* w : all) {
            // A widget with a focus proxy passes the focus on, so it is no stop of its own.
            // isVisibleTo asks whether the widget would show if the form did, which leaves out the
            // hidden ones without depending on the form being on screen.
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&f) || w->focusProxy())
                continue;
            ++stops;
            QAccessibleInterface* a = accessibleOf(w);
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
        }
        // The exact count keeps the loop from passing with nothing to check, and shows when a
        // control gains or loses its place in the tab order. Adding an input means changing this
        // number.
        QCOMPARE(stops, 14);
        QCOMPARE(accessibleOf(f.reartiresize->editor())->text(QAccessible::Name),
                 QStringLiteral("Rear Tire Size (mm)"));
    }

    // Increase, Decrease and a value set by an assistive tool do what the
    // arrows do: one recalculation for a change, none at a range end, and a
    // value the arrows cannot reach is clamped into the range or refused.
    void busActionsActAsTheArrows_data()
    {
        // The argument matters only to "set"; the Increase and Decrease rows carry 0.0 as a
        // filler. The recalculation count separates a clamped value, which changes the control
        // once, from a refused one, which changes nothing.
        QTest::addColumn<QString>("object");
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("argument");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("recalculations");

        const QString inc = QStringLiteral("Increase"), dec = QStringLiteral("Decrease"), set = QStringLiteral("set");
        QTest::newRow("pulley up") << "frontpulley" << 35.0 << inc << 0.0 << 36.0 << 1;
        QTest::newRow("pulley down") << "frontpulley" << 35.0 << dec << 0.0 << 34.0 << 1;
        QTest::newRow("pulley up at top") << "frontpulley" << 80.0 << inc << 0.0 << 80.0 << 0;
        QTest::newRow("pulley down at bottom") << "frontpulley" << 5.0 << dec << 0.0 << 5.0 << 0;
        QTest::newRow("pulley set") << "frontpulley" << 35.0 << set << 40.0 << 40.0 << 1;
        QTest::newRow("pulley set same") << "frontpulley" << 35.0 << set << 35.0 << 35.0 << 0;
        // Out of range is clamped: 90 becomes 80, a real change and so one recalculation. The next
        // row lies in range but between two steps: 35.5 is refused, and 35 stays with no
        // recalculation.
        QTest::newRow("pulley set above") << "frontpulley" << 35.0 << set << 90.0 << 80.0 << 1;
        QTest::newRow("pulley set between") << "frontpulley" << 35.0 << set << 35.5 << 35.0 << 0;
        QTest::newRow("bell down at bottom") << "klokgear1" << 10.0 << dec << 0.0 << 10.0 << 0;
        QTest::newRow("spur set below") << "bakgear2" << 48.0 << set << -1.0 << 35.0 << 1;
        QTest::newRow("wanted up at top") << "reardrive_button" << 25.0 << inc << 0.0 << 25.0 << 0;
        // This range runs to both sides of zero, so a value set too low stops at -25 and not at 0.
        QTest::newRow("wanted set below") << "reardrive_button" << 0.0 << set << -30.0 << -25.0 << 1;
        QTest::newRow("tyre up") << "reartiresize" << 67.0 << inc << 0.0 << 67.1 << 1;
        QTest::newRow("tyre up at top") << "reartiresize" << 85.0 << inc << 0.0 << 85.0 << 0;
        QTest::newRow("tyre down at bottom") << "fronttiresize" << 30.0 << dec << 0.0 << 30.0 << 0;
        QTest::newRow("tyre set") << "reartiresize" << 61.0 << set << 72.3 << 72.3 << 1;
        QTest::newRow("tyre set between") << "reartiresize" << 61.0 << set << 61.05 << 61.0 << 0;
        QTest::newRow("tyre set above") << "fronttiresize" << 60.0 << set << 1e9 << 85.0 << 1;
        QTest::newRow("engine up") << "enginerpm" << 40000.0 << inc << 0.0 << 40500.0 << 1;
        QTest::newRow("engine up at top") << "enginerpm" << 60000.0 << inc << 0.0 << 60000.0 << 0;
        // The engine speed moves in steps of 500 rpm, so 40250 is refused although it lies in
        // range.
        QTest::newRow("engine set off step") << "enginerpm" << 40000.0 << set << 40250.0 << 40000.0 << 0;
        QTest::newRow("engine set below") << "enginerpm" << 40000.0 << set << 5000.0 << 10000.0 << 1;
        // NaN compares false with both range ends, so a clamp made of comparisons alone would not
        // catch it. It has to leave the value as it was.
        QTest::newRow("engine set not a number") << "enginerpm" << 40000.0 << set << qQNaN() << 40000.0 << 0;
    }
    void busActionsActAsTheArrows()
    {
        QFETCH(QString, object);
        QFETCH(double, start);
        QFETCH(QString, action);
        QFETCH(double, argument);
        QFETCH(double, expected);
        QFETCH(int, recalculations);
        TForm1& f = program_->form();
        QWidget* control = program_->widget(object);
        // The two kinds of control take their start differently: an UpDown as a whole position, a
        // SpinEdit in units, which are tenths when it shows a decimal. A tyre of 67.0 is set as
        // 670, and 40000 rpm as 40000. Rounding keeps a product just under a whole unit from
        // losing one.
        if (auto* upDown = qobject_cast<ui::UpDown*>(control))
            upDown->setPosition(static_cast<int>(start));
        else if (auto* spin = qobject_cast<ui::SpinEdit*>(control))
            spin->setUnits(static_cast<int>(std::lround(start * (spin->decimals() ? 10 : 1))));
        QAccessibleInterface* a = accessibleOf(control);
        QVERIFY(a && a->valueInterface() && a->actionInterface());
        QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::increaseAction()));
        QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::decreaseAction()));
        // May be null when nothing has the focus; the comparison at the end holds for that case
        // too.
        QWidget* focusBefore = QApplication::focusWidget();

        // Made after the start value is set, so that the setup is not counted. It watches the
        // front pulley's box whichever control the row changes.
        wt::RecalcCounter recalcs(f.frontpulley_screen);
        if (action == QLatin1String("set"))
            a->valueInterface()->setCurrentValue(argument);
        else
            a->actionInterface()->doAction(action == QLatin1String("Increase")
                                               ? QAccessibleActionInterface::increaseAction()
                                               : QAccessibleActionInterface::decreaseAction());
        // The comparison is relative, which lets 67.1 and 72.3 pass despite binary rounding. Near
        // zero that tolerance vanishes, so a row expecting 0 would need an exact 0.
        QCOMPARE(a->valueInterface()->currentValue().toDouble(), expected);
        QCOMPARE(recalcs.count(), recalculations);
        // The focus stays where the user left it.
        QCOMPARE(QApplication::focusWidget(), focusBefore);
    }

    // Each arrow says what it does to which input: 28 of them.
    void arrowsAreNamedByWhatTheyDo()
    {
        TForm1& f = program_->form();
        int arrows = 0;
        // The expected arrow names are built from the control's own name, so a renamed control
        // needs no change here. A failed check leaves only the lambda: the loops go on, and the
        // skipped addition makes the total below fail as well.
        const auto check = [&](QWidget* control, QAbstractButton* up, QAbstractButton* down) {
            const QString name = accessibleOf(control)->text(QAccessible::Name);
            QVERIFY(!name.isEmpty());
            QCOMPARE(accessibleOf(up)->text(QAccessible::Name), QStringLiteral("Increase ") + name);
            QCOMPARE(accessibleOf(down)->text(QAccessible::Name), QStringLiteral("Decrease ") + name);
            QCOMPARE(accessibleOf(up)->role(), QAccessible::Button);
            arrows += 2;
        };
        for (auto* u : f.findChildren<ui::UpDown*>())
            check(u, u->upButton(), u->downButton());
        for (auto* s : f.findChildren<ui::SpinEdit*>())
            check(s, s->upButton(), s->downButton());
        // 14 controls with two arrows each: 11 UpDowns and 3 SpinEdits, the same 14 that
        // namesAndValues lists as spin boxes.
        QCOMPARE(arrows, 28);
        // One name in full, since the checks above take the control's name as given.
        QCOMPARE(accessibleOf(f.frontpulley->upButton())->text(QAccessible::Name), QStringLiteral("Increase Front pulley"));
    }

    // A caption labels its control: the control takes its name from it and
    // says so through the labelled-by relation.
    void captionsLabelTheirControls_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("object");
        QTest::newRow("model") << "Label5" << "modelname";
        QTest::newRow("rear tyre") << "Label1" << "reartiresize";
        QTest::newRow("front tyre") << "Label2" << "fronttiresize";
        QTest::newRow("ratio") << "Label3" << "finalratio";
        QTest::newRow("split") << "Label4" << "split";
        QTest::newRow("engine") << "Label9" << "enginerpm";
        QTest::newRow("1st gear") << "Label7" << "speed2";
        QTest::newRow("2nd gear") << "Label8" << "speed1";
    }
    void captionsLabelTheirControls()
    {
        QFETCH(QString, caption);
        QFETCH(QString, object);
        QWidget* control = program_->widget(object);
        QWidget* label = program_->widget(caption);
        QAccessibleInterface* a = accessibleOf(control);
        // The relation is matched by the identity of the caption widget, not by its text, so
        // another label with the same words does not pass.
        const auto labels = a->relations(QAccessible::Label);
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](const auto& r) { return r.first->object() == label; }));
        // The name has to come from the caption each time it is asked for; a stored copy would go
        // stale when the caption changes. The model list is excepted: its name, "Preset Model", is
        // checked in namesAndValues.
        QVERIFY2(control->accessibleName().isEmpty() || object == QLatin1String("modelname"),
                 "a captioned control keeps no copy of its caption");
        // The cast relies on each caption in the table being a QLabel.
        if (object != QLatin1String("modelname"))
            QCOMPARE(a->text(QAccessible::Name), static_cast<QLabel*>(label)->text());
        // The spin edit's text box, where the focus lands, is known the same way.
        if (auto* spin = qobject_cast<ui::SpinEdit*>(control)) {
            // The box is a widget of its own with its own interface, so the name and the relation
            // of the spin edit around it do not reach it by themselves.
            QAccessibleInterface* box = accessibleOf(spin->editor());
            QCOMPARE(box->text(QAccessible::Name), a->text(QAccessible::Name));
            const auto boxLabels = box->relations(QAccessible::Label);
            QVERIFY(std::any_of(boxLabels.begin(), boxLabels.end(),
                                [&](const auto& r) { return r.first->object() == label; }));
        }
    }

    // The spin edits' boxes can be read and selected but not typed into, and
    // do not claim otherwise.
    void spinEditsDoNotClaimToBeEditable()
    {
        for (auto* spin : program_->form().findChildren<ui::SpinEdit*>()) {
            QAccessibleInterface* box = accessibleOf(spin->editor());
            QVERIFY(box);
            // Screen readers may go by the state flags or by the interfaces on offer, so both must
            // agree: read-only, not editable, and no interface for editing. The plain text
            // interface stays, since reading and selecting need it.
            QVERIFY(!box->state().editable);
            QVERIFY(box->state().readOnly);
            QVERIFY(!box->editableTextInterface());
            QVERIFY(box->textInterface());
            QCOMPARE(box->textInterface()->text(0, box->textInterface()->characterCount()), spin->editor()->text());
        }
    }

private:
    // Members are destroyed in reverse order of declaration, so the program goes first even when
    // cleanup has not run. Keep this order in step with init.
    std::unique_ptr<guitest::ScratchDir> scratch_;
    std::unique_ptr<guitest::ModalWatchdog> watchdog_;
    std::unique_ptr<wt::Program> program_;
};

// The Q_OBJECT class sits in a source file, so its generated moc code is included below, after the
// class is complete.
VELTRANE_GUITEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
