// The settings file where the user may not read or write it. Root writes
// through permission bits, so this suite must run as an ordinary user;
// run-unprivileged.sh starts it as one when CTest runs as root.
#include "guitest.h"
#include "windowfixture.h"

#include "ui/controls/modellist.h"
#include "ui/controls/resultlabel.h"
#include "ui/controls/spinedit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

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
    void unreadableFileAtStart();
};

void PermissionsTest::initTestCase()
{
    QVERIFY2(::geteuid() != 0, "runs as root, which writes through permission bits: start it with run-unprivileged.sh");
    app::prepareApplication();
}

void PermissionsTest::closeWithUnwritableFile_data()
{
    QTest::addColumn<bool>("lockDirectory"); // else the file itself is read-only
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only directory") << true;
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
    if (lockDirectory)
        QVERIFY(QFile::setPermissions(directory, QFile::ReadOwner | QFile::ExeOwner));
    else
        QVERIFY(QFile::setPermissions(kSettingsFile, kReadOnly));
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

    if (lockDirectory)
        QVERIFY(QFile::setPermissions(directory, directoryPermissions));
    else
        QVERIFY(QFile::setPermissions(kSettingsFile, kReadWrite));
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=4\r\n\r\n"));
}

// A file that cannot be read: the error box comes before the window, which
// then starts as with no file at all.
void PermissionsTest::unreadableFileAtStart()
{
    guitest::ScratchDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(wt::writeFile(kSettingsFile, "[Main]\r\nModel=3\r\n[Other]\r\na=b\r\n"));
    QVERIFY(QFile::setPermissions(kSettingsFile, QFile::Permissions()));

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

    // Closing may not write over it either, until the user allows it; what
    // is written then is the empty store with the choice.
    BoxSeen atClose;
    watchdog.expectMessageBox(record(atClose));
    form.close();
    QTRY_COMPARE(watchdog.pendingExpectations(), 0);
    QCOMPARE(atClose.text, QStringLiteral("Cannot create file \"%1\". Permission denied.").arg(settingsPath()));
    QVERIFY(form.isVisible());

    QVERIFY(QFile::setPermissions(kSettingsFile, kReadWrite));
    QVERIFY(form.close());
    QCOMPARE(wt::readFile(kSettingsFile), QByteArray("[Main]\r\nModel=0\r\n\r\n"));
}

VELTRANE_GUITEST_MAIN(PermissionsTest)
#include "tst_permissions.moc"
