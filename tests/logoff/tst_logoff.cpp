// The desktop session's log-off, end to end: the program runs on a private X
// display as a client of a real session manager (the X session management
// protocol over ICE), which asks it to save and end as a log-off does. As
// root the program runs as "nobody", so that a read-only file is read-only.
#include "sessionmanager.h"
#include "xdesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMainTitle = QStringLiteral("Veltrane v1.1");
const QString kErrorTitle = QStringLiteral("Veltrane");

// The user the program runs as: "nobody" when the test runs as root.
struct RunAs {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    bool drop = false;
};

RunAs runAs()
{
    RunAs who;
    if (::geteuid() != 0)
        return who;
    if (const passwd* pw = ::getpwnam("nobody")) {
        who.uid = pw->pw_uid;
        who.gid = pw->pw_gid;
        who.drop = true;
    }
    return who;
}

bool writeText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<unreadable>");
}

// The program in a working directory of its own, started as the desktop
// starts it: on the display, with the session manager named in its
// environment.
class Program {
public:
    Program(const QString& display, const QString& sessionManager, const QByteArray& settings)
    {
        const RunAs who = runAs();
        const QString work = dir_.path();
        const QString program = work + QStringLiteral("/veltrane");
        // The build tree may lie where "nobody" cannot reach: run a copy.
        ok_ = QFile::copy(QStringLiteral(VELTRANE_PROGRAM), program)
            && QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                   | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)
            && QDir(work).mkpath(QStringLiteral("run")) && QDir(work).mkpath(QStringLiteral("home"));
        if (!settings.isEmpty())
            ok_ = ok_ && writeText(settingsPath(), settings);
        for (const QString& path : {work, work + QStringLiteral("/run"), work + QStringLiteral("/home"), settingsPath()})
            if (QFile::exists(path) && ::chown(QFile::encodeName(path).constData(), who.uid, who.gid) != 0)
                ok_ = false;
        ::chmod(QFile::encodeName(work).constData(), 0755);
        ::chmod(QFile::encodeName(work + QStringLiteral("/run")).constData(), 0700);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("SESSION_MANAGER"), sessionManager);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), work + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), work + QStringLiteral("/run"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // A sanitizer build names its suppressions by a path "nobody" may not read.
        QString lsan = env.value(QStringLiteral("LSAN_OPTIONS"));
        static const QRegularExpression supp(QStringLiteral("suppressions=([^:]*)"));
        const QRegularExpressionMatch m = supp.match(lsan);
        if (m.hasMatch() && QFile::exists(m.captured(1))) {
            const QString copy = work + QStringLiteral("/lsan.supp");
            QFile::copy(m.captured(1), copy);
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            lsan.replace(m.capturedStart(1), m.capturedLength(1), copy);
            env.insert(QStringLiteral("LSAN_OPTIONS"), lsan);
        }
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(work);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        if (who.drop) {
            process_.setChildProcessModifier([who] {
                // Only async-signal-safe calls between fork and exec.
                if (::setgroups(0, nullptr) != 0 || ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0)
                    ::_exit(126);
            });
        }
        if (ok_) {
            process_.start(program, {});
            ok_ = process_.waitForStarted(10000);
        }
    }

    ~Program()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool started() const { return ok_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    QProcess& process() { return process_; }
    QString settingsPath() const { return dir_.path() + QStringLiteral("/dravomet.ini"); }
    // What the program printed, for failure messages.
    QString output() { return QString::fromLocal8Bit(process_.readAll()); }

private:
    QTemporaryDir dir_;
    QProcess process_;
    bool ok_ = false;
};

void makeReadOnly(const QString& path, bool readOnly)
{
    ::chmod(QFile::encodeName(path).constData(), readOnly ? 0444 : 0644);
}

} // namespace

class LogOffTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A client that goes away mid-message must not end the manager.
        ::signal(SIGPIPE, SIG_IGN);
        x_ = std::make_unique<xdesktop::XServer>();
        QVERIFY2(x_->isRunning(), qPrintable(x_->error()));
        QVERIFY2(manager_.listen(), qPrintable(manager_.error()));
        client_ = std::make_unique<xdesktop::Client>(x_->display());
        QVERIFY2(client_->isConnected(), qPrintable(x_->display()));
    }
    void cleanupTestCase()
    {
        client_.reset();
        x_.reset();
    }
    void init() { manager_.clearLog(); }

    void logOffWritesAndEnds_data();
    void logOffWritesAndEnds();
    void unwritableFileCancelsLogOff();

