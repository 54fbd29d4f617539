// The desktop session's log-off, end to end: the program runs on a private X
// display as a client of a real session manager (the X session management
// protocol over ICE), which asks it to save and end as a log-off does, with
// or without leave to speak, or goes away. As root the program runs as
// "nobody", so that a read-only file is read-only.
#include "sessionmanager.h"
#include "testorder.h"
#include "unprivileged.h"
#include "xdesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <X11/SM/SM.h>

#include <csignal>
#include <grp.h>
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
    if (!unprivileged::isRoot())
        return who;
    who.uid = unprivileged::nobody().uid;
    who.gid = unprivileged::nobody().gid;
    who.drop = true;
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
    Program(const QString& display, const QString& sessionManager, const QByteArray& settings,
            const QString& folderPattern = QStringLiteral("veltrane-logoff-XXXXXX"))
        : dir_(QDir::tempPath() + QLatin1Char('/') + folderPattern)
    {
        const RunAs who = runAs();
        const QString work = folder();
        // The build tree may lie where "nobody" cannot reach: run a copy,
        // from a folder of its own as an installed program is.
        const QString program = bin_.filePath(QStringLiteral("veltrane"));
        ::chmod(QFile::encodeName(bin_.path()).constData(), 0755);
        ok_ = dir_.isValid() && bin_.isValid() && QFile::copy(QStringLiteral(VELTRANE_PROGRAM), program)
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
            // Options are split at blanks, and the work folder may hold one.
            const QString copy = QDir::tempPath() + QStringLiteral("/veltrane-logoff-%1.supp")
                                                        .arg(QCoreApplication::applicationPid());
            QFile::remove(copy);
            QFile::copy(m.captured(1), copy);
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            lsan.replace(m.capturedStart(1), m.capturedLength(1), copy);
            env.insert(QStringLiteral("LSAN_OPTIONS"), lsan);
        }
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        if (who.drop) {
            process_.setChildProcessModifier([who] {
                // Only async-signal-safe calls between fork and exec.
                if (!unprivileged::become({who.uid, who.gid}))
                    ::_exit(126);
            });
        }
        if (ok_)
            ok_ = start({program}, work);
    }

    ~Program()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Starts `command` from the folder `from` as the same user, as a session
    // manager runs a restart command; the last run must have ended.
    bool start(const QStringList& command, const QString& from)
    {
        if (command.isEmpty() || process_.state() != QProcess::NotRunning)
            return false;
        process_.setWorkingDirectory(from);
        process_.start(command.first(), command.mid(1));
        return process_.waitForStarted(10000);
    }

    bool started() const { return ok_; }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    QProcess& process() { return process_; }
    QString folder() const { return dir_.path(); }
    QString settingsPath() const { return folder() + QStringLiteral("/dravomet.ini"); }
    bool signal(int number) { return running() && ::kill(static_cast<pid_t>(process_.processId()), number) == 0; }
    // The working directory the running program has.
    QString workingDirectory() const
    {
        return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(process_.processId())).symLinkTarget();
    }
    // Processor time used so far, user and system, in seconds.
    double processorSeconds() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = stat.readAll();
        // Fields after the command name, which ends with the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return -1;
        return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    // What the program printed, for failure messages.
    QString output() { return QString::fromLocal8Bit(process_.readAll()); }

private:
    QTemporaryDir dir_;
    QTemporaryDir bin_;
    QProcess process_;
    bool ok_ = false;
};

void makeReadOnly(const QString& path, bool readOnly)
{
    ::chmod(QFile::encodeName(path).constData(), readOnly ? 0444 : 0644);
}

// The file as the program writes it, with `model` chosen.
QByteArray written(int model)
{
    return "[Main]\r\nModel=" + QByteArray::number(model) + "\r\n\r\n";
}

using Save = TestSessionManager::Save;

