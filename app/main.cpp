// Start-up and shutdown of the window program.
#include "sessionend.h"

#include "ui/pictures/pictures.h"
#include "ui/windows/errorbox.h"
#include "ui/windows/fonts.h"
#include "ui/windows/form1.h"
#include "ui/windows/form2.h"

#include <QApplication>

namespace {

// Last line of defence: an exception that escapes a handler is reported in
// the error box and the event loop goes on.
class Application final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        bool handled = false;
        ui::reportingErrors([&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    // The layout is drawn for the classic look: etched group boxes with their
    // captions set into the frame.
    QApplication::setStyle(QStringLiteral("Windows"));
    QApplication::setApplicationName(QStringLiteral("Veltrane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veltrane"));
    QApplication::setOrganizationName(QStringLiteral("Korvell"));
    QApplication::setApplicationVersion(QStringLiteral(VELTRANE_VERSION));
    QApplication::setWindowIcon(ui::applicationIcon());
    ui::installFonts();

    TForm1 form1; // the main window: closing it ends the program
    TForm2 form2; // the About window, hidden until asked for

    app::endWithSession(form1);

    form1.show();
    return app.exec();
}
