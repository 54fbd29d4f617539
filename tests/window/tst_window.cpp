// The main window as racers meet it: started as the program starts it, in a
// fresh working directory, driven by real clicks and keys on the controls it
// names, and checked against the texts the calculator gives for what the
// window shows.
#include "guitest.h"
#include "windowfixture.h"

#include "calc/fperror.h"
#include "ui/controls/modellist.h"
#include "ui/controls/picturebox.h"
#include "ui/controls/resultlabel.h"
#include "ui/controls/spinedit.h"
#include "ui/controls/toothcountbox.h"
#include "ui/controls/updown.h"
#include "ui/windows/errorbox.h"
#include "ui/windows/form2.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <csignal>

using wt::kPresets;
using wt::kSettingsFile;

namespace {

// The tooth-count up-downs, their boxes and ranges, and the wanted drive.
struct UpDownRow {
    // The object name of the control in the window: tests pass it to findChild and arrowPoint, so
    // it must match the form exactly.
    const char* name;
    const char* box; // empty for the wanted drive, which has none
    int minimum, maximum;
    // Pointer to the calculator input this control feeds. It lets one loop compare or change the
    // right field: in.*row.input on the frontpulley row is in.frontpulley.
    int calc::DriveInputs::*input;
};
// The data-driven tests take their limits from here, so a range changed in the form must be
// changed here too. The minimum is also the position expected when no model is chosen, except for
// reardrive_button, which then stands at 0 and not at -25.
const UpDownRow kUpDowns[] = {
    {"frontpulley", "frontpulley_screen", 5, 80, &calc::DriveInputs::frontpulley},
    {"innercrossover", "innercrossover_screen", 5, 80, &calc::DriveInputs::innercrossover},
    {"outercrossover", "outercrossover_screen", 5, 80, &calc::DriveInputs::outercrossover},
    {"side_pulley_rear", "side_pulley_rear_screen", 5, 80, &calc::DriveInputs::side_pulley_rear},
    {"mid_pulley_rear", "mid_pulley_rear_screen", 5, 80, &calc::DriveInputs::mid_pulley_rear},
    {"pulley_rear", "pulley_rear_screen", 5, 80, &calc::DriveInputs::pulley_rear},
    {"klokgear1", "klokgear1screen", 10, 25, &calc::DriveInputs::klokgear1},
    {"klokgear2", "klokgear2screen", 10, 25, &calc::DriveInputs::klokgear2},
    {"bakgear1", "bakgear1screen", 35, 60, &calc::DriveInputs::bakgear1},
    {"bakgear2", "bakgear2screen", 35, 60, &calc::DriveInputs::bakgear2},
    {"reardrive_button", "", -25, 25, &calc::DriveInputs::reardrive_button},
};

// Linear search by object name. A name that is not in the table gives null, so callers check the
// result before they use the row.
const UpDownRow* upDownRow(const QString& name)
{
    for (const UpDownRow& row : kUpDowns)
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

// The box the counter watches: one the action under test does not touch.
QLineEdit* counterBox(TForm1& form, const QString& avoid = {})
{
    // bakgear2screen serves by default, and bakgear1screen takes over only when bakgear2screen
    // belongs to the control being clicked. The empty box name of reardrive_button matches nothing
    // and so gets the default.
    return avoid == QLatin1String("bakgear2screen") ? form.bakgear1screen : form.bakgear2screen;
}

// Builds the text from whole tenths with integer arithmetic, so no rounding comes in: 611 gives 61
// and 1, hence "61.1", and 600 gives "60.0" with its zero kept. The value must not be negative,
// because the remainder would carry a sign of its own.
QString tenthsText(int tenths, const QString& separator = QStringLiteral("."))
{
    return QString::number(tenths / 10) + separator + QString::number(tenths % 10);
}

// The focus order, starting with the control that has the focus after the start.
// pulley_rear_screen comes before mid_pulley_rear_screen here, the reverse of kUpDowns. Tests that
// reach modelname with two Tabs from reartiresize depend on the first three entries.
const char* const kTabCycle[] = {
    "reartiresize",           "fronttiresize",      "modelname",       "frontpulley_screen",
    "innercrossover_screen",  "outercrossover_screen", "side_pulley_rear_screen", "pulley_rear_screen",
    "mid_pulley_rear_screen", "klokgear1screen",    "klokgear2screen", "bakgear1screen",
    "bakgear2screen",         "enginerpm",
};

// Records what a label shows when it is painted for the first time.
class FirstPaintWatcher : public QObject {
public:
    explicit FirstPaintWatcher(QLabel* label) : label_(label) { label_->installEventFilter(this); }
    bool painted() const { return painted_; }
    QString textAtFirstPaint() const { return text_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == label_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            text_ = label_->text();
        }
        return false;
    }

private:
    QLabel* label_;
    bool painted_ = false;
    QString text_;
};

// Installs itself on the application before the window exists, so it sees
// the very first paint of the result label.
class FirstPaintSpy : public QObject {
public:
    // Needs an existing application object, and must be constructed before the window under test,
    // or the first paint may already be over.
    FirstPaintSpy() { qApp->installEventFilter(this); }
    ~FirstPaintSpy() override { qApp->removeEventFilter(this); }
    // Holds the label's text as it stood when the paint event arrived. It is meaningful only once
    // seen is true, which tells a label painted empty from one not painted at all.
    QString finalratioAtFirstPaint;
    bool seen = false;

protected:
    // As a filter on the application this runs for the events of every object in the main thread,
    // so the cheap tests come first and, after the first hit, seen ends the work at once. The
    // filter runs before the widget handles the event, so the text read is the one about to be
    // drawn.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("finalratio")) {
            if (auto* label = qobject_cast<ui::ResultLabel*>(watched)) {
                seen = true;
                finalratioAtFirstPaint = label->text();
            }
        }
        // The event is only observed; returning true would swallow it and the label would never be
        // drawn.
        return false;
    }
};