Save saveOf(int saveType, int interactStyle)
{
    Save save;
    save.saveType = saveType;
    save.interactStyle = interactStyle;
    return save;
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
    void checkpointWritesAndGoesOn();
    void unwritableFileCancelsLogOff_data();
    void unwritableFileCancelsLogOff();
    void noLeaveToSpeakNoBox_data();
    void noLeaveToSpeakNoBox();
    void dieAfterRefusedSave_data();
    void dieAfterRefusedSave();
    void dieWhileTheBoxIsUp();
    void managersSigterm_data();
    void managersSigterm();
    void managerKilled_data();
    void managerKilled();
    void restoreStartsInItsFolder();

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

    bool logged(int lines) { return xdesktop::waitFor([&] { return manager_.log().size() >= lines; }, 20000); }
    QString said() const { return manager_.log().join(QLatin1String(", ")); }
    bool boxUp() { return !client_->windowsNamed(kErrorTitle).empty(); }
    void closeBoxes()
    {
        for (xdesktop::Window box : client_->windowsNamed(kErrorTitle))
            client_->requestClose(box);
    }
    void closeMainWindow()
    {
        for (xdesktop::Window w : client_->windowsNamed(kMainTitle))
            client_->requestClose(w);
    }
    // The user closes the window once the file can be written: it ends.
    void closesOnceWritable(Program& program, int model);

    std::unique_ptr<xdesktop::XServer> x_;
    TestSessionManager manager_;
    std::unique_ptr<xdesktop::Client> client_;
};

void LogOffTest::closesOnceWritable(Program& program, int model)
{
    makeReadOnly(program.settingsPath(), false);
    closeMainWindow();
    QVERIFY2(ended(program), qPrintable(program.output()));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.process().exitCode() == 0, qPrintable(program.output()));
    QCOMPARE(readText(program.settingsPath()), written(model));
}

void LogOffTest::logOffWritesAndEnds_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<Save>("save");
    const Save usual;
    QTest::newRow("first run, no file") << QByteArray() << written(0) << usual;
    // The comment goes, the model stays, other sections stay.
    QTest::newRow("remembered model, hand-made lines")
        << QByteArray("; mine\r\n[Main]\r\nModel=3\r\n[Other]\r\nKey=1\r\n")
        << QByteArray("[Main]\r\nModel=3\r\n\r\n[Other]\r\nKey=1\r\n\r\n") << usual;
    // Whatever the manager grants and asks for, the file is written.
    const QByteArray model2("[Main]\r\nModel=2\r\n");
    QTest::newRow("interact errors") << model2 << written(2) << saveOf(SmSaveBoth, SmInteractStyleErrors);
    QTest::newRow("interact none") << model2 << written(2) << saveOf(SmSaveBoth, SmInteractStyleNone);
    QTest::newRow("local save, interact none") << model2 << written(2) << saveOf(SmSaveLocal, SmInteractStyleNone);
    QTest::newRow("global save") << model2 << written(2) << saveOf(SmSaveGlobal, SmInteractStyleAny);
}

// The manager asks the program to save and end: it writes the file, says it
// has saved, and ends when told to die.
void LogOffTest::logOffWritesAndEnds()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(Save, save);

    Program program(x_->display(), manager_.address(), before);
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    manager_.clearLog();

    manager_.logOff(save);
    QVERIFY2(ended(program), qPrintable(said()));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(readText(program.settingsPath()), after);
    xdesktop::waitFor([&] { return manager_.clients() == 0; }, 5000);
    QCOMPARE(manager_.log(), QStringList({"save-yourself", "save-yourself-done success", "die", "close-connection"}));
}

// A checkpoint (no log-off) of the program's state writes the file as it
// stands and the program goes on.
void LogOffTest::checkpointWritesAndGoesOn()
{
    Program program(x_->display(), manager_.address(), "[Main]\nModel=1\n");
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    manager_.clearLog();

    Save checkpoint = saveOf(SmSaveLocal, SmInteractStyleNone);
    checkpoint.shutdown = false;
    manager_.logOff(checkpoint);
    QVERIFY2(logged(3), qPrintable(said()));
    QCOMPARE(manager_.log(), QStringList({"save-yourself", "save-yourself-done success", "save-complete"}));
    QCOMPARE(readText(program.settingsPath()), written(1));
    QVERIFY(program.running());
    QCOMPARE(manager_.clients(), 1);
}

