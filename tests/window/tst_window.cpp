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

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolTip>

#include <csignal>

using wt::kPresets;
using wt::kSettingsFile;

namespace {

// The tooth-count up-downs, their boxes and ranges, and the wanted drive.
struct UpDownRow {
    const char* name;
    const char* box; // empty for the wanted drive, which has none
    int minimum, maximum;
    int calc::DriveInputs::*input;
};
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
    return avoid == QLatin1String("bakgear2screen") ? form.bakgear1screen : form.bakgear2screen;
}

QString tenthsText(int tenths, const QString& separator = QStringLiteral("."))
{
    return QString::number(tenths / 10) + separator + QString::number(tenths % 10);
}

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
    FirstPaintSpy() { qApp->installEventFilter(this); }
    ~FirstPaintSpy() override { qApp->removeEventFilter(this); }
    QString finalratioAtFirstPaint;
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("finalratio")) {
            if (auto* label = qobject_cast<QLabel*>(watched)) {
                seen = true;
                finalratioAtFirstPaint = label->text();
            }
        }
        return false;
    }
};

void sendWheel(QWidget* target, int delta)
{
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// The dark pixels of a sample text drawn in `font`.
int inkOf(const QFont& font)
{
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(4, 30, QStringLiteral("Rear Tire Size (mm) 61.0 35T"));
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

enum class Means { Button, Key, Wheel };

// One step of a spin edit by the given means, in the given direction. Keys
// and the wheel go where the focus is, as a user's would.
void stepSpinEdit(TForm1& form, ui::SpinEdit* spin, Means means, bool up)
{
    switch (means) {
    case Means::Button:
        wt::clickAt(form, wt::arrowPoint(form, spin->objectName(), up));
        break;
    case Means::Key:
        wt::keyToFocus(up ? Qt::Key_Up : Qt::Key_Down);
        break;
    case Means::Wheel:
        if (QWidget* focus = QApplication::focusWidget())
            sendWheel(focus, up ? 120 : -120);
        break;
    }
}

// Gives a spin edit the focus the way a user does: a click into its text.
void clickIntoText(TForm1& form, ui::SpinEdit* spin)
{
    const QPoint inText = spin->editor()->mapTo(&form, QPoint(6, spin->editor()->height() / 2));
    wt::clickAt(form, inText);
}

} // namespace

Q_DECLARE_METATYPE(Means)

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void counterSeesEveryRecalculation();

    void firstStartInEmptyDirectory();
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

    void windowFrame();
    void clientAreaBelowATallerMenuBar();
    void resultColours();
    void layout_data();
    void layout();
    void fonts_data();
    void fonts();
    void captionsClearTheirNeighbours();
    void hintsOnExactlyFiveControls();
    void tooltips_data();
    void tooltips();
};

void WindowTest::initTestCase()
{
    app::prepareApplication();
    qRegisterMetaType<Means>();
}

// The counter the other tests rely on: a recalculation that writes the same
// texts as the last one still counts.
void WindowTest::counterSeesEveryRecalculation()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    {
        wt::RecalcCounter counter(form.bakgear2screen);
        QCOMPARE(counter.count(), 0);
        Recalculate();
        Recalculate();
        Recalculate();
        QCOMPARE(counter.written(), QStringList({"48T", "48T", "48T"}));
    }
    // Afterwards the box shows what the last recalculation wrote.
    QCOMPARE(form.bakgear2screen->text(), QStringLiteral("48T"));
}

void WindowTest::firstStartInEmptyDirectory()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    FirstPaintSpy firstPaint;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    QCOMPARE(form.modelname->currentIndex(), 0);
    QCOMPARE(form.modelname->currentText(), QStringLiteral("Korvell T1"));
    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("61.0"));
    QCOMPARE(form.fronttiresize->editor()->text(), QStringLiteral("60.0"));
    QCOMPARE(form.enginerpm->editor()->text(), QStringLiteral("40000"));
    QCOMPARE(form.reardrive_button->position(), 0);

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
    const QString difference = wt::firstDifference(expected, wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The calculator agrees for the preset's inputs.
    QCOMPARE(wt::expectedTexts(wt::inputsOf(kPresets[0])), expected);

    // The results were in place before the window was first drawn.
    QVERIFY(firstPaint.seen);
    QCOMPARE(firstPaint.finalratioAtFirstPaint, QStringLiteral("0.998137108792847"));

    QCOMPARE(wt::focusedControl(), QStringLiteral("reartiresize"));
    QVERIFY(!QFile::exists(kSettingsFile));

    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=0\r\n\r\n"));
}

