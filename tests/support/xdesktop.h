#pragma once

// A private X display for the suites that need the real X protocol: Xvfb,
// optionally a window manager and a session bus, and a small xcb client to
// read what the windows tell the desktop.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace xdesktop {

// Xvfb on a free display number, ended with the object.
class XServer {
public:
    // dpi: the resolution the server reports (Xft.dpi is set to match).
    explicit XServer(int dpi = 96, const QString& geometry = QStringLiteral("1280x1024x24"));
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool isRunning() const { return !display_.isEmpty(); }
    QString error() const { return error_; }
    // ":N"
    QString display() const { return display_; }

    // openbox, without session management, until the server ends; true once
    // it has claimed the screen.
    bool startWindowManager();

private:
    QProcess server_;
    QProcess windowManager_;
    QString display_;
    QString error_;
};

// A session bus and, on it, the accessibility bus launcher with
// accessibility switched on, as a desktop session with a screen reader has.
class AccessibilityBus {
public:
    explicit AccessibilityBus(const QString& display);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool isRunning() const { return !address_.isEmpty() && error_.isEmpty(); }
    QString error() const { return error_; }
    // DBUS_SESSION_BUS_ADDRESS of the session bus.
    QString address() const { return address_; }

private:
    QProcess bus_;
    QProcess launcher_;
    QString address_;
    QString error_;
};

using Window = std::uint32_t;

// A plain X client on the display.
class Client {
public:
    explicit Client(const QString& display);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool isConnected() const { return connection_ != nullptr; }

    // Every window below the root (frames and their clients alike) whose
    // WM_NAME is `title` and which is mapped.
    std::vector<Window> windowsNamed(const QString& title);
    // A property as text (STRING or UTF8_STRING); empty when not set.
    QString textProperty(Window window, const char* property, const char* type);
    // A property of 32-bit items (CARDINAL, ATOM, ...), as numbers.
    std::vector<std::uint32_t> cardinals(Window window, const char* property, const char* type);
    // The names of the atoms in an ATOM property.
    QStringList atomNames(Window window, const char* property);
    // Asks the window to close, as a title-bar close button does.
    void requestClose(Window window);
    // Real input through the X server (XTest), as a user's keyboard and
    // mouse give it, so that the window manager sees it first. Keys are
    // keysyms; they are pressed in order and released in reverse.
    void pressKeys(const std::vector<std::uint32_t>& keysyms);
    // Holds the key down while the left button drags from one root point
    // to another.
    void dragWith(std::uint32_t keysym, int fromX, int fromY, int toX, int toY);
    // Waits until the server has handled everything sent so far.
    void sync();

    // Asks the window manager to give the window the focus, as a task bar
    // does (_NET_ACTIVE_WINDOW).
    void requestActivate(Window window);
    // Asks the window manager to minimise the window, as a task bar or a
    // tool such as xdotool does (WM_CHANGE_STATE, IconicState).
    void requestIconify(Window window);

private:
    std::uint32_t atom(const char* name);
    std::uint8_t keycode(std::uint32_t keysym);
    void fake(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0);
    void collect(Window parent, const QString& title, std::vector<Window>& found);

    xcb_connection_t* connection_ = nullptr;
    Window root_ = 0;
};

// Waits up to `ms` for pred(), letting the event loop run meanwhile.
bool waitFor(const std::function<bool()>& pred, int ms = 10000);

} // namespace xdesktop