void LogOffTest::unwritableFileCancelsLogOff_data()
{
    QTest::addColumn<Save>("save");
    QTest::newRow("interact any") << saveOf(SmSaveBoth, SmInteractStyleAny);
    QTest::newRow("interact errors") << saveOf(SmSaveBoth, SmInteractStyleErrors);
    QTest::newRow("local save, interact errors") << saveOf(SmSaveLocal, SmInteractStyleErrors);
}

// A file the program may not write: it asks the manager to let it speak,
// shows the error box, calls the log-off off and keeps running with its
// window. Once the file can be written, the next log-off ends it.
void LogOffTest::unwritableFileCancelsLogOff()
{
    QFETCH(Save, save);
    const QByteArray before("[Main]\r\nModel=2\r\n");
    Program program(x_->display(), manager_.address(), before);
    makeReadOnly(program.settingsPath(), true);
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    manager_.clearLog();

    manager_.logOff(save);
    QVERIFY2(xdesktop::waitFor([&] { return boxUp(); }, 20000), qPrintable(said() + QLatin1Char('\n') + program.output()));
    // The box came up only after the manager let the program interact.
    QCOMPARE(manager_.log(), QStringList({"save-yourself", "interact-request error", "interact"}));
    QCOMPARE(readText(program.settingsPath()), before);

    closeBoxes();
    QVERIFY2(logged(6), qPrintable(said()));
    QCOMPARE(manager_.log(), QStringList({"save-yourself", "interact-request error", "interact", "interact-done cancel",
                                          "shutdown-cancelled", "save-yourself-done failure"}));
    // Still running, with its window, and still a client of the session.
    QVERIFY(xdesktop::waitFor([&] { return !boxUp(); }, 20000));
    QVERIFY(program.running());
    QCOMPARE(client_->windowsNamed(kMainTitle).size(), std::size_t(1));
    QCOMPARE(manager_.clients(), 1);
    QCOMPARE(readText(program.settingsPath()), before);

    makeReadOnly(program.settingsPath(), false);
    manager_.clearLog();
    manager_.logOff(save);
    QVERIFY2(ended(program), qPrintable(said()));
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(readText(program.settingsPath()), written(2));
    xdesktop::waitFor([&] { return manager_.clients() == 0; }, 5000);
    QCOMPARE(manager_.log(), QStringList({"save-yourself", "save-yourself-done success", "die", "close-connection"}));
}

void LogOffTest::noLeaveToSpeakNoBox_data()
{
    QTest::addColumn<Save>("save");
    QTest::newRow("interact none") << saveOf(SmSaveBoth, SmInteractStyleNone);
    QTest::newRow("local save, interact none") << saveOf(SmSaveLocal, SmInteractStyleNone);
    QTest::newRow("global save, interact none") << saveOf(SmSaveGlobal, SmInteractStyleNone);
}

// Without leave to speak a failed write shows no box: the program reports
// that it could not save, the log-off is called off, and the program keeps
// running. The user's next close tells why, and ends it once the file can
// be written.
void LogOffTest::noLeaveToSpeakNoBox()
{
    QFETCH(Save, save);
    const QByteArray before("[Main]\r\nModel=1\r\n");
    Program program(x_->display(), manager_.address(), before);
    makeReadOnly(program.settingsPath(), true);
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    manager_.clearLog();

    manager_.logOff(save);
    QVERIFY2(logged(3), qPrintable(said() + QLatin1Char('\n') + program.output()));
    // A box shown while saving would have held the answer back until closed.
    QCOMPARE(manager_.log(), QStringList({"save-yourself", "save-yourself-done failure", "shutdown-cancelled"}));
    QVERIFY(!boxUp());
    QVERIFY(program.running());
    QCOMPARE(manager_.clients(), 1);
    QCOMPARE(readText(program.settingsPath()), before);

    closeMainWindow();
    QVERIFY2(xdesktop::waitFor([&] { return boxUp(); }, 20000), qPrintable(program.output()));
    closeBoxes();
    QVERIFY(xdesktop::waitFor([&] { return !boxUp(); }, 20000));
    QVERIFY(program.running());
    closesOnceWritable(program, 1);
}

