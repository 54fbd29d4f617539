#pragma once

#include "ui/windows/form1.h"
#include "ui/windows/form2.h"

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

// The two windows, created in start-up order: the main window first, which
// opens the settings store, then the hidden About window. The main window
// also closes with the desktop session. The About window goes first.
struct Windows {
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
};
Windows createWindows();

// The whole program after the application object exists: prepare, create,
// show the main window, run the event loop, and tear down.
int run();

} // namespace app
