// The shared GUI test helpers: a watchdog that lets a hanging modal box
// through would turn every later suite's failure into a time-out.
#include "guitest.h"
#include "testorder.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

// The watchdog tests share one pattern: a ModalWatchdog is made, and its expectations queued,
// before anything modal opens, since exec() blocks until something inside its event loop closes
// the window. A watchdog that missed a window would leave such a test hanging rather than failing.
class TestGuiSupport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void headlessUnlessChosen();
    void scratchDirIsFreshAndRestored();
    void localeGuardRestores();
    void unexpectedWindowIsClosedAndRecorded_data();
    void unexpectedWindowIsClosedAndRecorded();
    void unexpectedBoxFailsTheTest();
    void expectedBoxIsInspectedAndAnswered_data();
    void expectedBoxIsInspectedAndAnswered();
    void expectedDialogIsHandedOver();
    void boxShownAgainIsSeenAgain();
    void announcedBoxThatNeverCameFails();
    void dialogOpenedByAHandlerIsMetToo();
    void fileDialogAnsweredWhileItsNameBoxHasTheFocus();
    void shuffleRunsEveryTestFunctionOnce();

private:
    // A member, so that the folder outlives every test function; its destructor removes it.
    QTemporaryDir config_;
};

void TestGuiSupport::initTestCase()
{
    // Qt's file dialog keeps its history there: not in the user's own.
    QVERIFY(config_.isValid());
    // Set in initTestCase() so that it holds before a test builds a file dialog; the child process
    // of the last test inherits it as well.
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
}

void TestGuiSupport::headlessUnlessChosen()
{
    // The suites run without a display unless the caller picked a platform.
    QVERIFY(!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
}

void TestGuiSupport::scratchDirIsFreshAndRestored()
{
    const QString before = QDir::currentPath();
    QString scratch;
    {
        guitest::ScratchDir dir;
        QVERIFY(dir.isValid());
        // Resolved while the folder exists, since canonicalPath() gives an empty string for a
        // missing one. The comparison needs it too: the temporary folder may be reached through a
        // symbolic link, while the current path comes back resolved.
        scratch = QDir(dir.path()).canonicalPath();
        QCOMPARE(QDir::currentPath(), scratch);
        QVERIFY(scratch != QFileInfo(before).canonicalFilePath());
        QVERIFY(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

        // A relative name has to land in the scratch folder, and leaving the file there means that
        // the removal checked below is that of a folder with content.
        QFile file(QStringLiteral("dravomet.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Main]\n");
        file.close();
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("dravomet.ini"))));
    }
    QCOMPARE(QDir::currentPath(), before);
    QVERIFY(!QDir(scratch).exists());
}

void TestGuiSupport::localeGuardRestores()
{
    {
        guitest::LocaleGuard german{QLocale(QLocale::German, QLocale::Germany)};
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
    }
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral("."));
}

namespace {
enum class WindowKind { MessageBox, Dialog, ModalWidget };
}
// Must stand at global scope, after the enum and ahead of the addColumn() and QFETCH that use the
// type.
Q_DECLARE_METATYPE(WindowKind)

void TestGuiSupport::unexpectedWindowIsClosedAndRecorded_data()
{
    QTest::addColumn<WindowKind>("kind");
    QTest::newRow("message box") << WindowKind::MessageBox;
    QTest::newRow("dialog") << WindowKind::Dialog;
    QTest::newRow("application-modal widget") << WindowKind::ModalWidget;
}

void TestGuiSupport::unexpectedWindowIsClosedAndRecorded()
{
    QFETCH(WindowKind, kind);
    // Collect keeps the report in failures(), where the checks below read it; in the default mode,
    // as in unexpectedBoxFailsTheTest(), the report would fail this test.
    guitest::ModalWatchdog dog(guitest::ModalWatchdog::Report::Collect);

    // An ordinary window is none of the watchdog's business.
    QWidget plain;
    plain.setWindowTitle(QStringLiteral("Plain window"));
    plain.show();

    switch (kind) {
    case WindowKind::MessageBox: {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Stray title"), QStringLiteral("Stray text"),
                        QMessageBox::Ok);
        box.exec(); // returns only because the watchdog closes it
        QVERIFY(!box.isVisible());
        break;
    }
    case WindowKind::Dialog: {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Stray title"));
        // The object name takes the place of the text that only a message box has, so that one
        // pair of checks fits all three rows.
        dialog.setObjectName(QStringLiteral("Stray text"));
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        break;
    }
    case WindowKind::ModalWidget: {
        QWidget modal;
        modal.setWindowTitle(QStringLiteral("Stray title"));
        modal.setObjectName(QStringLiteral("Stray text"));
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        // show() returns at once, unlike exec(), so the test has to run the event loop itself
        // until the watchdog has acted.
        QTRY_VERIFY(!modal.isVisible());
        break;
    }
    }
    // Exactly one: the plain window must not be reported, nor the stray one twice.
    QCOMPARE(dog.failures().size(), 1);
    QVERIFY2(dog.failures().first().contains(QStringLiteral("Stray title")), qPrintable(dog.failures().first()));
    QVERIFY2(dog.failures().first().contains(QStringLiteral("Stray text")), qPrintable(dog.failures().first()));
    QVERIFY(plain.isVisible());
}

