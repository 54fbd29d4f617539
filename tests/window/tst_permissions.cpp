// The settings file where the user may not read or write it. Root writes
// through permission bits, so this suite must run as an ordinary user;
// run_unprivileged starts it as one when CTest runs as root.
#include "guitest.h"
#include "windowfixture.h"

#include "ui/controls/modellist.h"
#include "ui/controls/resultlabel.h"
#include "ui/controls/spinedit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using wt::kSettingsFile;

namespace {

struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool mainWindowVisible = true;
};

std::function<void(QMessageBox*)> record(BoxSeen& seen)
{
    return [&seen](QMessageBox* box) {
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.mainWindowVisible = Form1 && Form1->isVisible();
    };
}

QString settingsPath()
{
    return QDir::currentPath() + QStringLiteral("/dravomet.ini");
}

constexpr QFile::Permissions kReadWrite = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
constexpr QFile::Permissions kReadOnly = QFile::ReadOwner | QFile::ReadUser;

} // namespace

class PermissionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void closeWithUnwritableFile_data();
    void closeWithUnwritableFile();
    void closeInReadOnlyDirectory();
    void closeUnderFileSizeLimit();
    void unreadableFileAtStart_data();
    void unreadableFileAtStart();
    void startedInRemovedFolder();
    void closeOverTheReadCap();
    void furtherSigtermRetriesTheClose_data();
    void furtherSigtermRetriesTheClose();
};

void PermissionsTest::initTestCase()
{
    QVERIFY2(::geteuid() != 0, "runs as root, which writes through permission bits: start it with run_unprivileged");
    app::prepareApplication();
}

void PermissionsTest::closeWithUnwritableFile_data()
{
    QTest::addColumn<bool>("lockDirectory"); // the file itself is read-only in both
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only directory and file") << true;
}

// A failed write keeps the window open and the choice in memory; each later
// close writes again, and once the file can be written the window closes.
void PermissionsTest::closeWithUnwritableFile()
{
    QFETCH(bool, lockDirectory);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    const QByteArray original("[Main]\r\nModel=3\r\n");
    QVERIFY(wt::writeFile(kSettingsFile, original));
    const QString directory = QDir::currentPath();
    const QFile::Permissions directoryPermissions = QFile::permissions(directory);
    QVERIFY(QFile::setPermissions(kSettingsFile, kReadOnly));
    if (lockDirectory)
        QVERIFY(QFile::setPermissions(directory, QFile::ReadOwner | QFile::ExeOwner));
    // Whatever happens below, the scratch directory must stay removable.
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(directory, directoryPermissions); });

    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    // Reading is allowed: Korvell T4 as remembered. Then the user picks T5.
    QCOMPARE(form.modelname->currentIndex(), 3);
    form.modelname->setFocus(Qt::TabFocusReason);
    wt::keyToFocus(Qt::Key_End);
    QCOMPARE(form.modelname->currentIndex(), 4);

    const QString message = QStringLiteral("Cannot create file \"%1\". Permission denied.").arg(settingsPath());
    for (int attempt = 1; attempt <= 2; ++attempt) {
        BoxSeen seen;
        watchdog.expectMessageBox(record(seen));
        if (attempt == 1) {
            form.close();
        } else {
            // File, Close from the keyboard this time. Without a window
            // manager nobody hands the activation back after the box.
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
            QTRY_VERIFY(form.File1->isVisible());
            QTest::keyClick(form.File1, Qt::Key_C);
        }
        QTRY_COMPARE(watchdog.pendingExpectations(), 0);
        QCOMPARE(seen.title, QStringLiteral("Veltrane"));
        QCOMPARE(seen.text, message);
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY2(form.isVisible(), "the window closed although the file was not written");
        QCOMPARE(wt::readFile(kSettingsFile), original);
    }
    QCOMPARE(form.modelname->currentIndex(), 4);

    // A writable file is written even where the directory is not.
    QVERIFY(QFile::setPermissions(kSettingsFile, kReadWrite));
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=4\r\n\r\n"));
}