void WindowTest::startsWithRememberedModel_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("Model=3: Korvell T4") << QByteArray("[Main]\r\nModel=3\r\n") << 3
                                         << QByteArray("[Main]\r\nModel=3\r\n\r\n");
    QTest::newRow("hexadecimal 0x2: Korvell T3") << QByteArray("[Main]\nModel=0x2\n") << 2
                                                 << QByteArray("[Main]\r\nModel=2\r\n\r\n");
    QTest::newRow("hand-edited, Korvell T5, other section kept")
        << QByteArray("; mine\r\n[main]\r\nmodel = 4\r\n[Other]\r\na=b\r\n") << 4
        << QByteArray("[main]\r\nModel=4\r\n\r\n[Other]\r\na=b\r\n\r\n");
    QTest::newRow("Korvell T2") << QByteArray("[Main]\r\nModel=1\r\n") << 1
                                << QByteArray("[Main]\r\nModel=1\r\n\r\n");
    QTest::newRow("not an integer: Korvell T1") << QByteArray("[Main]\r\nModel=three\r\n") << 0
                                                << QByteArray("[Main]\r\nModel=0\r\n\r\n");
}

void WindowTest::startsWithRememberedModel()
{
    QFETCH(QByteArray, file);
    QFETCH(int, index);
    QFETCH(QByteArray, written);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(wt::writeFile(kSettingsFile, file));
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    const wt::Preset& preset = kPresets[index];
    QCOMPARE(form.modelname->currentIndex(), index);
    QCOMPARE(form.modelname->currentText(), QString::fromLatin1(preset.name));
    QCOMPARE(form.reartiresize->editor()->text(), tenthsText(preset.reartireTenths));
    QCOMPARE(form.fronttiresize->editor()->text(), tenthsText(preset.fronttireTenths));

    const calc::DriveInputs in = wt::inputsOf(preset);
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
    QTest::newRow("Model=5") << QByteArray("[Main]\r\nModel=5\r\n");
    QTest::newRow("Model=$FFFFFFFF") << QByteArray("[Main]\r\nModel=$FFFFFFFF\r\n");
}

// No model is chosen: the counts stay at their range minimum and the results
// come from them, without any failure.
void WindowTest::indexNamingNoModel()
{
    QFETCH(QByteArray, file);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(wt::writeFile(kSettingsFile, file));
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    QCOMPARE(form.modelname->currentIndex(), -1);
    QCOMPARE(form.modelname->currentText(), QString());
    for (const UpDownRow& row : kUpDowns) {
        auto* upDown = form.findChild<ui::UpDown*>(QString::fromLatin1(row.name));
        QVERIFY2(upDown, row.name);
        const int expected = row.input == &calc::DriveInputs::reardrive_button ? 0 : row.minimum;
        QCOMPARE(upDown->position(), expected);
    }
    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("67.0"));
    QCOMPARE(form.fronttiresize->editor()->text(), QStringLiteral("62.0"));
    QCOMPARE(form.frontpulley_screen->text(), QStringLiteral("5T"));
    QCOMPARE(form.klokgear1screen->text(), QStringLiteral("10T"));
    QCOMPARE(form.bakgear1screen->text(), QStringLiteral("35T"));
    QString difference = wt::firstDifference(wt::expectedTexts(wt::inputsBeforePreset()), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // The first click on such an up-down steps from the minimum.
    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("frontpulley"), true));
    QCOMPARE(form.frontpulley->position(), 6);
    QCOMPARE(form.frontpulley_screen->text(), QStringLiteral("6T"));

    QVERIFY(form.close());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=-1\r\n\r\n"));
}

void WindowTest::arrowClickRecalculatesOnce_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("shownAs"); // the tooth-count box text, or the wanted-drive sentence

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
    QTest::newRow("reardrive_button up") << "reardrive_button" << true << "For 1% more reardrive";
    QTest::newRow("reardrive_button down") << "reardrive_button" << false << "For 1% more frontdrive";
}