// Builds a wheel event at the middle of the target and delivers it directly, so the handler has
// finished when this returns. The delta is in eighths of a degree: 120 is one notch of an ordinary
// wheel, and a positive value turns it away from the user.
void sendWheel(QWidget* target, int delta)
{
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// The ways a user can step a spin edit. The data tables run the same checks once for each of them,
// since each reaches the control by a different route.
enum class Means { Button, Key, Wheel };

// One step of a spin edit by the given means, in the given direction. Keys
// and the wheel go where the focus is, as a user's would.
void stepSpinEdit(TForm1& form, ui::SpinEdit* spin, Means means, bool up)
{
    // Only the button case aims at spin itself. For Key and Wheel the caller must see to it that
    // spin has the focus, or the step goes to another control.
    switch (means) {
    case Means::Button:
        wt::clickAt(form, wt::arrowPoint(form, spin->objectName(), up));
        break;
    case Means::Key:
        wt::keyToFocus(up ? Qt::Key_Up : Qt::Key_Down);
        break;
    case Means::Wheel:
        // With no focused widget no wheel event is sent at all; the caller then notices that the
        // text or the count did not move.
        if (QWidget* focus = QApplication::focusWidget())
            sendWheel(focus, up ? 120 : -120);
        break;
    }
}

// Gives a spin edit the focus the way a user does: a click into its text.
void clickIntoText(TForm1& form, ui::SpinEdit* spin)
{
    // Six pixels in from the left edge and half way down, to hit the text and stay clear of the
    // arrows. The point is mapped to the form because clickAt works in the form's coordinates.
    const QPoint inText = spin->editor()->mapTo(&form, QPoint(6, spin->editor()->height() / 2));
    wt::clickAt(form, inText);
}

} // namespace

// Makes Means known to Qt's meta-type system, through which addColumn and QFETCH pass their
// values. The macro specialises a Qt template, so it has to stand at global scope, outside the
// namespace above.
Q_DECLARE_METATYPE(Means)

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    // Qt Test runs the slots in the order they are declared, so the counter is checked before the
    // tests that count with it. If this one fails, the counts in the later ones prove little.
    void counterSeesEveryRecalculation();

    void firstStartInEmptyDirectory();
    // Qt Test pairs a slot with the one of the same name plus _data, calls the latter first and
    // then runs the test once for each row. Renaming one without the other cuts the test off from
    // its rows.
    void startsWithRememberedModel_data();
    void startsWithRememberedModel();
    void indexNamingNoModel_data();
    void indexNamingNoModel();

    void arrowClickRecalculatesOnce_data();
    void arrowClickRecalculatesOnce();
    void silentAtUpDownEnds_data();
    void silentAtUpDownEnds();
    void silentAtSpinEditEnds_data();
    void silentAtSpinEditEnds();
    void tenRearTyreStepsLandOn68_data();
    void tenRearTyreStepsLandOn68();
    void engineSpeedStopsAtItsEnds();
    void typingRefusedInSpinEdit_data();
    void typingRefusedInSpinEdit();
    void selectingAndCopyingWork();
    void typingInToothBoxChangesNothing();

    void tabCyclesAndWraps();
    void upKeyRightAfterStart();
    void modelChosenByUser_data();
    void modelChosenByUser();

    void closeWritesFile_data();
    void closeWritesFile();
    void everyCloseWritesAgain();
    void helpAboutShowsAboutWindow();
    void sigtermWhileAboutIsOpen();

    void commaLocale();
    void crossedSpeedRows();

    void errorBoxText_data();
    void errorBoxText();
    void failureInHandlerReachesErrorBox();
};

// Qt Test calls this once, before the other slots, so the application is set up before the first
// Session creates a window.
void WindowTest::initTestCase()
{
    app::prepareApplication();
    qRegisterMetaType<Means>();
}

// The counter the other tests rely on: a recalculation that writes the same
// texts as the last one still counts.
void WindowTest::counterSeesEveryRecalculation()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    {
        // The inner braces end the counter's life before the box is read below. The other tests
        // likewise let the counter go before they compare all the shown texts.
        wt::RecalcCounter counter(form.bakgear2screen);
        QCOMPARE(counter.count(), 0);
        Recalculate();
        Recalculate();
        Recalculate();
        // One entry for each call, though all three are equal. Counting QLineEdit's textChanged
        // signal would not do, as it stays silent when the same text is set again.
        QCOMPARE(counter.written(), QStringList({"48T", "48T", "48T"}));
    }
    // Afterwards the box shows what the last recalculation wrote.
    QCOMPARE(form.bakgear2screen->text(), QStringLiteral("48T"));
}

void WindowTest::firstStartInEmptyDirectory()
{
    // Declared before the session on purpose: the window is created and first painted while the
    // session starts.
    FirstPaintSpy firstPaint;
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    QCOMPARE(form.modelname->currentIndex(), 0);
    QCOMPARE(form.modelname->currentText(), QStringLiteral("Korvell T1"));
    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("61.0"));
    QCOMPARE(form.fronttiresize->editor()->text(), QStringLiteral("60.0"));
    QCOMPARE(form.enginerpm->editor()->text(), QStringLiteral("40000"));
    QCOMPARE(form.reardrive_button->position(), 0);

    // Written out as literals, so a mistake in the calculator cannot hide by appearing on both
    // sides. The numbers fit together: 61.0 less 60.0 is the 1 mm split, 1 less 0.998137 is the
    // 0.19% of the drive sentence, and 60.0 divided by 0.998137 is about 60.11, the required front
    // tyre.
    const wt::Texts expected{
        {"frontpulley_screen", "35T"},
        {"innercrossover_screen", "19T"},
        {"outercrossover_screen", "22T"},
        {"side_pulley_rear_screen", "21T"},
        {"pulley_rear_screen", "47T"},
        {"mid_pulley_rear_screen", "24T"},
        {"klokgear1screen", "18T"},
        {"klokgear2screen", "16T"},
        {"bakgear1screen", "44T"},
        {"bakgear2screen", "48T"},
        {"drive", "This results in 0.19% more rear drive"},
        {"finalratio", "0.998137108792847"},
        {"split", "1 mm"},
        {"Label6", "For equal front- and reardrive"},
        {"needtire_front", "Required Front Tire Size 60.11mm"},
        {"speed1", "96.0780459660328"},
        {"speed2", "78.2858152315823"},
    };
    // Returns an empty string when the two sets agree; otherwise its text becomes the failure
    // message.
    const QString difference = wt::firstDifference(expected, wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The calculator agrees for the preset's inputs.
    QCOMPARE(wt::expectedTexts(wt::inputsOf(kPresets[0])), expected);

    // The results were in place before the window was first drawn.
    QVERIFY(firstPaint.seen);
    QCOMPARE(firstPaint.finalratioAtFirstPaint, QStringLiteral("0.998137108792847"));

    // The rear tyre has the focus from the start. Several tests below send keys without clicking
    // first and count on this.
    QCOMPARE(wt::focusedControl(), QStringLiteral("reartiresize"));
    // Starting up writes nothing. The file appears only with the close below, even though no model
    // was picked.
    QVERIFY(!QFile::exists(kSettingsFile));

    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    // The layout each written file has: CRLF line ends and a blank line after the section.
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=0\r\n\r\n"));
}

