#pragma once

class TForm1;

namespace app {

// Makes the end of the desktop session store the settings like a normal
// close: a log-off asks the close query, and SIGTERM or SIGHUP (the
// terminal that started the program closed) closes the window.
void endWithSession(TForm1& mainWindow);

} // namespace app