void TestGuiSupport::unexpectedBoxFailsTheTest()
{
    guitest::ModalWatchdog dog;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Stray"), QMessageBox::Ok);
    // The watchdog's failure is the expected one. Had it not failed, the
    // check below would pass against this expectation and fail the test.
    QEXPECT_FAIL("", "the watchdog reports the stray box as a failure", Continue);
    box.exec();
    QVERIFY(!box.isVisible());
}

void TestGuiSupport::expectedBoxIsInspectedAndAnswered_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    using MB = QMessageBox;
    QTest::newRow("named answer") << int(MB::Yes | MB::No) << int(MB::No) << int(MB::No);
    // NoButton names no answer, so the watchdog picks: Ok here although Cancel is on the box too,
    // and Yes over No in the next row.
    QTest::newRow("accepting button") << int(MB::Cancel | MB::Ok) << int(MB::NoButton) << int(MB::Ok);
    QTest::newRow("yes button") << int(MB::No | MB::Yes) << int(MB::NoButton) << int(MB::Yes);
    // Abort is not among the box's buttons, so the expected result is the Ok that is there;
    // clicking nothing would leave exec() running.
    QTest::newRow("answer not on the box") << int(MB::Ok) << int(MB::Abort) << int(MB::Ok);
}

void TestGuiSupport::expectedBoxIsInspectedAndAnswered()
{
    QFETCH(int, buttons);
    QFETCH(int, answer);
    QFETCH(int, result);
    guitest::ModalWatchdog dog;
    QString seenTitle, seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    dog.expectMessageBox(
        [&](QMessageBox* box) {
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
        },
        QMessageBox::StandardButton(answer));

    QMessageBox box(QMessageBox::Question, QStringLiteral("Veltrane"), QStringLiteral("Really?"),
                    QMessageBox::StandardButtons(buttons));
    QCOMPARE(box.exec(), result);
    QCOMPARE(seenTitle, QStringLiteral("Veltrane"));
    QCOMPARE(seenText, QStringLiteral("Really?"));
    QCOMPARE(seenIcon, QMessageBox::Question);
    QCOMPARE(dog.pendingExpectations(), 0);
    QVERIFY(dog.failures().isEmpty());
}

void TestGuiSupport::expectedDialogIsHandedOver()
{
    guitest::ModalWatchdog dog;
    QString seen;
    dog.expectModal([&](QWidget* window) {
        seen = window->windowTitle();
        // No answer is passed to expectModal(), so the handler has to end the dialog itself. The
        // cast holds because the one modal window opened here is a QDialog.
        static_cast<QDialog*>(window)->accept();
    });
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("About"));
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(seen, QStringLiteral("About"));
    QVERIFY(dog.failures().isEmpty());
}

void TestGuiSupport::boxShownAgainIsSeenAgain()
{
    // A window hidden between showings, as the About window is, must be
    // recognised on its second showing too.
    guitest::ModalWatchdog dog;
    int seen = 0;
    // One expectation is used up per showing, so two are queued, and seen reaches 2 only if the
    // same QDialog object was met both times.
    dog.expectModal([&](QWidget* w) { ++seen, static_cast<QDialog*>(w)->accept(); });
    dog.expectModal([&](QWidget* w) { ++seen, static_cast<QDialog*>(w)->accept(); });
    QDialog dialog;
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(seen, 2);
    QVERIFY(dog.failures().isEmpty());
}

void TestGuiSupport::announcedBoxThatNeverCameFails()
{
    {
        // The block ends the watchdog with its expectation still open, which is when it reports;
        // QEXPECT_FAIL must already be in place by then.
        guitest::ModalWatchdog dog;
        dog.expectMessageBox();
        QEXPECT_FAIL("", "the watchdog reports the missing box when it ends", Continue);
    }
    // Passes normally once the watchdog consumed the expected failure; had
    // it stayed silent, this would count as an unexpected pass.
    QCOMPARE(QDir::currentPath().isEmpty(), false);
}