// Each row gives the file found at the start, the model it should select and the bytes expected
// after closing without a change. Between them the rows select all five models, index 0 to 4.
void WindowTest::startsWithRememberedModel_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("Model=3: Korvell T4") << QByteArray("[Main]\r\nModel=3\r\n") << 3
                                         << QByteArray("[Main]\r\nModel=3\r\n\r\n");
    // The hexadecimal form is read as a number but not kept: the close writes the index in
    // decimal, and turns the bare line feeds into CRLF.
    QTest::newRow("hexadecimal 0x2: Korvell T3") << QByteArray("[Main]\nModel=0x2\n") << 2
                                                 << QByteArray("[Main]\r\nModel=2\r\n\r\n");
    // Section and key are found whatever their case. Written back, the section keeps its own
    // spelling, the key becomes "Model" without the spaces around the equals sign, the comment
    // line is gone and the other section stays.
    QTest::newRow("hand-edited, Korvell T5, other section kept")
        << QByteArray("; mine\r\n[main]\r\nmodel = 4\r\n[Other]\r\na=b\r\n") << 4
        << QByteArray("[main]\r\nModel=4\r\n\r\n[Other]\r\na=b\r\n\r\n");
    QTest::newRow("Korvell T2") << QByteArray("[Main]\r\nModel=1\r\n") << 1
                                << QByteArray("[Main]\r\nModel=1\r\n\r\n");
    // Text that is no integer falls back to index 0. That differs from an integer naming no model,
    // which leaves the list without a choice, as indexNamingNoModel shows.
    QTest::newRow("not an integer: Korvell T1") << QByteArray("[Main]\r\nModel=three\r\n") << 0
                                                << QByteArray("[Main]\r\nModel=0\r\n\r\n");
}

void WindowTest::startsWithRememberedModel()
{
    QFETCH(QByteArray, file);
    QFETCH(int, index);
    QFETCH(QByteArray, written);

    // The session starts with these bytes as its settings file; the tests that pass nothing start
    // without one.
    wt::Session session(file);
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    // The index also picks the preset, so the rows may only name indexes that exist in kPresets.
    const wt::Preset& preset = kPresets[index];
    QCOMPARE(form.modelname->currentIndex(), index);
    QCOMPARE(form.modelname->currentText(), QString::fromLatin1(preset.name));
    QCOMPARE(form.reartiresize->editor()->text(), tenthsText(preset.reartireTenths));
    QCOMPARE(form.fronttiresize->editor()->text(), tenthsText(preset.fronttireTenths));

    const calc::DriveInputs in = wt::inputsOf(preset);
    // Checks the positions of the up-downs themselves as well as the boxes, since a box could show
    // the right count while its control stepped from another one.
    for (const UpDownRow& row : kUpDowns) {
        auto* upDown = form.findChild<ui::UpDown*>(QString::fromLatin1(row.name));
        QVERIFY2(upDown, row.name);
        QCOMPARE(upDown->position(), in.*row.input);
    }
    const QString difference = wt::firstDifference(wt::expectedTexts(in), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    QVERIFY(form.close());
    QCOMPARE(wt::readFile(kSettingsFile), written);
}

void WindowTest::indexNamingNoModel_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("Model=7") << QByteArray("[Main]\r\nModel=7\r\n");
    QTest::newRow("Model=-1") << QByteArray("[Main]\r\nModel=-1\r\n");
    // The first index past the end: the models are numbered 0 to 4.
    QTest::newRow("Model=5") << QByteArray("[Main]\r\nModel=5\r\n");
    // The dollar sign marks a hexadecimal number, and 32 bits all set read as -1. Were the text
    // refused as no integer, the window would show index 0 and the test would fail.
    QTest::newRow("Model=$FFFFFFFF") << QByteArray("[Main]\r\nModel=$FFFFFFFF\r\n");
}

// No model is chosen: the counts stay at their range minimum and the results
// come from them, without any failure.
void WindowTest::indexNamingNoModel()
{
    QFETCH(QByteArray, file);

    wt::Session session(file);
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    QCOMPARE(form.modelname->currentIndex(), -1);
    QCOMPARE(form.modelname->currentText(), QString());
    for (const UpDownRow& row : kUpDowns) {
        auto* upDown = form.findChild<ui::UpDown*>(QString::fromLatin1(row.name));
        QVERIFY2(upDown, row.name);
        // The wanted drive is the exception: its range starts at -25, but without a preset it
        // stands at 0, which means equal drive.
        const int expected = row.input == &calc::DriveInputs::reardrive_button ? 0 : row.minimum;
        QCOMPARE(upDown->position(), expected);
    }
    // The tyre sizes the controls hold from their creation; no preset has replaced them.
    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("67.0"));
    QCOMPARE(form.fronttiresize->editor()->text(), QStringLiteral("62.0"));
    QCOMPARE(form.frontpulley_screen->text(), QStringLiteral("5T"));
    QCOMPARE(form.klokgear1screen->text(), QStringLiteral("10T"));
    QCOMPARE(form.bakgear1screen->text(), QStringLiteral("35T"));
    QString difference = wt::firstDifference(wt::expectedTexts(wt::inputsBeforePreset()), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // The first click on such an up-down steps from the minimum.
    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("frontpulley"), true));
    // One up from the minimum of 5. A control whose position was out of step with its box would
    // land elsewhere.
    QCOMPARE(form.frontpulley->position(), 6);
    QCOMPARE(form.frontpulley_screen->text(), QStringLiteral("6T"));

    QVERIFY(form.close());
    // What is saved is the index of the list and not the number that was read, so Model=7 and
    // Model=5 also come back as -1.
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=-1\r\n\r\n"));
}

