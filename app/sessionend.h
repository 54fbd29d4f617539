#pragma once

class TForm1;

namespace app {

// Makes the end of the desktop session store the settings like a normal
// close, under the session manager's rules: a log-off asks the close query
// and shows a box only when the manager lets the program speak; the
// manager's Die ends the program at once; a lost manager leaves it running
// with its file saved. SIGTERM, SIGHUP (the terminal that started the
// program closed) and SIGINT (Ctrl+C there) close the window.
void endWithSession(TForm1& mainWindow);

} // namespace app