// A writable file in a directory the user may not write: the close writes
// it in place, keeping the file itself and what else it holds.
void PermissionsTest::closeInReadOnlyDirectory()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(wt::writeFile(kSettingsFile, "[Other]\r\na = b\r\n[Main]\r\nModel=1\r\n"));
    const QString directory = QDir::currentPath();
    const QFile::Permissions directoryPermissions = QFile::permissions(directory);
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(directory, directoryPermissions); });
    QVERIFY(QFile::setPermissions(directory, QFile::ReadOwner | QFile::ExeOwner));
    struct stat before {};
    QCOMPARE(::stat("dravomet.ini", &before), 0);

    guitest::ModalWatchdog watchdog; // any box fails the test
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();
    QCOMPARE(form.modelname->currentIndex(), 1);
    form.modelname->setFocus(Qt::TabFocusReason);
    wt::keyToFocus(Qt::Key_End);

    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Other]\r\na=b\r\n\r\n[Main]\r\nModel=4\r\n\r\n"));
    struct stat after {};
    QCOMPARE(::stat("dravomet.ini", &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{kSettingsFile});
}

// A file size limit is an ordinary failure with its reason: the program
// is not killed, the old file stays whole and nothing is left beside it.
void PermissionsTest::closeUnderFileSizeLimit()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    const QByteArray original("[Main]\r\nModel=3\r\n");
    QVERIFY(wt::writeFile(kSettingsFile, original));

    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &saved); });
    const rlimit tiny {8, saved.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tiny), 0);

    BoxSeen seen;
    watchdog.expectMessageBox(record(seen));
    form.close();
    QTRY_COMPARE(watchdog.pendingExpectations(), 0);
    QCOMPARE(seen.text, QStringLiteral("Cannot create file \"%1\". File too large.").arg(settingsPath()));
    QVERIFY(form.isVisible());
    QCOMPARE(wt::readFile(kSettingsFile), original);
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{kSettingsFile});

    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    QVERIFY(form.close());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=3\r\n\r\n"));
}

void PermissionsTest::unreadableFileAtStart_data()
{
    QTest::addColumn<bool>("readableAtClose");
    QTest::newRow("still unreadable at close") << false;
    QTest::newRow("readable at close") << true;
}

// A file that cannot be read: the error box comes before the window, which
// then starts as with no file at all. The close never writes over it blind.
void PermissionsTest::unreadableFileAtStart()
{
    QFETCH(bool, readableAtClose);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    const QByteArray original("[Main]\r\nModel=3\r\n[Other]\r\na=b\r\n");
    QVERIFY(wt::writeFile(kSettingsFile, original));
    QVERIFY(QFile::setPermissions(kSettingsFile, QFile::WriteOwner | QFile::WriteUser));

    guitest::ModalWatchdog watchdog;
    BoxSeen atStart;
    watchdog.expectMessageBox(record(atStart));
    wt::Program program;
    QCOMPARE(watchdog.pendingExpectations(), 0);
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    QCOMPARE(atStart.title, QStringLiteral("Veltrane"));
    QCOMPARE(atStart.text, QStringLiteral("Cannot open file \"%1\". Permission denied.").arg(settingsPath()));
    QCOMPARE(atStart.icon, QMessageBox::Critical);
    QCOMPARE(atStart.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!atStart.mainWindowVisible);

    // An empty store: Korvell T1, as on a first start.
    QCOMPARE(form.modelname->currentIndex(), 0);
    QCOMPARE(form.reartiresize->editor()->text(), QStringLiteral("61.0"));
    QCOMPARE(form.finalratio->text(), QStringLiteral("0.998137108792847"));

    // The close reads the file again: what it holds is kept with the choice,
    // or, still unreadable, it is left alone. Either way the window closes
    // without a box (the watchdog fails the test on any).
    form.modelname->setFocus(Qt::TabFocusReason);
    wt::keyToFocus(Qt::Key_Down);
    QCOMPARE(form.modelname->currentIndex(), 1);
    if (readableAtClose)
        QVERIFY(QFile::setPermissions(kSettingsFile, kReadWrite));
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());

    QVERIFY(QFile::setPermissions(kSettingsFile, kReadWrite));
    QCOMPARE(wt::readFile(kSettingsFile),
             readableAtClose ? QByteArray("[Main]\r\nModel=1\r\n\r\n[Other]\r\na=b\r\n\r\n") : original);
}