void LogOffTest::dieAfterRefusedSave_data()
{
    QTest::addColumn<Save>("save");
    QTest::addColumn<bool>("writableAtDie");
    for (const bool writable : {false, true}) {
        const char* const at = writable ? ", writable at Die" : "";
        Save both = saveOf(SmSaveBoth, SmInteractStyleNone);
        both.dieAfterFailure = true;
        QTest::addRow("interact none%s", at) << both << writable;
        Save local = saveOf(SmSaveLocal, SmInteractStyleNone);
        local.dieAfterFailure = true;
        QTest::addRow("local save%s", at) << local << writable;
    }
}

// The manager ends the session although the program could not save (a user
// who logs off anyway): the program never claims a save it did not make,
// writes once more at Die if it now can, and ends at once without a box.
void LogOffTest::dieAfterRefusedSave()
{
    QFETCH(Save, save);
    QFETCH(bool, writableAtDie);
    const QByteArray before("[Main]\r\nModel=4\r\n");
    Program program(x_->display(), manager_.address(), before);
    makeReadOnly(program.settingsPath(), true);
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    manager_.clearLog();

    save.holdAfterSave = writableAtDie;
    manager_.logOff(save);
    if (writableAtDie) {
        QVERIFY2(logged(2), qPrintable(said()));
        makeReadOnly(program.settingsPath(), false);
        manager_.die();
    }
    QVERIFY2(ended(program), qPrintable(said() + QLatin1Char('\n') + program.output()));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(readText(program.settingsPath()), writableAtDie ? written(4) : before);
    xdesktop::waitFor([&] { return manager_.clients() == 0; }, 5000);
    QCOMPARE(manager_.log(), QStringList({"save-yourself", "save-yourself-done failure", "die", "close-connection"}));
}

// The manager let the program speak, but ends the session while its box is
// still up: Die is answered at once, the box goes with the program.
void LogOffTest::dieWhileTheBoxIsUp()
{
    const QByteArray before("[Main]\r\nModel=3\r\n");
    Program program(x_->display(), manager_.address(), before);
    makeReadOnly(program.settingsPath(), true);
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    manager_.clearLog();

    manager_.logOff(saveOf(SmSaveBoth, SmInteractStyleErrors));
    QVERIFY2(xdesktop::waitFor([&] { return boxUp(); }, 20000), qPrintable(said()));
    manager_.die();
    QVERIFY2(ended(program), qPrintable(said() + QLatin1Char('\n') + program.output()));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(readText(program.settingsPath()), before);
}

void LogOffTest::managersSigterm_data()
{
    QTest::addColumn<bool>("readOnlyAtSave");
    QTest::addColumn<bool>("readOnlyAtSigterm");
    QTest::newRow("after a save") << false << false;
    QTest::newRow("after a refused save, writable since") << true << false;
    QTest::newRow("still read-only: the box, then a further SIGTERM") << true << true;
}

// Some managers end their clients with SIGTERM instead of Die. The program
// closes as on any close: it writes the file and ends. A file still
// read-only brings up the close's error box, and a further SIGTERM tries
// again, so an unattended shutdown never waits for a person once the file
// can be written.
void LogOffTest::managersSigterm()
{
    QFETCH(bool, readOnlyAtSave);
    QFETCH(bool, readOnlyAtSigterm);
    const QByteArray before("[Main]\r\nModel=2\r\n");
    Program program(x_->display(), manager_.address(), before);
    makeReadOnly(program.settingsPath(), readOnlyAtSave);
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    manager_.clearLog();

    Save save = saveOf(SmSaveBoth, SmInteractStyleNone);
    save.holdAfterSave = true;
    manager_.logOff(save);
    QVERIFY2(logged(2), qPrintable(said()));
    QCOMPARE(manager_.log(), QStringList({"save-yourself", readOnlyAtSave ? "save-yourself-done failure"
                                                                          : "save-yourself-done success"}));

    makeReadOnly(program.settingsPath(), readOnlyAtSigterm);
    QVERIFY(program.signal(SIGTERM));
    if (readOnlyAtSigterm) {
        QVERIFY2(xdesktop::waitFor([&] { return boxUp() || !program.running(); }, 20000), qPrintable(program.output()));
        QVERIFY(program.running());
        QCOMPARE(readText(program.settingsPath()), before);
        makeReadOnly(program.settingsPath(), false);
        QVERIFY(program.signal(SIGTERM));
    }
    QVERIFY2(ended(program), qPrintable(program.output()));
    QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(readText(program.settingsPath()), written(2));
}