void WindowTest::arrowClickRecalculatesOnce()
{
    QFETCH(QString, control);
    QFETCH(bool, up);
    QFETCH(QString, shownAs);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    const UpDownRow* row = upDownRow(control);
    QVERIFY(row);
    calc::DriveInputs in = wt::inputsOf(kPresets[0]);
    {
        wt::RecalcCounter counter(counterBox(form, QString::fromLatin1(row->box)));
        wt::clickAt(form, wt::arrowPoint(form, control, up));
        QCOMPARE(counter.count(), 1);
    }
    in.*row->input += up ? 1 : -1;
    auto* upDown = form.findChild<ui::UpDown*>(control);
    QVERIFY(upDown);
    QCOMPARE(upDown->position(), in.*row->input);

    QWidget* shownIn = *row->box ? program.widget(QString::fromLatin1(row->box)) : form.Label6;
    QVERIFY(shownIn);
    const QString shown = qobject_cast<QLineEdit*>(shownIn) ? qobject_cast<QLineEdit*>(shownIn)->text()
                                                            : qobject_cast<QLabel*>(shownIn)->text();
    QCOMPARE(shown, shownAs);
    const QString difference = wt::firstDifference(wt::expectedTexts(in), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void WindowTest::silentAtUpDownEnds_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("atMaximum");
    for (const UpDownRow& row : kUpDowns) {
        QTest::addRow("%s at %d, up", row.name, row.maximum) << QString::fromLatin1(row.name) << true;
        QTest::addRow("%s at %d, down", row.name, row.minimum) << QString::fromLatin1(row.name) << false;
    }
}

void WindowTest::silentAtUpDownEnds()
{
    QFETCH(QString, control);
    QFETCH(bool, atMaximum);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    const UpDownRow* row = upDownRow(control);
    QVERIFY(row);
    auto* upDown = form.findChild<ui::UpDown*>(control);
    QVERIFY(upDown);
    const int end = atMaximum ? row->maximum : row->minimum;
    upDown->setPosition(end);
    Recalculate();
    const wt::Texts before = wt::shownTexts();

    QLineEdit* box = counterBox(form, QString::fromLatin1(row->box));
    {
        wt::RecalcCounter counter(box);
        wt::clickAt(form, wt::arrowPoint(form, control, atMaximum));
        QCOMPARE(upDown->position(), end);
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

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    auto* spin = form.findChild<ui::SpinEdit*>(control);
    QVERIFY(spin);
    spin->setUnits(end);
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

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(wt::writeFile(kSettingsFile, "[Main]\r\nModel=-1\r\n"));
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("67.0"));
    QCOMPARE(wt::focusedControl(), QStringLiteral("reartiresize"));
    QStringList seen;
    {
        wt::RecalcCounter counter(form.bakgear2screen);
        for (int i = 0; i < 10; ++i) {
            stepSpinEdit(form, form.reartiresize, means, true);
            seen << form.reartiresize->editor()->text();
        }
        QCOMPARE(counter.count(), 10);
    }
    QCOMPARE(seen, QStringList({"67.1", "67.2", "67.3", "67.4", "67.5", "67.6", "67.7", "67.8", "67.9", "68.0"}));
    // Exactly the value nearest 68.0, not 67.0 plus ten rounded tenths.
    QVERIFY(form.reartiresize->value() == 680 / 10.0L);

    calc::DriveInputs in = wt::inputsBeforePreset();
    in.reartiresize = 680 / 10.0L;
    const QString difference = wt::firstDifference(wt::expectedTexts(in), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(form.split->text(), QStringLiteral("6 mm"));
}

void WindowTest::engineSpeedStopsAtItsEnds()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();
    ui::SpinEdit* engine = form.enginerpm;

    QStringList firstSteps;
    wt::RecalcCounter counter(form.bakgear2screen);
    for (int i = 0; i < 41; ++i) {
        stepSpinEdit(form, engine, Means::Button, true);
        if (i < 2)
            firstSteps << engine->editor()->text();
    }
    QCOMPARE(firstSteps, QStringList({"40500", "41000"}));
    QCOMPARE(engine->editor()->text(), QStringLiteral("60000"));
    QCOMPARE(counter.count(), 40); // the 41st click found the end

    for (int i = 0; i < 101; ++i)
        stepSpinEdit(form, engine, Means::Button, false);
    QCOMPARE(engine->editor()->text(), QStringLiteral("10000"));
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
    QTest::addColumn<int>("modifiers");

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

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    auto* spin = form.findChild<ui::SpinEdit*>(control);
    QVERIFY(spin);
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
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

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
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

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
        QCOMPARE(box->text(), QStringLiteral("99"));
        QCOMPARE(counter.count(), 0);
    }
    wt::Texts now = wt::shownTexts();
    now["frontpulley_screen"] = before.at("frontpulley_screen");
    QCOMPARE(now, before);
    QCOMPARE(form.frontpulley->position(), 35);

    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("reardrive_button"), true));
    QCOMPARE(box->text(), QStringLiteral("35T"));
}

