#pragma once

#include "ui/windows/form1.h"

#include <QApplication>
#include <memory>

namespace app {

// The program's application object: an exception that escapes a handler is
// reported in the error box and the event loop goes on.
class Application final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Names, style, icon and fonts, as the program sets them before it creates
// its first window, and SIGXFSZ ignored. Needs the application object.
void prepareApplication();

// The main window, which opens the settings store and also closes with the
// desktop session. It makes the About window when that is first asked for,
// and takes it down before itself.
struct Windows {
    std::unique_ptr<TForm1> form1;
};
Windows createWindows();

// The whole program after the application object exists: prepare, create,
// show the main window, run the event loop, and tear down.
int run();

} // namespace app
