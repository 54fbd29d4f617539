#include "sessionend.h"

#include "ui/garage/garagewindow.h"
#include "ui/windows/errorbox.h"
#include "ui/windows/form1.h"
#include "ui/windows/form2.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>
#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void onTerminate(int)
{
    // Only async-signal-safe work here: wake the event loop.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// The session manager's connection broke: the manager is gone.
bool sessionLost = false;
TForm1* sessionWindow = nullptr;

// Writes the file as a close would, without a box: nobody may be there to
// read one. A failure is told at the next close, which writes again.
void saveUnattended(TForm1& form)
{
    bool canClose = true;
    try {
        form.FormCloseQuery(canClose);
    } catch (...) {
    }
}

extern "C" void onSessionBroken(IceConn connection)
{
    // The default handler exits on the spot, without saving. Qt keeps
    // watching the dead socket, which reads as ready forever: put a
    // descriptor that never becomes readable in its place.
    const int quiet = ::eventfd(0, EFD_CLOEXEC);
    if (quiet >= 0) {
        ::dup3(quiet, IceConnectionNumber(connection), O_CLOEXEC);
        ::close(quiet);
    }
    if (sessionLost || !sessionWindow)
        return;
    sessionLost = true;
    // Out of the ICE library's call before the file is written.
    QMetaObject::invokeMethod(
        sessionWindow, [] { saveUnattended(*sessionWindow); }, Qt::QueuedConnection);
}

// The restart command Qt gives the manager starts the program wherever the
// manager runs it; the settings file lies in the folder it was started
// from, so the command first goes there.
void restartInThisFolder(QSessionManager& manager)
{
    QStringList command = manager.restartCommand();
    const QString env = QStringLiteral("env");
    if (command.value(0) == env)
        return; // a save of both kinds asks twice
    QString folder = QDir::currentPath();
    if (folder.isEmpty())
        return;
    // Qt sends each item cut to its length in UTF-16 units, not in bytes:
    // trailing slashes, which name the same folder, make up the difference.
    folder += QString(folder.toUtf8().size() - folder.size(), QLatin1Char('/'));
    command = QStringList{env, QStringLiteral("-C"), folder} + command;
    manager.setRestartCommand(command);
}

// The manager asks the program to save, for a log-off or a checkpoint: the
// settings file is both the program's data and its state, so either kind
// of save writes it. A write that failed is reported as a failure; its box
// is shown only when the manager lets the program speak, else the next
// close tells it.
void saveForSession(TForm1& form, QSessionManager& manager)
{
    restartInThisFolder(manager);
    // A save of both kinds asks for data, then for state: one write answers both.
    static QString answered;
    if (manager.sessionKey() == answered)
        return;
    answered = manager.sessionKey();

    // What a garage dialog holds typed is asked about only with the
    // manager's leave to speak; without it the log-off goes on unasked.
    ui::garage::GarageWindow* garage = form.garage();
    if (garage && garage->holdsTypedWork() && !sessionLost && manager.allowsInteraction() &&
        !garage->settleTypedWork()) {
        manager.cancel();
    }

    bool canClose = true;
    std::exception_ptr failure;
    try {
        form.FormCloseQuery(canClose);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure && canClose)
        return;
    manager.cancel();
    // Asking may wait for the manager; a manager lost meanwhile lets it
    // return true, with nobody having granted anything.
    if (failure && manager.allowsErrorInteraction() && !sessionLost)
        ui::reportingErrors([&] { std::rethrow_exception(failure); }, &form);
}

// The manager's Die reaches the program as a quit while its window is up:
// save without a box and end at once, whatever the write gives.
class DieWatch final : public QObject {
public:
    explicit DieWatch(TForm1& form) : QObject(&form), form_(form) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != qApp || event->type() != QEvent::Quit || !form_.isVisible())
            return false;
        saveUnattended(form_);
        QCoreApplication::exit(0);
        return true;
    }

private:
    TForm1& form_;
};

} // namespace

void endWithSession(TForm1& mainWindow)
{
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &mainWindow,
                     [&mainWindow](QSessionManager& manager) { saveForSession(mainWindow, manager); });
    QObject::connect(qApp, &QGuiApplication::saveStateRequest, &mainWindow,
                     [&mainWindow](QSessionManager& manager) { saveForSession(mainWindow, manager); });
    new DieWatch(mainWindow);
    sessionWindow = &mainWindow;
    QObject::connect(&mainWindow, &QObject::destroyed, [window = &mainWindow] {
        if (sessionWindow == window)
            sessionWindow = nullptr;
    });
    IceSetIOErrorHandler(onSessionBroken);
    // A manager that goes away while the program writes to it must not end
    // the program; the write fails instead.
    std::signal(SIGPIPE, SIG_IGN);

    // One pipe and one handler for the process, however many windows are made.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, &mainWindow, [&mainWindow] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (mainWindow.retryClose())
            return;
        if (Form2 && Form2->isVisible())
            Form2->Close();
        mainWindow.closeUnattended();
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A closed terminal hangs up on the program it started, Ctrl+C there
    // interrupts it: both end it as SIGTERM does.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace app