void LogOffTest::managerKilled_data()
{
    QTest::addColumn<bool>("whileAsking");
    QTest::newRow("between log-offs") << false;
    QTest::newRow("while the program asks to speak") << true;
}

// The manager goes away, killed: the program does not end with it. It saves
// and goes on running, idle, and a close later ends it as usual. Killed
// while the program waits for leave to speak, it shows no box: nobody
// granted one.
void LogOffTest::managerKilled()
{
    QFETCH(bool, whileAsking);
    const QByteArray before("[Main]\nModel=3\n");
    Program program(x_->display(), manager_.address(), before);
    makeReadOnly(program.settingsPath(), whileAsking);
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    manager_.clearLog();

    if (whileAsking) {
        Save save = saveOf(SmSaveBoth, SmInteractStyleErrors);
        save.grantInteraction = false;
        manager_.logOff(save);
        QVERIFY2(logged(2), qPrintable(said()));
        QCOMPARE(manager_.log(), QStringList({"save-yourself", "interact-request error"}));
    }
    manager_.vanish();
    // The save that follows the loss, where the file can be written.
    if (!whileAsking)
        QVERIFY2(xdesktop::waitFor([&] { return readText(program.settingsPath()) == written(3); }, 20000),
                 readText(program.settingsPath()).constData());
    const double before1 = program.processorSeconds();
    QTest::qWait(1000);
    // Still there, and not spinning on the dead connection.
    QVERIFY2(program.running(), qPrintable(program.output()));
    const double used = program.processorSeconds() - before1;
    QVERIFY2(used >= 0 && used < 0.3, qPrintable(QStringLiteral("%1 s of processor time in 1 s").arg(used)));
    QCOMPARE(client_->windowsNamed(kMainTitle).size(), std::size_t(1));
    QVERIFY(!boxUp());
    if (whileAsking)
        QCOMPARE(readText(program.settingsPath()), before);

    closesOnceWritable(program, 3);
}

// The restart command the program gives the manager starts it again in the
// folder it ran in, wherever the manager runs it from, so the restored
// program reads and writes the same settings file. The folder's name is
// not plain ASCII.
void LogOffTest::restoreStartsInItsFolder()
{
    Program program(x_->display(), manager_.address(), "[Main]\r\nModel=3\r\n",
                    QStringLiteral("veltrane-Zürich Rennstrecke-XXXXXX"));
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    const QString folder = program.folder();
    manager_.logOff();
    QVERIFY2(ended(program), qPrintable(said()));
    QCOMPARE(readText(program.settingsPath()), written(3));

    const QStringList command = manager_.restartCommand();
    QVERIFY2(command.size() >= 4, qPrintable(command.join(QLatin1Char(' '))));
    QCOMPARE(command.mid(0, 2), QStringList({"env", "-C"}));
    QCOMPARE(QDir::cleanPath(command.at(2)), folder);
    QVERIFY2(command.contains(QStringLiteral("-session")), qPrintable(command.join(QLatin1Char(' '))));

    // Changed between sessions: the restored program must read this one.
    QVERIFY(writeText(program.settingsPath(), "[Main]\nModel=4\n"));
    QTemporaryDir managersFolder;
    QVERIFY(managersFolder.isValid());
    manager_.clearLog();
    QVERIFY(program.start(command, managersFolder.path()));
    QVERIFY2(bringUp(program), qPrintable(program.output()));
    QCOMPARE(program.workingDirectory(), folder);
    manager_.logOff();
    QVERIFY2(ended(program), qPrintable(said()));
    QCOMPARE(program.process().exitCode(), 0);
    QCOMPARE(readText(program.settingsPath()), written(4));
    QVERIFY(!QFile::exists(managersFolder.filePath(QStringLiteral("dravomet.ini"))));
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    LogOffTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return testorder::run(test, argc, argv);
}
#include "tst_logoff.moc"