void WindowTest::arrowClickRecalculatesOnce_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("shownAs"); // the tooth-count box text, or the wanted-drive sentence

    // Each expected text is one step away from the first preset: 35T becomes 36T here. The
    // directions alternate so that both arrows are exercised.
    QTest::newRow("frontpulley up") << "frontpulley" << true << "36T";
    QTest::newRow("innercrossover down") << "innercrossover" << false << "18T";
    QTest::newRow("outercrossover up") << "outercrossover" << true << "23T";
    QTest::newRow("side_pulley_rear down") << "side_pulley_rear" << false << "20T";
    QTest::newRow("mid_pulley_rear up") << "mid_pulley_rear" << true << "25T";
    QTest::newRow("pulley_rear down") << "pulley_rear" << false << "46T";
    QTest::newRow("klokgear1 up") << "klokgear1" << true << "19T";
    QTest::newRow("klokgear2 down") << "klokgear2" << false << "15T";
    QTest::newRow("bakgear1 up") << "bakgear1" << true << "45T";
    QTest::newRow("bakgear2 down") << "bakgear2" << false << "47T";
    // At 0 the sentence speaks of equal drive; one step either way must name the side that gets
    // more, with the number shown without a sign.
    QTest::newRow("reardrive_button up") << "reardrive_button" << true << "For 1% more reardrive";
    QTest::newRow("reardrive_button down") << "reardrive_button" << false << "For 1% more frontdrive";
}

void WindowTest::arrowClickRecalculatesOnce()
{
    QFETCH(QString, control);
    QFETCH(bool, up);
    QFETCH(QString, shownAs);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    const UpDownRow* row = upDownRow(control);
    QVERIFY(row);
    calc::DriveInputs in = wt::inputsOf(kPresets[0]);
    {
        wt::RecalcCounter counter(counterBox(form, QString::fromLatin1(row->box)));
        wt::clickAt(form, wt::arrowPoint(form, control, up));
        // Exactly one. A second, needless recalculation would write the same texts again, so the
        // comparison further down could not reveal it.
        QCOMPARE(counter.count(), 1);
    }
    // Applies the same step to the expected inputs, so that the calculator gives the texts for the
    // new state.
    in.*row->input += up ? 1 : -1;
    auto* upDown = form.findChild<ui::UpDown*>(control);
    QVERIFY(upDown);
    QCOMPARE(upDown->position(), in.*row->input);

    // An empty box name starts with the terminating zero and so tests false. That is the wanted
    // drive, whose sentence stands in Label6.
    QWidget* shownIn = *row->box ? session.widget(QString::fromLatin1(row->box)) : form.Label6;
    QVERIFY(shownIn);
    QCOMPARE(wt::textOf(shownIn), shownAs);
    const QString difference = wt::firstDifference(wt::expectedTexts(in), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void WindowTest::silentAtUpDownEnds_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("atMaximum");
    // Two rows for each control, one at either end of its range, which makes 22 in all.
    for (const UpDownRow& row : kUpDowns) {
        QTest::addRow("%s at %d, up", row.name, row.maximum) << QString::fromLatin1(row.name) << true;
        QTest::addRow("%s at %d, down", row.name, row.minimum) << QString::fromLatin1(row.name) << false;
    }
}

void WindowTest::silentAtUpDownEnds()
{
    QFETCH(QString, control);
    QFETCH(bool, atMaximum);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    const UpDownRow* row = upDownRow(control);
    QVERIFY(row);
    auto* upDown = form.findChild<ui::UpDown*>(control);
    QVERIFY(upDown);
    const int end = atMaximum ? row->maximum : row->minimum;
    // The end is set from code, as clicking there could take dozens of steps. The explicit
    // recalculation brings the texts in line with it, so that the copy taken next is a sound
    // reference.
    upDown->setPosition(end);
    Recalculate();
    const wt::Texts before = wt::shownTexts();

    QLineEdit* box = counterBox(form, QString::fromLatin1(row->box));
    {
        wt::RecalcCounter counter(box);
        // Clicks the arrow that points out of the range: up at the maximum, down at the minimum.
        wt::clickAt(form, wt::arrowPoint(form, control, atMaximum));
        QCOMPARE(upDown->position(), end);
        // The position alone is not enough: the control must also not report a change when it did
        // not move.
        QCOMPARE(counter.count(), 0);
    }
    QCOMPARE(wt::shownTexts(), before);

    // The other arrow still answers, so the click above did land on the arrows.
    {
        wt::RecalcCounter counter(box);
        wt::clickAt(form, wt::arrowPoint(form, control, !atMaximum));
        QCOMPARE(upDown->position(), atMaximum ? end - 1 : end + 1);
        QCOMPARE(counter.count(), 1);
    }
}

void WindowTest::silentAtSpinEditEnds_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("atMaximum");
    QTest::addColumn<Means>("means");
    QTest::addColumn<QString>("text");

    const struct {
        const char* name;
        // Spin edits count in whole units of their last shown digit: 850 is 85.0 mm for a tyre,
        // while 60000 is simply 60000 for the engine speed.
        int units;
        bool max;
        const char* text;
    } ends[] = {
        {"reartiresize", 850, true, "85.0"},  {"reartiresize", 300, false, "30.0"},
        {"fronttiresize", 850, true, "85.0"}, {"fronttiresize", 300, false, "30.0"},
        {"enginerpm", 60000, true, "60000"},  {"enginerpm", 10000, false, "10000"},
    };
    const struct {
        const char* name;
        Means means;
    } ways[] = {{"button", Means::Button}, {"key", Means::Key}, {"wheel", Means::Wheel}};
    // Six ends times three means gives 18 rows.
    for (const auto& e : ends)
        for (const auto& w : ways)
            QTest::addRow("%s at %s, %s", e.name, e.text, w.name)
                << QString::fromLatin1(e.name) << e.units << e.max << w.means << QString::fromLatin1(e.text);
}