void WindowTest::tabCyclesAndWraps()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());

    QStringList cycle;
    for (const char* name : kTabCycle)
        cycle << QString::fromLatin1(name);
    QCOMPARE(wt::focusedControl(), cycle.first());

    QStringList forward;
    for (qsizetype i = 0; i < cycle.size(); ++i) {
        wt::keyToFocus(Qt::Key_Tab);
        forward << wt::focusedControl();
    }
    QCOMPARE(forward, cycle.mid(1) + cycle.mid(0, 1));

    QStringList backward;
    for (qsizetype i = 0; i < cycle.size(); ++i) {
        wt::keyToFocus(Qt::Key_Backtab, Qt::ShiftModifier);
        backward << wt::focusedControl();
    }
    QStringList reversed;
    for (qsizetype i = cycle.size() - 1; i >= 0; --i)
        reversed << cycle.at(i);
    QCOMPARE(backward, reversed);
}

void WindowTest::upKeyRightAfterStart()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    {
        wt::RecalcCounter counter(form.bakgear2screen);
        wt::keyToFocus(Qt::Key_Up);
        QCOMPARE(counter.count(), 1);
    }
    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("61.1"));
    calc::DriveInputs in = wt::inputsOf(kPresets[0]);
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
    QTest::newRow("Down key: Korvell T2") << "Down" << 1;
    QTest::newRow("End key: Korvell T5") << "End" << 4;
}

void WindowTest::modelChosenByUser()
{
    QFETCH(QString, how);
    QFETCH(int, index);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    // Engine speed and wanted drive set by hand survive the choice.
    for (int i = 0; i < 2; ++i)
        wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("enginerpm"), true));
    for (int i = 0; i < 3; ++i)
        wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("reardrive_button"), true));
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
        QVERIFY(!item.isEmpty());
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

void WindowTest::closeWritesFile_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Alt+F, C") << "keys";
    QTest::newRow("File, Close by mouse") << "menu";
    QTest::newRow("close()") << "close";
    QTest::newRow("SIGTERM") << "signal";
}

void WindowTest::closeWritesFile()
{
    QFETCH(QString, way);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    // Choose Korvell T3 from the keyboard, so the file records a change.
    wt::keyToFocus(Qt::Key_Tab);
    wt::keyToFocus(Qt::Key_Tab);
    wt::keyToFocus(Qt::Key_Down);
    wt::keyToFocus(Qt::Key_Down);
    QCOMPARE(form.modelname->currentIndex(), 2);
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
        QCOMPARE(::raise(SIGTERM), 0);
    }
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=2\r\n\r\n"));
}

// The store outlives a successful close: a later close query (a log-off
// called off, then a close) writes the index chosen by then.
void WindowTest::everyCloseWritesAgain()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    QVERIFY(form.close());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=0\r\n\r\n"));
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
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();
    const wt::Texts before = wt::shownTexts();

    bool sawAbout = false;
    watchdog.expectModal([&](QWidget* window) {
        sawAbout = window == Form2 && window->isModal();
        Form2->Close();
    });
    QTest::keyClick(&form, Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(form.About1->isVisible());
    QTest::keyClick(form.About1, Qt::Key_A);
    QTRY_COMPARE(watchdog.pendingExpectations(), 0);
    QVERIFY(sawAbout);
    QTRY_VERIFY(!Form2->isVisible());
    QVERIFY(form.isVisible());
    QCOMPARE(wt::shownTexts(), before);
}

