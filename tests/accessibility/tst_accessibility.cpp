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
#include <QAccessibleInterface>
#include <QtTest/QtTest>

namespace {

QAccessibleInterface* accessibleOf(QWidget* w)
{
    return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        scratch_ = std::make_unique<guitest::ScratchDir>();
        watchdog_ = std::make_unique<guitest::ModalWatchdog>();
        program_ = std::make_unique<wt::Program>();
        QVERIFY(program_->isUp());
    }
    void cleanup()
    {
        program_.reset();
        watchdog_.reset();
        scratch_.reset();
    }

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
        QTest::newRow("bell 2nd") << "klokgear1" << "Clutch bell, 2nd gear" << "18" << spin;
        QTest::newRow("bell 1st") << "klokgear2" << "Clutch bell, 1st gear" << "16" << spin;
        QTest::newRow("spur 2nd") << "bakgear1" << "Spur gear, 2nd gear" << "44" << spin;
        QTest::newRow("spur 1st") << "bakgear2" << "Spur gear, 1st gear" << "48" << spin;
        QTest::newRow("front pulley box") << "frontpulley_screen" << "Front pulley teeth" << "35T" << edit;
        QTest::newRow("spur 1st box") << "bakgear2screen" << "Spur gear, 1st gear, teeth" << "48T" << edit;
        QTest::newRow("ratio") << "finalratio" << "Drive Ratio" << "0.998137108792847" << text;
        QTest::newRow("drive") << "drive" << "Drive difference" << "This results in 0.19% more rear drive" << text;
        QTest::newRow("split") << "split" << "Minimum Tire Split" << "1 mm" << text;
        QTest::newRow("wanted") << "Label6" << "Wanted drive" << "For equal front- and reardrive" << text;
        QTest::newRow("needed tyre") << "needtire_front" << "Required Front Tire Size"
                                     << "Required Front Tire Size 60.11mm" << text;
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
        QVERIFY2(a, qPrintable(object));
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(a->text(QAccessible::Value), value);
        QCOMPARE(int(a->role()), role);
    }

    // A value read after a change is the new one, not a copy from start-up.
    void valuesFollowTheWindow()
    {
        TForm1& f = program_->form();
        QTest::mouseClick(f.frontpulley->upButton(), Qt::LeftButton);
        QCOMPARE(accessibleOf(f.frontpulley)->text(QAccessible::Value), QStringLiteral("36"));
        QCOMPARE(accessibleOf(f.frontpulley_screen)->text(QAccessible::Value), QStringLiteral("36T"));
        QCOMPARE(accessibleOf(f.finalratio)->text(QAccessible::Value), f.finalratio->text());

        QAccessibleValueInterface* range = accessibleOf(f.reartiresize)->valueInterface();
        QVERIFY(range);
        QCOMPARE(range->currentValue().toDouble(), 61.0);
        QCOMPARE(range->minimumValue().toDouble(), 30.0);
        QCOMPARE(range->maximumValue().toDouble(), 85.0);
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
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&f) || w->focusProxy())
                continue;
            ++stops;
            QAccessibleInterface* a = accessibleOf(w);
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
        }
        QCOMPARE(stops, 14);
        QCOMPARE(accessibleOf(f.reartiresize->editor())->text(QAccessible::Name),
                 QStringLiteral("Rear Tire Size (mm)"));
    }

private:
    std::unique_ptr<guitest::ScratchDir> scratch_;
    std::unique_ptr<guitest::ModalWatchdog> watchdog_;
    std::unique_ptr<wt::Program> program_;
};

VELTRANE_GUITEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
