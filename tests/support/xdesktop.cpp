/*
 * Starts the helper processes a real X display needs and talks to that display over xcb. The
 * constructors report trouble through a stored error text instead of throwing, so a caller checks
 * the object before using it. The X server has to be up first, since its display string is what
 * the window manager, the accessibility launcher and the client connect to. The client's reads
 * wait for the server's reply, while its requests to windows and its input events are only sent,
 * so their effect has to be polled for with the waiting helper.
 */
#include "xdesktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace xdesktop {

namespace {

// Stops a helper process: politely first, then for good.
void stop(QProcess& process)
{
    // Covers a process that was never started or has already ended, so destructors and error paths
    // can call this without checking. Otherwise the call can block for up to two waits of 3
    // seconds.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Reads a first line the process prints on stdout, within `ms`.
QString firstLine(QProcess& process, int ms)
{
    // One deadline spans all reads, so a process that prints in small pieces cannot stretch the
    // wait beyond `ms`.
    QDeadlineTimer deadline(ms);
    QByteArray out;
    while (!out.contains('\n') && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        // The timeout is kept at 1 ms or more, because a negative one would make Qt wait without
        // limit.
        process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        out += process.readAllStandardOutput();
    }
    // Picks up what a process left behind when it printed its line and ended at once, which stops
    // the loop through the state check.
    out += process.readAllStandardOutput();
    const qsizetype end = out.indexOf('\n');
    // Without a newline the result is empty even if some text came, so half a display number or
    // address is never taken for a whole one. Output "99\n" gives "99".
    return end < 0 ? QString() : QString::fromLocal8Bit(out.left(end)).trimmed();
}

} // namespace

// The predicate runs once per round, about every 10 to 30 ms, so it should be cheap and bear being
// repeated.
bool waitFor(const std::function<bool()>& pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        // The predicate gets a last try after the deadline, since the condition may have come true
        // during the final sleep.
        if (deadline.hasExpired())
            return pred();
        // Events are handled here because the condition may depend on this process's own Qt
        // objects. The sleep after it keeps the loop from spinning when no events are waiting.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

XServer::XServer(int dpi, const QString& geometry)
{
    // -displayfd picks a free display and prints its number: parallel suites
    // never race for one. -noreset: without it the server resets when its
    // last client leaves, refusing clients for a moment and dropping the
    // resources set below.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-dpi"), QString::number(dpi), QStringLiteral("-screen"),
                   QStringLiteral("0"), geometry});
    if (!server_.waitForStarted(10000)) {
        error_ = QStringLiteral("Xvfb did not start: ") + server_.errorString();
        return;
    }
    const QString number = firstLine(server_, 20000);
    if (number.isEmpty()) {
        // The server's own complaint can be read here because the channels are kept separate,
        // which also keeps it out of the display number on stdout.
        error_ = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(server_.readAllStandardError());
        stop(server_);
        return;
    }
    const QString display = QLatin1Char(':') + number;

    // A busy machine may take a moment before the first client gets in.
    xcb_connection_t* c = nullptr;
    // The server printing its number does not by itself prove that a client gets in, so connecting
    // is retried every 50 ms for up to 20 seconds.
    QDeadlineTimer deadline(20000);
    for (;;) {
        c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        // Leaves the loop with `c` still open, good or failed, and the code below disconnects it
        // in both cases. xcb_connect returns an object even on failure, so each failed try has to
        // be released too.
        if (xcb_connection_has_error(c) == 0 || deadline.hasExpired())
            break;
        xcb_disconnect(c);
        QThread::msleep(50);
    }
    if (xcb_connection_has_error(c) != 0) {
        error_ = QStringLiteral("Xvfb on %1 takes no clients: ").arg(display)
            + QString::fromLocal8Bit(server_.readAllStandardError());
        xcb_disconnect(c);
        stop(server_);
        return;
    }
    // Set only once a client has got in. isRunning() looks at this string alone, so every earlier
    // return leaves the object reported as not running.
    display_ = display;
    // Toolkits take their resolution from Xft.dpi, as on a desktop.
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // For a dpi of 96 this is "Xft.dpi:\t96\n", 12 bytes. The property has format 8, so the
        // length passed below counts bytes.
        const QByteArray resources = "Xft.dpi:\t" + QByteArray::number(dpi) + "\n";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(resources.size()), resources.constData());
        // Asking for a reply flushes the queued property change and waits until the server has
        // handled it. Disconnecting straight away could drop the request while it is still in
        // xcb's buffer.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
}

XServer::~XServer()
{
    // The window manager is a client of the server, so it goes first and can end in order instead
    // of losing its display.
    stop(windowManager_);
    stop(server_);
}