void TestGuiSupport::dialogOpenedByAHandlerIsMetToo()
{
    // A handler's own event loop: the box it opens is met from there.
    guitest::ModalWatchdog dog;
    QStringList seen;
    // The first handler is still running when the second expectation meets the inner box. The
    // order is: "Outer" noted, inner box opened, "Inner" noted, No clicked, inner.exec() returns,
    // outer dialog accepted.
    dog.expectModal([&](QWidget* w) {
        seen << w->windowTitle();
        QMessageBox inner(QMessageBox::Question, QStringLiteral("Inner"), QStringLiteral("Sure?"),
                          QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(inner.exec(), int(QMessageBox::No));
        static_cast<QDialog*>(w)->accept();
    });
    dog.expectMessageBox([&](QMessageBox* box) { seen << box->windowTitle(); }, QMessageBox::No);
    QDialog outer;
    outer.setWindowTitle(QStringLiteral("Outer"));
    QCOMPARE(outer.exec(), int(QDialog::Accepted));
    QCOMPARE(seen, QStringList({"Outer", "Inner"}));
    QCOMPARE(dog.pendingExpectations(), 0);
}

void TestGuiSupport::fileDialogAnsweredWhileItsNameBoxHasTheFocus()
{
    // Qt's own dialog is needed, since the handler looks up its child widget by name. The setting
    // is application-wide, so the guard switches it off again even when a QVERIFY leaves early.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const auto nativeAgain = qScopeGuard([] { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false); });
    QTemporaryDir start, elsewhere;
    QVERIFY(start.isValid() && elsewhere.isValid());
    // In another folder than the dialog's start, so an answer that took over only the file name
    // would give the wrong path. The file does not exist, so saving asks no question about
    // overwriting.
    const QString wanted = elsewhere.filePath(QStringLiteral("chosen.csv"));
    guitest::ModalWatchdog dog;
    QString keptBySelectFile;
    dog.expectModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog != nullptr);
        // Active, the name box has the focus: as a dialog on a quick desktop is.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr && name->hasFocus());
        // The fixture bites: selectFile() leaves a focused box alone.
        dialog->selectFile(QStringLiteral("other.csv"));
        // Expected to be still "suggested.csv" and not "other.csv", which shows that
        // answerFileDialog() below cannot succeed by calling selectFile() alone.
        keptBySelectFile = name->text();
        guitest::answerFileDialog(dialog, wanted);
    });
    QFileDialog dialog(nullptr, QStringLiteral("Export CSV"), start.path(), QStringLiteral("CSV table (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(QStringLiteral("suggested.csv"));
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(keptBySelectFile, QStringLiteral("suggested.csv"));
    QCOMPARE(dialog.selectedFiles(), QStringList({wanted}));
}

// A shuffled run is every function Qt Test itself would run, each once, in
// an order its seed repeats: a function left out would pass unseen.
void TestGuiSupport::shuffleRunsEveryTestFunctionOnce()
{
    QProcess self;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the variable set, testorder::run() would add shuffled names even to this call, because
    // "-functions" starts with a dash and so names no function. The list has to be Qt Test's own.
    env.remove(QStringLiteral("VELTRANE_TEST_SHUFFLE"));
    self.setProcessEnvironment(env);
    self.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    QVERIFY(self.waitForFinished(60000));
    QList<QByteArray> listed;
    // "localeGuardRestores()" becomes "localeGuardRestores"; lines that do not end in "()" are
    // dropped.
    for (const QByteArray& line : self.readAllStandardOutput().split('\n'))
        if (line.endsWith("()"))
            listed << line.trimmed().chopped(2);
    QVERIFY(listed.contains("shuffleRunsEveryTestFunctionOnce"));

    const QList<QByteArray> order = testorder::shuffledFunctions(*metaObject(), 1);
    // Sorted copies compare the content whatever the order; as lists they also show a name that is
    // missing or occurs twice.
    QList<QByteArray> sorted = order, want = listed;
    std::sort(sorted.begin(), sorted.end());
    std::sort(want.begin(), want.end());
    QCOMPARE(sorted, want);
    QCOMPARE(testorder::shuffledFunctions(*metaObject(), 1), order);
    // The seeds are fixed, so the outcome does not vary from run to run. With 12 functions there
    // are 12! = 479001600 orders, so a chance match is very unlikely.
    QVERIFY(testorder::shuffledFunctions(*metaObject(), 2) != order);
    QVERIFY(order != listed);
}

VELTRANE_GUITEST_MAIN(TestGuiSupport)
#include "tst_guitest.moc"