void WindowTest::silentAtSpinEditEnds()
{
    QFETCH(QString, control);
    QFETCH(int, end);
    QFETCH(bool, atMaximum);
    QFETCH(Means, means);
    QFETCH(QString, text);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    auto* spin = form.findChild<ui::SpinEdit*>(control);
    QVERIFY(spin);
    spin->setUnits(end);
    // The click gives the control the focus, which the key and the wheel need to reach it. It
    // comes before the reference texts are copied, so any effect of the click itself is not taken
    // for one of the step.
    clickIntoText(form, spin);
    QCOMPARE(wt::focusedControl(), control);
    const wt::Texts before = wt::shownTexts();

    {
        wt::RecalcCounter counter(form.bakgear2screen);
        stepSpinEdit(form, spin, means, atMaximum);
        QCOMPARE(spin->editor()->text(), text);
        QCOMPARE(spin->units(), end);
        QCOMPARE(counter.count(), 0);
    }
    QCOMPARE(wt::shownTexts(), before);

    {
        wt::RecalcCounter counter(form.bakgear2screen);
        stepSpinEdit(form, spin, means, !atMaximum);
        // A step back into the range must work by the same means. Without this, a key or wheel
        // event that never arrived would look just like a silent end.
        QVERIFY(spin->editor()->text() != text);
        QCOMPARE(counter.count(), 1);
    }
}

void WindowTest::tenRearTyreStepsLandOn68_data()
{
    QTest::addColumn<Means>("means");
    QTest::newRow("button") << Means::Button;
    QTest::newRow("Up key") << Means::Key;
    QTest::newRow("wheel") << Means::Wheel;
}

// Started without a model, so the rear tyre holds its 67.0 from creation.
void WindowTest::tenRearTyreStepsLandOn68()
{
    QFETCH(Means, means);

    // Index -1 names no model, so no preset overwrites the tyre sizes.
    wt::Session session("[Main]\r\nModel=-1\r\n");
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("67.0"));
    // The key and wheel rows rely on this focus, as nothing is clicked before the first step.
    QCOMPARE(wt::focusedControl(), QStringLiteral("reartiresize"));
    QStringList seen;
    {
        wt::RecalcCounter counter(form.bakgear2screen);
        for (int i = 0; i < 10; ++i) {
            stepSpinEdit(form, form.reartiresize, means, true);
            seen << form.reartiresize->editor()->text();
        }
        // Each of the ten steps has to recalculate once, whichever means made it.
        QCOMPARE(counter.count(), 10);
    }
    QCOMPARE(seen, QStringList({"67.1", "67.2", "67.3", "67.4", "67.5", "67.6", "67.7", "67.8", "67.9", "68.0"}));
    // Exactly the value nearest 68.0, not 67.0 plus ten rounded tenths.
    QVERIFY(form.reartiresize->value() == 680 / 10.0L);

    calc::DriveInputs in = wt::inputsBeforePreset();
    // Made by the same division as in the check above, so the expected texts start from the
    // identical long double and can be compared to the last digit.
    in.reartiresize = 680 / 10.0L;
    const QString difference = wt::firstDifference(wt::expectedTexts(in), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The rear tyre's 68.0 less the front tyre's 62.0. A whole number of millimetres is shown
    // without a decimal.
    QCOMPARE(form.split->text(), QStringLiteral("6 mm"));
}

void WindowTest::engineSpeedStopsAtItsEnds()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();
    ui::SpinEdit* engine = form.enginerpm;

    QStringList firstSteps;
    wt::RecalcCounter counter(form.bakgear2screen);
    // From 40000 to 60000 in steps of 500 takes 40 clicks; the 41st must change nothing.
    for (int i = 0; i < 41; ++i) {
        stepSpinEdit(form, engine, Means::Button, true);
        if (i < 2)
            firstSteps << engine->editor()->text();
    }
    QCOMPARE(firstSteps, QStringList({"40500", "41000"}));
    QCOMPARE(engine->editor()->text(), QStringLiteral("60000"));
    QCOMPARE(counter.count(), 40); // the 41st click found the end

    // The whole range of 50000 is 100 steps, and the 101st click meets the lower end.
    for (int i = 0; i < 101; ++i)
        stepSpinEdit(form, engine, Means::Button, false);
    QCOMPARE(engine->editor()->text(), QStringLiteral("10000"));
    // The counter was not restarted: 40 on the way up and 100 on the way down, with neither extra
    // click counted.
    QCOMPARE(counter.count(), 140);

    calc::DriveInputs in = wt::inputsOf(kPresets[0], 10000);
    const wt::Texts expected = wt::expectedTexts(in);
    QCOMPARE(form.speed1->text(), expected.at("speed1"));
    QCOMPARE(form.speed2->text(), expected.at("speed2"));
}

void WindowTest::typingRefusedInSpinEdit_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    // The modifiers travel as a plain int and are turned back into Qt::KeyboardModifiers where the
    // key is sent.
    QTest::addColumn<int>("modifiers");

    // Characters that could be part of a number are refused just like letters, and so are the keys
    // that delete, paste or cut. Ten keys on two controls make 20 rows.
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"7", Qt::Key_7, Qt::NoModifier},
        {"a", Qt::Key_A, Qt::NoModifier},
        {"full stop", Qt::Key_Period, Qt::NoModifier},
        {"comma", Qt::Key_Comma, Qt::NoModifier},
        {"space", Qt::Key_Space, Qt::NoModifier},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
        {"Delete", Qt::Key_Delete, Qt::NoModifier},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier},
    };
    for (const char* control : {"reartiresize", "enginerpm"})
        for (const auto& k : keys)
            QTest::addRow("%s: %s", control, k.name) << QString::fromLatin1(control) << k.key << int(k.modifiers);
}

void WindowTest::typingRefusedInSpinEdit()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    auto* spin = form.findChild<ui::SpinEdit*>(control);
    QVERIFY(spin);
    // Gives pasting something to insert. It also exposes cutting, which would replace this text
    // with the selection even if the box itself stayed the same; the last check looks for that.
    QGuiApplication::clipboard()->setText(QStringLiteral("12"));
    clickIntoText(form, spin);
    QCOMPARE(wt::focusedControl(), control);
    // With everything selected, Delete, Backspace and cutting would have
    // something to remove.
    wt::keyToFocus(Qt::Key_A, Qt::ControlModifier);
    const QString text = spin->editor()->text();
    const wt::Texts before = wt::shownTexts();
    {
        wt::RecalcCounter counter(form.bakgear2screen);
        wt::keyToFocus(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(counter.count(), 0);
    }
    QCOMPARE(spin->editor()->text(), text);
    QCOMPARE(wt::shownTexts(), before);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("12"));
}