bool XServer::startWindowManager()
{
    if (!isRunning())
        return false;
    // Builds on the inherited environment and points only this child at the private display; the
    // test process's own DISPLAY is left alone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    // Keeps the window manager from reaching the session manager of the desktop the tests may be
    // running on.
    env.remove(QStringLiteral("SESSION_MANAGER"));
    windowManager_.setProcessEnvironment(env);
    windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(10000)) {
        error_ = QStringLiteral("openbox did not start: ") + windowManager_.errorString();
        return false;
    }
    // A window manager announces itself on the root window when it is ready.
    Client client(display_);
    return waitFor(
        [&] {
            // Window 0 stands for the root window in cardinals(). The property holds a window id,
            // which is a 32-bit item like a cardinal, so the same reader serves for it.
            return client.isConnected()
                && !client.cardinals(0, "_NET_SUPPORTING_WM_CHECK", "WINDOW").empty();
        },
        20000);
}

AccessibilityBus::AccessibilityBus(const QString& display)
{
    // With --nofork the daemon stays the very process that QProcess started, so stop() reaches it.
    // The address goes to descriptor 1, where firstLine() reads it.
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted(10000)) {
        error_ = QStringLiteral("dbus-daemon did not start: ") + bus_.errorString();
        return;
    }
    address_ = firstLine(bus_, 20000);
    if (address_.isEmpty()) {
        error_ = QStringLiteral("dbus-daemon gave no address: ") + QString::fromLocal8Bit(bus_.readAllStandardError());
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    // The launcher has to join the bus started above, not the one the test process may have
    // inherited. That is why the address must be known before the launcher starts.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    launcher_.setProcessEnvironment(env);
    launcher_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher_.setStandardOutputFile(QProcess::nullDevice());
    // As a desktop with a screen reader running: accessibility is on, and the
    // bus starts at once, not on the first request.
    launcher_.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                    {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1"),
                     QStringLiteral("--screen-reader=1")});
    if (!launcher_.waitForStarted(10000))
        error_ = QStringLiteral("at-spi-bus-launcher did not start: ") + launcher_.errorString();
}

AccessibilityBus::~AccessibilityBus()
{
    // The launcher is a client of the bus, so it ends before the bus does.
    stop(launcher_);
    stop(bus_);
}

Client::Client(const QString& display)
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), &screen);
    // A failed connection is released here and `connection_` stays null, which is what
    // isConnected() and the guards in the public methods test.
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display string may name a screen: ":5.1" gives screen 1, so the iterator moves once and
    // the second screen's root is used.
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    root_ = it.data->root;
}

Client::~Client()
{
    if (connection_)
        xcb_disconnect(connection_);
}

std::uint32_t Client::atom(const char* name)
{
    // The 0 means the atom is created when the server does not know the name yet. Each call costs
    // a round trip and needs a live connection, which the callers check beforehand. A failed
    // request gives 0.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t a = reply ? reply->atom : 0;
    free(reply);
    return a;
}

void Client::collect(Window parent, const QString& title, std::vector<Window>& found)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr);
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    // The child array lives inside the reply, so it is copied before the reply is freed and the
    // recursion starts.
    std::vector<Window> list(children, children + count);
    free(tree);
    for (Window w : list) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, w), nullptr);
        // A window may vanish between the tree query and this one; the reply is then null and the
        // window counts as unmapped. Viewable means that all ancestors are mapped too, so skipping
        // the whole subtree loses no visible window.
        const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!mapped)
            continue;
        // Only a WM_NAME of type STRING is read. A window without one yields empty text, so an
        // empty title would match every such window.
        if (textProperty(w, "WM_NAME", "STRING") == title)
            found.push_back(w);
        collect(w, title, found);
    }
}

std::vector<Window> Client::windowsNamed(const QString& title)
{
    std::vector<Window> found;
    if (connection_)
        collect(root_, title, found);
    return found;
}

QString Client::textProperty(Window window, const char* property, const char* type)
{
    if (!connection_)
        return {};
    // Window 0 means the root. The length limit counts 32-bit units, so 4096 allows 16384 bytes
    // and a longer text is cut there.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window ? window : root_, atom(property), atom(type), 0, 4096), nullptr);
    QString text;
    // A property that is not set comes back with format 0 and leaves the text empty. One of
    // another type comes back without its value, which also gives empty text.
    if (reply && reply->format == 8) {
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
        const int length = xcb_get_property_value_length(reply);
        text = std::strcmp(type, "UTF8_STRING") == 0 ? QString::fromUtf8(bytes, length)
                                                     : QString::fromLatin1(bytes, length);
    }
    free(reply);
    return text;
}