// The session ends while the About window is up: it goes away, and the main
// window closes and writes the file as on any close.
void WindowTest::sigtermWhileAboutIsOpen()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    bool aboutClosed = false;
    watchdog.expectModal([&](QWidget* window) {
        if (window != Form2)
            return;
        ::raise(SIGTERM);
        QElapsedTimer waited;
        waited.start();
        while (Form2->isVisible() && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        aboutClosed = !Form2->isVisible();
    });
    QTest::keyClick(&form, Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(form.About1->isVisible());
    QTest::keyClick(form.About1, Qt::Key_A);
    QTRY_COMPARE(watchdog.pendingExpectations(), 0);
    QVERIFY(aboutClosed);
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=0\r\n\r\n"));
}

void WindowTest::commaLocale()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::LocaleGuard german{QLocale(QLocale::German, QLocale::Germany)};
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("61,0"));
    QCOMPARE(form.fronttiresize->editor()->text(), QStringLiteral("60,0"));
    QCOMPARE(form.enginerpm->editor()->text(), QStringLiteral("40000"));
    QCOMPARE(form.finalratio->text(), QStringLiteral("0,998137108792847"));
    QCOMPARE(form.speed1->text(), QStringLiteral("96,0780459660328"));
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
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    QCOMPARE(form.Label7->text(), QStringLiteral("Max. Speed 1st Gear (Km/h)"));
    QCOMPARE(form.Label8->text(), QStringLiteral("Max. Speed 2nd Gear (Km/h)"));
    // Each speed sits on its caption's row: their lines overlap and their
    // tops are at most a pixel apart.
    const auto sameRow = [](const QWidget* a, const QWidget* b) {
        return std::abs(a->y() - b->y()) <= 1 && a->geometry().top() < b->geometry().bottom()
               && b->geometry().top() < a->geometry().bottom();
    };
    QVERIFY(sameRow(form.Label7, form.speed2));
    QVERIFY(sameRow(form.Label8, form.speed1));
    QVERIFY(!sameRow(form.Label7, form.speed1));

    // "1st Gear" shows gear pair 2, the clutch bell and spur on the right.
    QCOMPARE(form.speed2->text(), QStringLiteral("78.2858152315823"));
    QCOMPARE(form.speed1->text(), QStringLiteral("96.0780459660328"));
    const QString secondGear = form.speed1->text();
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
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    form.pulley_rear->setRange(0, 80);
    form.pulley_rear->setPosition(0);
    const QString ratioBefore = form.finalratio->text();

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    watchdog.expectMessageBox([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
    });
    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("reardrive_button"), true));
    QTRY_COMPARE(watchdog.pendingExpectations(), 0);

    QCOMPARE(title, QStringLiteral("Veltrane"));
    QCOMPARE(text, QStringLiteral("Floating point division by zero."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(form.isVisible());
    QCOMPARE(form.reardrive_button->position(), 1);
    QCOMPARE(form.pulley_rear_screen->text(), QStringLiteral("0T")); // set before the failing step
    QCOMPARE(form.finalratio->text(), ratioBefore);                   // never reached

    // The event loop goes on: the next click recalculates normally.
    form.pulley_rear->setRange(5, 80);
    form.pulley_rear->setPosition(47);
    wt::clickAt(form, wt::arrowPoint(form, QStringLiteral("reardrive_button"), true));
    const QString difference =
        wt::firstDifference(wt::expectedTexts(wt::inputsOf(kPresets[0], 40000, 2)), wt::shownTexts());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void WindowTest::windowFrame()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    QCOMPARE(form.windowTitle(), QStringLiteral("Veltrane v1.1"));
    QWidget* client = program.widget(QStringLiteral("ClientArea"));
    QVERIFY(client);
    QCOMPARE(form.centralWidget(), client);
    QCOMPARE(client->size(), QSize(669, 505));
    QVERIFY(form.menuBar()->isVisible());
    QCOMPARE(client->pos(), QPoint(0, form.menuBar()->geometry().bottom() + 1));
    QCOMPARE(form.size(), QSize(669, 505 + form.menuBar()->height()));

    // Fixed size: a resize is refused.
    QCOMPARE(form.minimumSize(), form.size());
    QCOMPARE(form.maximumSize(), form.size());
    const QSize fixed = form.size();
    form.resize(900, 700);
    QCOMPARE(form.size(), fixed);

    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Veltrane"));

    // The menu: access keys on the first letters, no shortcuts.
    QCOMPARE(form.MainMenu1->objectName(), QStringLiteral("MainMenu1"));
    const QList<QAction*> titles = form.MainMenu1->actions();
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles.at(0)->text(), QStringLiteral("&File"));
    QCOMPARE(titles.at(1)->text(), QStringLiteral("&Help"));
    QCOMPARE(form.File1->objectName(), QStringLiteral("File1"));
    QCOMPARE(form.About1->objectName(), QStringLiteral("About1"));
    QCOMPARE(form.File1->actions(), QList<QAction*>({form.Close1}));
    QCOMPARE(form.About1->actions(), QList<QAction*>({form.About2}));
    QCOMPARE(form.Close1->text(), QStringLiteral("&Close"));
    QCOMPARE(form.About2->text(), QStringLiteral("&About"));
    QCOMPARE(form.Close1->objectName(), QStringLiteral("Close1"));
    QCOMPARE(form.About2->objectName(), QStringLiteral("About2"));
    QVERIFY(form.Close1->shortcut().isEmpty());
    QVERIFY(form.About2->shortcut().isEmpty());
}

