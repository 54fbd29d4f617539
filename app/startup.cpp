#include "startup.h"

#include "sessionend.h"

#include "buildinfo.h"

#include "ui/controls/classicstyle.h"
#include "ui/pictures/pictures.h"
#include "ui/windows/colours.h"
#include "ui/windows/errorbox.h"
#include "ui/windows/fonts.h"

#include <csignal>

namespace app {

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    ui::reportingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void prepareApplication()
{
    // A file size limit then fails the settings write with its reason
    // instead of killing the program half-way through it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The layout is drawn for the classic look: etched group boxes with their
    // captions set into the frame.
    QApplication::setStyle(new ui::ClassicStyle);
    QApplication::setPalette(ui::classicShades(QApplication::palette()));
    QApplication::setApplicationName(QStringLiteral("Veltrane"));
    // No display name of its own: the application name stands in for it
    // (error box caption), and the title bars stay as the windows set them,
    // without the name appended.
    QApplication::setOrganizationName(QStringLiteral("Korvell"));
    QApplication::setApplicationVersion(QString::fromLatin1(buildinfo::kVersion));
    // Lets the desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(buildinfo::kAppId));
    QApplication::setWindowIcon(ui::applicationIcon());
    ui::installFonts();
}

Windows createWindows()
{
    Windows windows;
    windows.form1 = std::make_unique<TForm1>(); // the main window: closing it ends the program
    endWithSession(*windows.form1);
    return windows;
}

int run()
{
    prepareApplication();
    Windows windows = createWindows();
    windows.form1->show();
    return QApplication::exec();
}

} // namespace app