void WindowTest::selectingAndCopyingWork()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    // Emptied first, so the text found below can only have come from the copy.
    QGuiApplication::clipboard()->clear();
    QCOMPARE(wt::focusedControl(), QStringLiteral("reartiresize"));
    wt::keyToFocus(Qt::Key_A, Qt::ControlModifier);
    wt::keyToFocus(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("61.0"));
    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("61.0"));
}

// The tooth-count boxes take what is typed, but nothing reads it, and the
// next recalculation puts the count back.
void WindowTest::typingInToothBoxChangesNothing()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    // Taken before any typing; the box's original text is borrowed from it later.
    const wt::Texts before = wt::shownTexts();
    QLineEdit* box = form.frontpulley_screen;
    // The uncovered left part of the box.
    wt::clickAt(form, box->mapTo(&form, QPoint(8, box->height() / 2)));
    QCOMPARE(wt::focusedControl(), QStringLiteral("frontpulley_screen"));
    {
        wt::RecalcCounter counter(form.bakgear2screen);
        wt::keyToFocus(Qt::Key_A, Qt::ControlModifier);
        wt::keyToFocus(Qt::Key_9);
        wt::keyToFocus(Qt::Key_9);
        // The first 9 replaces the selected text and the second follows it. 99 lies outside the
        // control's range of 5 to 80, yet the box accepts it, as it is only text.
        QCOMPARE(box->text(), QStringLiteral("99"));
        QCOMPARE(counter.count(), 0);
    }
    // The typed box is the one permitted difference. Its old text is put back into the copy, and
    // then everything has to match.
    wt::Texts now = wt::shownTexts();
    now["frontpulley_screen"] = before.at("frontpulley_screen");
    QCOMPARE(now, before);
    QCOMPARE(form.frontpulley->position(), 35);

    // A click on another control is enough: a recalculation writes all the boxes, so the 35T
    // returns although frontpulley was never touched.
    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("reardrive_button"), true));
    QCOMPARE(box->text(), QStringLiteral("35T"));
}

void WindowTest::tabCyclesAndWraps()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));

    QStringList cycle;
    for (const char* name : kTabCycle)
        cycle << QString::fromLatin1(name);
    QCOMPARE(wt::focusedControl(), cycle.first());

    QStringList forward;
    for (qsizetype i = 0; i < cycle.size(); ++i) {
        wt::keyToFocus(Qt::Key_Tab);
        forward << wt::focusedControl();
    }
    // The Tab presses start from the first entry, so the second is reached first and the first
    // comes last, by wrapping round.
    QCOMPARE(forward, cycle.mid(1) + cycle.mid(0, 1));

    QStringList backward;
    for (qsizetype i = 0; i < cycle.size(); ++i) {
        // Qt delivers Shift+Tab as its own key, Backtab, together with the Shift modifier.
        wt::keyToFocus(Qt::Key_Backtab, Qt::ShiftModifier);
        backward << wt::focusedControl();
    }
    // The forward pass ended on the first entry again, so going backward reaches the last entry
    // first and comes back to the first: the whole list reversed.
    QStringList reversed;
    for (qsizetype i = cycle.size() - 1; i >= 0; --i)
        reversed << cycle.at(i);
    QCOMPARE(backward, reversed);
}

void WindowTest::upKeyRightAfterStart()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    {
        wt::RecalcCounter counter(form.bakgear2screen);
        // Sent without any click or Tab, so it proves that the start leaves the focus where keys
        // work at once.
        wt::keyToFocus(Qt::Key_Up);
        QCOMPARE(counter.count(), 1);
    }
    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("61.1"));
    calc::DriveInputs in = wt::inputsOf(kPresets[0]);
    // Divides whole tenths instead of adding 0.1 to 61.0, which could differ in the last digits of
    // the results.
    in.reartiresize = 611 / 10.0L;
    const QString difference = wt::firstDifference(wt::expectedTexts(in), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(form.split->text(), QStringLiteral("1.1 mm"));
}

void WindowTest::modelChosenByUser_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("index");
    QTest::newRow("mouse: Korvell T4") << "mouse" << 3;
    QTest::newRow("mouse: Korvell T2") << "mouse" << 1;
    // From the first model one Down gives index 1, and End goes to the last model, index 4.
    QTest::newRow("Down key: Korvell T2") << "Down" << 1;
    QTest::newRow("End key: Korvell T5") << "End" << 4;
}

void WindowTest::modelChosenByUser()
{
    QFETCH(QString, how);
    QFETCH(int, index);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    // Engine speed and wanted drive set by hand survive the choice.
    for (int i = 0; i < 2; ++i)
        wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("enginerpm"), true));
    for (int i = 0; i < 3; ++i)
        wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("reardrive_button"), true));
    // Two clicks of 500 on top of 40000.
    QCOMPARE(form.enginerpm->editor()->text(), QStringLiteral("41000"));
    QCOMPARE(form.reardrive_button->position(), 3);

    if (how == QLatin1String("mouse")) {
        wt::clickAt(form, form.modelname->mapTo(&form, form.modelname->rect().center()));
        QAbstractItemView* view = form.modelname->view();
        QTRY_VERIFY(view->isVisible());
        // A release right after the list opens belongs to the opening click
        // and is ignored, as on any desktop; a user's choice comes later.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const QRect item = view->visualRect(view->model()->index(index, 0));
        // An empty rectangle would mean the item is not laid out, and its centre would point to no
        // entry.
        QVERIFY(!item.isEmpty());
        // visualRect answers in the viewport's coordinates, so the click goes to the viewport and
        // not to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
        QTRY_VERIFY(!view->isVisible());
    } else {
        // The engine arrows took the focus; the list is two stops after the
        // rear tyre.
        clickIntoText(form, form.reartiresize);
        wt::keyToFocus(Qt::Key_Tab);
        wt::keyToFocus(Qt::Key_Tab);
        QCOMPARE(wt::focusedControl(), QStringLiteral("modelname"));
        wt::keyToFocus(how == QLatin1String("Down") ? Qt::Key_Down : Qt::Key_End);
    }

    const wt::Preset& preset = kPresets[index];
    QCOMPARE(form.modelname->currentIndex(), index);
    QCOMPARE(form.modelname->currentText(), QString::fromLatin1(preset.name));
    // The preset supplies the tooth counts and the tyres; 41000 and 3 are the values set by hand,
    // which the choice must leave alone.
    const calc::DriveInputs in = wt::inputsOf(preset, 41000, 3);
    for (const UpDownRow& row : kUpDowns) {
        auto* upDown = form.findChild<ui::UpDown*>(QString::fromLatin1(row.name));
        QVERIFY2(upDown, row.name);
        QCOMPARE(upDown->position(), in.*row.input);
    }
    QCOMPARE(form.reartiresize->editor()->text(), tenthsText(preset.reartireTenths));
    QCOMPARE(form.fronttiresize->editor()->text(), tenthsText(preset.fronttireTenths));
    QCOMPARE(form.enginerpm->editor()->text(), QStringLiteral("41000"));
    const QString difference = wt::firstDifference(wt::expectedTexts(in), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(form.Label6->text(), QStringLiteral("For 3% more reardrive"));
}