// The client area keeps its size and sits below the menu bar whatever
// height the menu bar takes; the window grows instead.
void WindowTest::clientAreaBelowATallerMenuBar()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    const int before = form.menuBar()->height();
    QFont large = form.menuBar()->font();
    large.setPixelSize(40);
    form.menuBar()->setFont(large);
    QTRY_VERIFY(form.menuBar()->height() > before + 10);
    QWidget* client = program.widget(QStringLiteral("ClientArea"));
    QVERIFY(client);
    QTRY_COMPARE(client->pos(), QPoint(0, form.menuBar()->geometry().bottom() + 1));
    QCOMPARE(client->size(), QSize(669, 505));
    QCOMPARE(form.size(), QSize(669, 505 + form.menuBar()->height()));
    QCOMPARE(form.Image1->geometry(), QRect(0, 0, 361, 505));
}

// Black text in the four fixed-size number labels; the window-text colour
// everywhere else.
void WindowTest::resultColours()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    // A window-text colour that is not black, so the two cannot be confused.
    QPalette palette = form.palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 160));
    form.setPalette(palette);
    for (QLabel* label : {static_cast<QLabel*>(form.finalratio), static_cast<QLabel*>(form.split),
                          static_cast<QLabel*>(form.speed1), static_cast<QLabel*>(form.speed2)})
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    for (QLabel* label : {static_cast<QLabel*>(form.drive), static_cast<QLabel*>(form.Label6),
                          static_cast<QLabel*>(form.needtire_front), form.Label1, form.Label7})
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 160));
}

void WindowTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry"); // width and height 0: sized by its text

    const struct {
        const char* name;
        const char* parent;
        int x, y, w, h;
    } rows[] = {
        {"Image1", "ClientArea", 0, 0, 361, 505},
        {"Bevel3", "ClientArea", 0, 0, 362, 505},
        {"frontpulley_screen", "ClientArea", 165, 43, 44, 21},
        {"frontpulley", "ClientArea", 190, 45, 17, 17},
        {"innercrossover_screen", "ClientArea", 165, 168, 44, 21},
        {"innercrossover", "ClientArea", 190, 170, 17, 17},
        {"outercrossover_screen", "ClientArea", 57, 168, 44, 21},
        {"outercrossover", "ClientArea", 82, 170, 17, 17},
        {"side_pulley_rear_screen", "ClientArea", 57, 366, 44, 21},
        {"side_pulley_rear", "ClientArea", 82, 368, 17, 17},
        {"mid_pulley_rear_screen", "ClientArea", 165, 366, 44, 21},
        {"mid_pulley_rear", "ClientArea", 190, 368, 17, 17},
        {"pulley_rear_screen", "ClientArea", 165, 440, 44, 21},
        {"pulley_rear", "ClientArea", 190, 442, 17, 17},
        {"klokgear1screen", "ClientArea", 272, 323, 44, 21},
        {"klokgear1", "ClientArea", 296, 325, 17, 17},
        {"klokgear2screen", "ClientArea", 315, 323, 44, 21},
        {"klokgear2", "ClientArea", 339, 325, 17, 17},
        {"bakgear1screen", "ClientArea", 272, 366, 44, 21},
        {"bakgear1", "ClientArea", 296, 368, 17, 17},
        {"bakgear2screen", "ClientArea", 315, 366, 44, 21},
        {"bakgear2", "ClientArea", 339, 368, 17, 17},
        {"JvGIFAnimator1", "ClientArea", 373, 0, 296, 69},
        {"Label5", "ClientArea", 416, 78, 0, 0},
        {"modelname", "ClientArea", 488, 75, 102, 21},
        {"GroupBox1", "ClientArea", 368, 102, 296, 108},
        {"GroupBox2", "ClientArea", 368, 210, 296, 106},
        {"GroupBox3", "ClientArea", 368, 316, 296, 81},
        {"GroupBox4", "ClientArea", 368, 397, 296, 95},
        {"Label1", "GroupBox1", 12, 24, 0, 0},
        {"reartiresize", "GroupBox1", 222, 22, 57, 27},
        {"Label2", "GroupBox1", 12, 62, 0, 0},
        {"fronttiresize", "GroupBox1", 222, 59, 57, 27},
        {"Label3", "GroupBox2", 12, 22, 0, 0},
        {"finalratio", "GroupBox2", 223, 22, 46, 19},
        {"drive", "GroupBox2", 12, 47, 257, 26},
        {"Label4", "GroupBox2", 12, 70, 0, 0},
        {"split", "GroupBox2", 222, 70, 70, 19},
        {"Label6", "GroupBox3", 12, 19, 0, 0},
        {"reardrive_button", "GroupBox3", 264, 16, 17, 25},
        {"needtire_front", "GroupBox3", 12, 44, 0, 0},
        {"Label9", "GroupBox4", 12, 18, 0, 0},
        {"enginerpm", "GroupBox4", 222, 15, 65, 24},
        {"Label7", "GroupBox4", 12, 42, 0, 0},
        {"speed2", "GroupBox4", 220, 43, 46, 19},
        {"Label8", "GroupBox4", 12, 66, 0, 0},
        {"speed1", "GroupBox4", 220, 66, 46, 19},
    };
    for (const auto& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.parent)
                              << QRect(r.x, r.y, r.w, r.h);
}

void WindowTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());

    QWidget* control = program.widget(name);
    QVERIFY(control);
    QVERIFY(control->isVisible());
    QVERIFY(control->parentWidget());
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->pos(), geometry.topLeft());
    if (geometry.width() > 0) {
        QCOMPARE(control->size(), geometry.size());
    } else {
        // Sized by its text: exactly as wide as the text needs.
        auto* label = qobject_cast<QLabel*>(control);
        QVERIFY(label);
        QVERIFY(!label->text().isEmpty());
        QCOMPARE(label->width(), label->sizeHint().width());
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    }
}

void WindowTest::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");

    const struct {
        const char* name;
        int pixels;
        bool bold;
    } rows[] = {
        {"GroupBox1", 11, false},          {"GroupBox4", 11, false},
        {"Label5", 11, false},             {"modelname", 11, false},
        {"Label1", 16, true},              {"Label2", 16, true},
        {"reartiresize_editor", 16, true}, {"fronttiresize_editor", 16, true},
        {"Label3", 15, false},             {"Label4", 15, false},
        {"Label7", 15, false},             {"Label8", 15, false},
        {"Label9", 15, false},             {"finalratio", 15, false},
        {"drive", 15, false},              {"split", 15, false},
        {"Label6", 15, false},             {"needtire_front", 15, false},
        {"speed1", 15, false},             {"speed2", 15, false},
        {"enginerpm_editor", 13, true},    {"frontpulley_screen", 11, true},
        {"bakgear2screen", 11, true},
    };
    for (const auto& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << r.pixels << r.bold;
}

// The font each control is drawn with, as resolved on this system: Tahoma
// from the wine fonts where the system has none of its own.
void WindowTest::fonts()
{
    QFETCH(QString, name);
    QFETCH(int, pixels);
    QFETCH(bool, bold);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());

    QWidget* control = program.widget(name);
    QVERIFY(control);
    const QFontInfo info(control->font());
    QCOMPARE(info.pixelSize(), pixels);
    QCOMPARE(control->font().bold(), bold);
    QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Tahoma")),
             "no Tahoma: the fonts-wine package provides it");
    QCOMPARE(info.family(), QStringLiteral("Tahoma"));

    // A bold face must be drawn with heavier strokes than the regular one,
    // not merely be called bold.
    QFont regular = control->font();
    regular.setBold(false);
    const double ratio = double(inkOf(control->font())) / double(inkOf(regular));
    if (bold)
        QVERIFY2(ratio > 1.2, qPrintable(QStringLiteral("bold draws %1 times the ink of regular").arg(ratio)));
}

