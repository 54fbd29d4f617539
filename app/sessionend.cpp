#include "sessionend.h"

#include "ui/windows/errorbox.h"
#include "ui/windows/form1.h"
#include "ui/windows/form2.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <exception>
#include <csignal>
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
} // namespace

void endWithSession(TForm1& mainWindow)
{
    // The session asks before it ends; the program ends when it is told to.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &mainWindow, [&mainWindow](QSessionManager& manager) {
        bool canClose = true;
        std::exception_ptr failure;
        try {
            mainWindow.FormCloseQuery(canClose);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // During a log-off the session must let a client speak before it
            // shows a box; then the box tells why the log-off is called off.
            manager.allowsErrorInteraction();
            ui::reportingErrors([&] { std::rethrow_exception(failure); }, &mainWindow);
        }
        if (failure || !canClose)
            manager.cancel();
    });

    // One pipe and one handler for the process, however many windows are made.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, &mainWindow, [&mainWindow] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (Form2 && Form2->isVisible())
            Form2->Close();
        mainWindow.close();
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A closed terminal hangs up on the program it started: end as on SIGTERM.
    for (const int signal : {SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace app