// Each row ends the program by another route; all of them must leave the same file.
void WindowTest::closeWritesFile_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Alt+F, C") << "keys";
    QTest::newRow("File, Close by mouse") << "menu";
    QTest::newRow("close()") << "close";
    QTest::newRow("SIGTERM") << "SIGTERM";
    QTest::newRow("SIGHUP, the terminal closed") << "SIGHUP";
    QTest::newRow("SIGINT, Ctrl+C in the terminal") << "SIGINT";
}

void WindowTest::closeWritesFile()
{
    QFETCH(QString, way);

    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    // Choose Korvell T3 from the keyboard, so the file records a change.
    wt::keyToFocus(Qt::Key_Tab);
    // Two Tabs lead from the rear tyre over the front tyre to the model list, and two Down keys
    // move it from index 0 to 2.
    wt::keyToFocus(Qt::Key_Tab);
    wt::keyToFocus(Qt::Key_Down);
    wt::keyToFocus(Qt::Key_Down);
    QCOMPARE(form.modelname->currentIndex(), 2);
    // Choosing a model does not write yet, so the file checked at the end comes from the close.
    QVERIFY(!QFile::exists(kSettingsFile));

    if (way == QLatin1String("keys")) {
        QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(form.File1->isVisible());
        QTest::keyClick(form.File1, Qt::Key_C);
    } else if (way == QLatin1String("menu")) {
        const QRect title = form.MainMenu1->actionGeometry(form.File1->menuAction());
        QTest::mouseClick(form.MainMenu1, Qt::LeftButton, Qt::NoModifier, title.center());
        QTRY_VERIFY(form.File1->isVisible());
        QTest::mouseClick(form.File1, Qt::LeftButton, Qt::NoModifier, form.File1->actionGeometry(form.Close1).center());
    } else if (way == QLatin1String("close")) {
        form.close();
    } else {
        // The row names double as signal names; anything that is not SIGHUP or SIGINT counts as
        // SIGTERM.
        const int signal = way == QLatin1String("SIGHUP") ? SIGHUP : way == QLatin1String("SIGINT") ? SIGINT : SIGTERM;
        QCOMPARE(::raise(signal), 0);
    }
    // Menus and signals may take effect only once the event loop runs, so this waits for the
    // window to vanish before the file is read.
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=2\r\n\r\n"));
}

// The store outlives a successful close: a later close query (a log-off
// called off, then a close) writes the index chosen by then.
void WindowTest::everyCloseWritesAgain()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    QVERIFY(form.close());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=0\r\n\r\n"));
    // With the first file gone, the contents checked at the end can only come from the second
    // close.
    QVERIFY(QFile::remove(kSettingsFile));

    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.modelname->setFocus(Qt::TabFocusReason);
    wt::keyToFocus(Qt::Key_End);
    QCOMPARE(form.modelname->currentIndex(), 4);
    QVERIFY(form.close());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=4\r\n\r\n"));
}

void WindowTest::helpAboutShowsAboutWindow()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();
    const wt::Texts before = wt::shownTexts();

    bool sawAbout = false;
    // Registered before the keys that open the About window, as the callback is what closes it
    // again.
    session.watchdog().expectModal([&](QWidget* window) {
        // Checks inside the callback, while the window is up, that it is the expected one and
        // blocks the main window. The result is kept and verified after the callback.
        sawAbout = window == Form2 && window->isModal();
        Form2->Close();
    });
    QTest::keyClick(&form, Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(form.About1->isVisible());
    QTest::keyClick(form.About1, Qt::Key_A);
    QTRY_COMPARE(session.watchdog().pendingExpectations(), 0);
    QVERIFY(sawAbout);
    QTRY_VERIFY(!Form2->isVisible());
    QVERIFY(form.isVisible());
    QCOMPARE(wt::shownTexts(), before);
}

// The session ends while the About window is up: it goes away, and the main
// window closes and writes the file as on any close.
void WindowTest::sigtermWhileAboutIsOpen()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    bool aboutClosed = false;
    session.watchdog().expectModal([&](QWidget* window) {
        // Any other modal window leaves aboutClosed false, and the check after the callback then
        // fails.
        if (window != Form2)
            return;
        ::raise(SIGTERM);
        QElapsedTimer waited;
        waited.start();
        // Runs the event loop here so that the signal can take effect while the callback is still
        // active. After five seconds it gives up, so a window that stays open fails the test
        // instead of hanging it.
        while (Form2->isVisible() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        aboutClosed = !Form2->isVisible();
    });
    QTest::keyClick(&form, Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(form.About1->isVisible());
    QTest::keyClick(form.About1, Qt::Key_A);
    QTRY_COMPARE(session.watchdog().pendingExpectations(), 0);
    QVERIFY(aboutClosed);
    QTRY_VERIFY(!form.isVisible());
    // The signal wrote the file although no model was chosen: the index is still the first.
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=0\r\n\r\n"));
}

void WindowTest::commaLocale()
{
    // Must come before the session, so that the window is created and filled under the German
    // locale.
    guitest::LocaleGuard german{QLocale(QLocale::German, QLocale::Germany)};
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("61,0"));
    QCOMPARE(form.fronttiresize->editor()->text(), QStringLiteral("60,0"));
    QCOMPARE(form.enginerpm->editor()->text(), QStringLiteral("40000"));
    QCOMPARE(form.finalratio->text(), QStringLiteral("0,998137108792847"));
    QCOMPARE(form.speed1->text(), QStringLiteral("96,0780459660328"));
    // The two sentences keep their full stop in this locale, while the bare numbers around them
    // take the comma. expectedTexts, given the comma below, has to make the same distinction.
    QCOMPARE(form.drive->text(), QStringLiteral("This results in 0.19% more rear drive"));
    QCOMPARE(form.needtire_front->text(), QStringLiteral("Required Front Tire Size 60.11mm"));
    QString difference = wt::firstDifference(wt::expectedTexts(wt::inputsOf(kPresets[0]), QStringLiteral(",")),
                                             wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    wt::keyToFocus(Qt::Key_Up);
    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("61,1"));
    QCOMPARE(form.split->text(), QStringLiteral("1,1 mm"));
}