// No caption or result may run into the control to its right, whatever
// sentence the wanted drive gives.
void WindowTest::captionsClearTheirNeighbours()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    const auto clears = [](const QLabel* label, const QWidget* neighbour) {
        // The text's own extent, not just the label's box.
        const int textRight = label->x() + label->fontMetrics().horizontalAdvance(label->text());
        return textRight < neighbour->x() && label->geometry().right() < neighbour->x();
    };
    const std::pair<QLabel*, QWidget*> pairs[] = {
        {form.Label5, form.modelname},  {form.Label1, form.reartiresize}, {form.Label2, form.fronttiresize},
        {form.Label3, form.finalratio}, {form.Label4, form.split},        {form.Label9, form.enginerpm},
        {form.Label7, form.speed2},     {form.Label8, form.speed1},
    };
    for (const auto& [label, neighbour] : pairs)
        QVERIFY2(clears(label, neighbour), qPrintable(label->objectName() + QStringLiteral(" runs into ")
                                                      + neighbour->objectName()));

    // Every sentence of the wanted drive, stepped through with the arrows.
    const QPoint up = wt::arrowPoint(form, QStringLiteral("reardrive_button"), true);
    const QPoint down = wt::arrowPoint(form, QStringLiteral("reardrive_button"), false);
    QSet<QString> sentences;
    for (int i = 0; i < 76; ++i) {
        QVERIFY2(clears(form.Label6, form.reardrive_button), qPrintable(form.Label6->text()));
        QVERIFY2(form.needtire_front->geometry().right() < form.GroupBox3->width(),
                 qPrintable(form.needtire_front->text()));
        sentences.insert(form.Label6->text());
        wt::clickAt(form, i < 25 ? up : down);
    }
    QCOMPARE(sentences.size(), 51);
    // The drive sentence fits its fixed label for every preset.
    for (int index = 0; index < 5; ++index) {
        form.modelname->setCurrentIndex(index);
        ApplyPresetModel();
        QVERIFY2(form.drive->fontMetrics().horizontalAdvance(form.drive->text()) <= form.drive->width(),
                 qPrintable(form.drive->text()));
    }
}

// Exactly five controls carry a hint; nothing else in the window does.
void WindowTest::hintsOnExactlyFiveControls()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    QStringList hinted;
    for (QWidget* w : form.findChildren<QWidget*>())
        if (!w->toolTip().isEmpty())
            hinted << w->objectName();
    hinted.sort();
    QCOMPARE(hinted, QStringList({"Label6", "enginerpm", "fronttiresize", "reardrive_button", "reartiresize"}));
    QVERIFY(form.toolTip().isEmpty());
}

void WindowTest::tooltips_data()
{
    QTest::addColumn<QString>("pointedAt"); // the widget under the pointer
    QTest::addColumn<QString>("tip");       // empty: none may show

    QTest::newRow("rear tyre box") << "reartiresize_editor" << "Set the rear tire size in mm.";
    QTest::newRow("rear tyre arrow") << "reartiresize_up" << "Set the rear tire size in mm.";
    QTest::newRow("front tyre box") << "fronttiresize_editor" << "Set the front tire size in mm.";
    QTest::newRow("wanted-drive sentence") << "Label6" << "Choose the needed rear or front drive";
    QTest::newRow("wanted-drive arrow") << "reardrive_button_down" << "Select the needed rear or front drive";
    QTest::newRow("engine speed box") << "enginerpm_editor" << "Set the engine RPM";
    QTest::newRow("tooth-count box") << "frontpulley_screen" << "";
    QTest::newRow("tooth-count arrow") << "frontpulley_up" << "";
    QTest::newRow("model list") << "modelname" << "";
    QTest::newRow("result") << "finalratio" << "";
    QTest::newRow("caption") << "Label1" << "";
    QTest::newRow("picture") << "Image1" << "";
    QTest::newRow("group box") << "GroupBox2" << "";
}

void WindowTest::tooltips()
{
    QFETCH(QString, pointedAt);
    QFETCH(QString, tip);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());

    QWidget* target = program.widget(pointedAt);
    QVERIFY(target);
    QToolTip::hideText();
    const QPoint local = target->rect().center();
    QHelpEvent event(QEvent::ToolTip, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &event);
    if (tip.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
    } else {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
    }
    QToolTip::hideText();
}

VELTRANE_GUITEST_MAIN(WindowTest)
#include "tst_window.moc"