private:
    // Waits for the program to end while the manager keeps answering it.
    static bool ended(Program& program)
    {
        return xdesktop::waitFor([&] { return !program.running(); }, 20000);
    }

    // Starts the program and waits until it has registered with the manager
    // and its window is up.
    bool bringUp(Program& program)
    {
        if (!program.started())
            return false;
        return xdesktop::waitFor([&] {
            return !program.running()
                || (manager_.clients() == 1 && !client_->windowsNamed(kMainTitle).empty());
        }, 20000) && program.running();
    }

    std::unique_ptr<xdesktop::XServer> x_;
    TestSessionManager manager_;
    std::unique_ptr<xdesktop::Client> client_;
};

void LogOffTest::logOffWritesAndEnds_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("first run, no file") << QByteArray() << QByteArray("[Main]\r\nModel=0\r\n\r\n");
    // The comment goes, the model stays, other sections stay.
    QTest::newRow("remembered model, hand-made lines")
        << QByteArray("; mine\r\n[Main]\r\nModel=3\r\n[Other]\r\nKey=1\r\n")
        << QByteArray("[Main]\r\nModel=3\r\n\r\n[Other]\r\nKey=1\r\n\r\n");
}

// The manager asks the program to save and end: it writes the file, says it
// has saved, and ends when told to die.
void LogOffTest::logOffWritesAndEnds()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    Program program(x_->display(), manager_.address(), before);
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    manager_.clearLog();

    manager_.logOff();
    QVERIFY2(ended(program), qPrintable(manager_.log().join(QLatin1String(", "))));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(readText(program.settingsPath()), after);
    xdesktop::waitFor([&] { return manager_.clients() == 0; }, 5000);
    QCOMPARE(manager_.log(), QStringList({"save-yourself", "save-yourself-done success", "die", "close-connection"}));
}

// A file the program may not write: it asks the manager to let it speak,
// shows the error box, calls the log-off off and keeps running with its
// window. Once the file can be written, the next log-off ends it.
void LogOffTest::unwritableFileCancelsLogOff()
{
    const QByteArray before("[Main]\r\nModel=2\r\n");
    Program program(x_->display(), manager_.address(), before);
    makeReadOnly(program.settingsPath(), true);
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    manager_.clearLog();

    manager_.logOff();
    QVERIFY2(xdesktop::waitFor([&] { return !client_->windowsNamed(kErrorTitle).empty(); }, 20000),
             qPrintable(manager_.log().join(QLatin1String(", ")) + QLatin1Char('\n') + program.output()));
    // The box came up only after the manager let the program interact.
    QCOMPARE(manager_.log(), QStringList({"save-yourself", "interact-request error", "interact"}));
    QCOMPARE(readText(program.settingsPath()), before);

    for (xdesktop::Window box : client_->windowsNamed(kErrorTitle))
        client_->requestClose(box);
    QVERIFY2(xdesktop::waitFor([&] { return manager_.log().size() >= 6; }, 20000),
             qPrintable(manager_.log().join(QLatin1String(", "))));
    QCOMPARE(manager_.log(), QStringList({"save-yourself", "interact-request error", "interact", "interact-done cancel",
                                          "shutdown-cancelled", "save-yourself-done failure"}));
    // Still running, with its window, and still a client of the session.
    QTest::qWait(500);
    QVERIFY(program.running());
    QCOMPARE(client_->windowsNamed(kMainTitle).size(), std::size_t(1));
    QVERIFY(client_->windowsNamed(kErrorTitle).empty());
    QCOMPARE(manager_.clients(), 1);
    QCOMPARE(readText(program.settingsPath()), before);

    makeReadOnly(program.settingsPath(), false);
    manager_.clearLog();
    manager_.logOff();
    QVERIFY2(ended(program), qPrintable(manager_.log().join(QLatin1String(", "))));
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(readText(program.settingsPath()), QByteArray("[Main]\r\nModel=2\r\n\r\n"));
    xdesktop::waitFor([&] { return manager_.clients() == 0; }, 5000);
    QCOMPARE(manager_.log(), QStringList({"save-yourself", "save-yourself-done success", "die", "close-connection"}));
}

QTEST_GUILESS_MAIN(LogOffTest)
#include "tst_logoff.moc"