void WindowTest::crossedSpeedRows()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    QCOMPARE(form.Label7->text(), QStringLiteral("Max. Speed 1st Gear (Km/h)"));
    QCOMPARE(form.Label8->text(), QStringLiteral("Max. Speed 2nd Gear (Km/h)"));
    // Each speed sits on its caption's row: their lines overlap and their
    // tops are at most a pixel apart.
    const auto sameRow = [](const QWidget* a, const QWidget* b) {
        // y() and geometry() are relative to the parent, so the comparison holds only for widgets
        // with the same parent. The overlap tests are needed as well, since very flat widgets
        // could have close tops and still not share a row.
        return std::abs(a->y() - b->y()) <= 1 && a->geometry().top() < b->geometry().bottom()
               && b->geometry().top() < a->geometry().bottom();
    };
    QVERIFY(sameRow(form.Label7, form.speed2));
    QVERIFY(sameRow(form.Label8, form.speed1));
    // Guards the helper: if it accepted any two widgets, the two checks above would say nothing.
    QVERIFY(!sameRow(form.Label7, form.speed1));

    // "1st Gear" shows gear pair 2, the clutch bell and spur on the right.
    QCOMPARE(form.speed2->text(), QStringLiteral("78.2858152315823"));
    QCOMPARE(form.speed1->text(), QStringLiteral("96.0780459660328"));
    const QString secondGear = form.speed1->text();
    // Only pair 2 changes, from 16 to 17 teeth on the clutch bell. speed2 should rise by 17/16,
    // from about 78.29 to about 83.18, while speed1 depends on pair 1 and must stay as it is.
    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("klokgear2"), true));
    calc::DriveInputs in = wt::inputsOf(kPresets[0]);
    in.klokgear2 = 17;
    QCOMPARE(form.speed2->text(), wt::expectedTexts(in).at("speed2"));
    QVERIFY(form.speed2->text() != QStringLiteral("78.2858152315823"));
    QCOMPARE(form.speed1->text(), secondGear);
}

void WindowTest::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // The rows fit one rule: a full stop is added when the last character sorts after the full
    // stop itself. Letters, digits, slash and colon do; space, quotation mark and closing
    // parenthesis sort before it, and a full stop is not doubled.
    QTest::newRow("letter") << "Cannot create file \"/x/dravomet.ini\". Permission denied"
                            << "Cannot create file \"/x/dravomet.ini\". Permission denied.";
    QTest::newRow("digit") << "Error 5" << "Error 5.";
    QTest::newRow("closing parenthesis") << "Failed (disk full)" << "Failed (disk full)";
    QTest::newRow("full stop already") << "Done." << "Done.";
    QTest::newRow("quotation mark") << "Cannot open file \"x\"" << "Cannot open file \"x\"";
    QTest::newRow("space") << "Trailing " << "Trailing ";
    QTest::newRow("slash sorts after the full stop") << "In /tmp/" << "In /tmp/.";
    QTest::newRow("colon") << "Reason:" << "Reason:.";
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("Zugriff verweigert: Datei geöffnet ä")
                                      << QString::fromUtf8("Zugriff verweigert: Datei geöffnet ä.");
    // There is no last character to look at, so the text has to stay empty and not become a lone
    // full stop.
    QTest::newRow("empty") << "" << "";
}

void WindowTest::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ui::errorBoxText(message), shown);
}

// A failure inside a handler: the error box shows it, the texts set before
// it stay, and the window goes on working. No user can bring a count below
// its range; the test does it from code to make the drive part fail.
void WindowTest::failureInHandlerReachesErrorBox()
{
    wt::Session session;
    QVERIFY2(session.isUp(), qPrintable(session.problem()));
    TForm1& form = session.form();

    // The range is widened first, because 0 lies below the control's normal minimum of 5.
    form.pulley_rear->setRange(0, 80);
    form.pulley_rear->setPosition(0);
    // Kept for comparison: the failing recalculation must not get as far as writing a new ratio.
    const QString ratioBefore = form.finalratio->text();

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Copies what the box shows while it is up; the checks follow after the callback, when the
    // values no longer depend on the box.
    session.watchdog().expectMessageBox([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
    });
    // Any recalculation would do. This arrow starts one without touching pulley_rear, which stays
    // at 0 and becomes the divisor.
    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("reardrive_button"), true));
    QTRY_COMPARE(session.watchdog().pendingExpectations(), 0);

    QCOMPARE(title, QStringLiteral("Veltrane"));
    QCOMPARE(text, QStringLiteral("Floating point division by zero."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(form.isVisible());
    // The step was taken before the handler failed and is not undone. The final comparison
    // therefore expects 2 after one more click.
    QCOMPARE(form.reardrive_button->position(), 1);
    QCOMPARE(form.pulley_rear_screen->text(), QStringLiteral("0T")); // set before the failing step
    QCOMPARE(form.finalratio->text(), ratioBefore);                   // never reached

    // The event loop goes on: the next click recalculates normally.
    form.pulley_rear->setRange(5, 80);
    // 47 is the first preset's count. With it restored, the state differs from that preset only by
    // the two steps of the wanted drive.
    form.pulley_rear->setPosition(47);
    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("reardrive_button"), true));
    const QString difference =
        wt::firstDifference(wt::expectedTexts(wt::inputsOf(kPresets[0], 40000, 2)), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

VELTRANE_GUITEST_MAIN(WindowTest)
#include "tst_window.moc"