// A working folder removed before the start: said like a file that cannot be
// read, and the window closes without writing, even once a folder of that
// name is back.
void PermissionsTest::startedInRemovedFolder()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    const QString gone = QDir(dir.path()).canonicalPath() + QStringLiteral("/gone");
    QVERIFY(QDir().mkdir(gone));
    QVERIFY(QDir::setCurrent(gone));
    QCOMPARE(::rmdir(QFile::encodeName(gone).constData()), 0);

    guitest::ModalWatchdog watchdog;
    BoxSeen atStart;
    watchdog.expectMessageBox(record(atStart));
    wt::Program program;
    QCOMPARE(watchdog.pendingExpectations(), 0);
    QVERIFY(program.isUp());
    TForm1& form = program.form();
    QCOMPARE(atStart.text, QStringLiteral("Cannot open file \"%1/dravomet.ini\". No such file or directory.").arg(gone));
    QCOMPARE(atStart.icon, QMessageBox::Critical);
    QCOMPARE(form.modelname->currentIndex(), 0);
    QCOMPARE(form.finalratio->text(), QStringLiteral("0.998137108792847"));

    QVERIFY(QDir().mkdir(gone));
    QVERIFY(form.close()); // no box: the watchdog fails the test on any
    QVERIFY(!form.isVisible());
    QVERIFY(QDir(gone).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A file the program could read that would be over the read cap when
// written back: the close says so and writes nothing, the window stays.
// Cut down by hand, the file is read again and the next close writes.
void PermissionsTest::closeOverTheReadCap()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    // Written back it is 4 MiB and one byte; as it stands, 8 bytes under.
    const QByteArray original = QByteArray("[Main]\nModel=3\n[Big]\nx=") + QByteArray((4 << 20) - 31, 'f') + "\n";
    QVERIFY(wt::writeFile(kSettingsFile, original));

    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();
    QCOMPARE(form.modelname->currentIndex(), 3);

    BoxSeen seen;
    watchdog.expectMessageBox(record(seen));
    form.close();
    QTRY_COMPARE(watchdog.pendingExpectations(), 0);
    QCOMPARE(seen.text, QStringLiteral("Cannot create file \"%1\". File too large for a settings file, over 4 MiB.")
                            .arg(settingsPath()));
    QVERIFY(form.isVisible());
    QVERIFY(wt::readFile(kSettingsFile) == original);

    QVERIFY(wt::writeFile(kSettingsFile, "[Main]\nModel=1\n[Big]\nx=cut\n"));
    QVERIFY(form.close());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=3\r\n\r\n[Big]\r\nx=cut\r\n\r\n"));
}

void PermissionsTest::furtherSigtermRetriesTheClose_data()
{
    QTest::addColumn<bool>("writableAtRetry");
    QTest::newRow("writable by then: the program ends") << true;
    QTest::newRow("still read-only: the box again") << false;
}

// SIGTERM closes as any close does, so a read-only file brings up the error
// box. A further SIGTERM while it is up takes the box away and writes again:
// an unattended shutdown ends as soon as the file can be written, and
// otherwise the box comes back for whoever is there.
void PermissionsTest::furtherSigtermRetriesTheClose()
{
    QFETCH(bool, writableAtRetry);

    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    const QByteArray original("[Main]\r\nModel=3\r\n");
    QVERIFY(wt::writeFile(kSettingsFile, original));
    QVERIFY(QFile::setPermissions(kSettingsFile, kReadOnly));

    guitest::ModalWatchdog watchdog;
    wt::Program program;
    QVERIFY(program.isUp());
    TForm1& form = program.form();

    bool boxWentAway = false;
    watchdog.expectMessageBox([&](QMessageBox* box) {
        QPointer<QMessageBox> guard(box);
        if (writableAtRetry)
            QFile::setPermissions(kSettingsFile, kReadWrite);
        ::raise(SIGTERM);
        QElapsedTimer waited;
        waited.start();
        while (guard && guard->isVisible() && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        boxWentAway = !guard || !guard->isVisible();
    });
    BoxSeen again;
    if (!writableAtRetry)
        watchdog.expectMessageBox(record(again));
    QCOMPARE(::raise(SIGTERM), 0);
    QTRY_COMPARE_WITH_TIMEOUT(watchdog.pendingExpectations(), 0, 10000);
    QVERIFY(boxWentAway);
    if (writableAtRetry) {
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=3\r\n\r\n"));
    } else {
        QCOMPARE(again.text, QStringLiteral("Cannot create file \"%1\". Permission denied.").arg(settingsPath()));
        QVERIFY(form.isVisible());
        QCOMPARE(wt::readFile(kSettingsFile), original);
        // Once the file can be written, the next SIGTERM ends it.
        QVERIFY(QFile::setPermissions(kSettingsFile, kReadWrite));
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=3\r\n\r\n"));
    }
}

VELTRANE_GUITEST_MAIN(PermissionsTest)
#include "tst_permissions.moc"
