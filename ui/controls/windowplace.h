#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// The window another one opens beside (the main window), and the part of
// it, in its own coordinates, that matters most to keep in sight.
struct Beside {
    QPointer<const QWidget> window;
    QRect keep; // empty: all of it
};

// Places a window that is about to show for the first time, by
// placement::place: where the user left it when `remembered` (its geometry
// was restored from its settings), moved onto the screens there are now;
// else beside `beside`, at `size` (the client area it is made for) or no
// smaller than `smallest` where that covers less of it. The window
// manager's frame is guessed from the main window's until the window has
// one of its own; the window is placed again with it if the guess was
// wrong. A maximised or full-screen window is left to the window manager.
void placeWindow(QWidget& window, const Beside& beside, QSize size, QSize smallest, bool remembered);

} // namespace ui