std::vector<std::uint32_t> Client::cardinals(Window window, const char* property, const char* type)
{
    std::vector<std::uint32_t> values;
    if (!connection_)
        return values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window ? window : root_, atom(property), atom(type), 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The value length is in bytes: 12 bytes are 3 items. The items are copied before the
        // reply they lie in is freed.
        values.assign(items, items + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

QStringList Client::atomNames(Window window, const char* property)
{
    QStringList names;
    // Without a connection cardinals() returns nothing, so the loop body never runs on a null
    // connection. An atom whose name cannot be fetched is left out, so the list can be shorter
    // than the property.
    for (std::uint32_t a : cardinals(window, property, "ATOM")) {
        xcb_get_atom_name_reply_t* reply =
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, a), nullptr);
        if (reply)
            names << QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
        free(reply);
    }
    return names;
}

void Client::requestClose(Window window)
{
    if (!connection_)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the window itself with an empty mask, which the server delivers to the client that
    // created the window. That client decides what to do, so the window may still exist when this
    // method returns.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // No reply is awaited, so without the flush the event could sit in xcb's buffer.
    xcb_flush(connection_);
}

} // namespace xdesktop

namespace xdesktop {

void Client::requestActivate(Window window)
{
    if (!connection_)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // from a pager or task bar
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The event names the target window but goes to the root with the substructure masks, which is
    // where a window manager listens. Without one running, nothing acts on it.
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

void Client::requestIconify(Window window)
{
    if (!connection_)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_CHANGE_STATE");
    event.data.data32[0] = 3; // IconicState
    // Takes the same way over the root window as an activation request, because it is the window
    // manager that changes the state.
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

} // namespace xdesktop

namespace xdesktop {

std::uint8_t Client::keycode(std::uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const std::uint8_t first = setup->min_keycode;
    // Both ends count: keycodes 8 to 255 make 248, which still fits the byte the request takes.
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, static_cast<std::uint8_t>(count)), nullptr);
    std::uint8_t found = 0;
    if (reply) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
        for (int i = 0; i < length && found == 0; ++i)
            if (syms[i] == keysym)
                found = static_cast<std::uint8_t>(first + i / reply->keysyms_per_keycode);
        free(reply);
    }
    return found;
}

void Client::fake(std::uint8_t type, std::uint8_t detail, int x, int y)
{
    // Only queues the event; callers use sync() to push it out. The root window matters for motion
    // alone, where x and y are root coordinates and a detail of 0 makes them absolute.
    xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
}

void Client::sync()
{
    // The server handles one client's requests in order, so the reply to this harmless query shows
    // that all earlier ones are done. It says nothing about whether other programs have reacted
    // yet.
    if (connection_)
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void Client::pressKeys(const std::vector<std::uint32_t>& keysyms)
{
    if (!connection_)
        return;
    // All keycodes are looked up before the first press, so no keyboard query falls between the
    // key events.
    std::vector<std::uint8_t> codes;
    for (std::uint32_t sym : keysyms)
        codes.push_back(keycode(sym));
    for (std::uint8_t code : codes)
        fake(XCB_KEY_PRESS, code);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        fake(XCB_KEY_RELEASE, *it);
    sync();
}

void Client::dragWith(std::uint32_t keysym, int fromX, int fromY, int toX, int toY)
{
    if (!connection_)
        return;
    const std::uint8_t key = keycode(keysym);
    // The pointer goes to the start first, so that the button press lands on the window at that
    // point.
    fake(XCB_MOTION_NOTIFY, 0, fromX, fromY);
    fake(XCB_KEY_PRESS, key);
    fake(XCB_BUTTON_PRESS, 1);
    // In steps, as a hand moves: a window manager starts a move only after
    // the pointer has gone a few pixels.
    // Paced as a hand moves: a manager that grabs the pointer on the press
    // sees the motions after its grab.
    sync();
    for (int step = 1; step <= 10; ++step) {
        QThread::msleep(20);
        // Multiplying before dividing makes step 10 land exactly on the target. From 100 to 200
        // the stops are 110, 120 and so on up to 200.
        fake(XCB_MOTION_NOTIFY, 0, fromX + (toX - fromX) * step / 10, fromY + (toY - fromY) * step / 10);
        sync();
    }
    // The button goes up while the key is still held, so the drag ends under the same modifier it
    // began with.
    fake(XCB_BUTTON_RELEASE, 1);
    fake(XCB_KEY_RELEASE, key);
    sync();
}

} // namespace xdesktop
