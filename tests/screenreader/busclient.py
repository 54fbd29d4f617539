"""What the screen-reader suites share: a session bus with the desktop's
accessibility bus beside it, accessibility switched on as a screen reader
switches it on, and a way to find a program's windows and objects on it.
on-xvfb.sh gives the X display."""
import os
import subprocess
import time


def start(args, env):
    return subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def name_appears(address, name, seconds=30):
    """Whether `name` gets an owner on the bus at `address` within `seconds`,
    told by the bus itself."""
    from gi.repository import Gio, GLib
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    connection = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    loop = GLib.MainLoop()
    seen = []

    def appeared(*_):
        seen.append(True)
        loop.quit()

    watch = Gio.bus_watch_name_on_connection(connection, name, Gio.BusNameWatcherFlags.NONE, appeared, None)
    deadline = GLib.timeout_add_seconds(seconds, loop.quit)
    loop.run()
    if seen:
        GLib.source_remove(deadline)
    Gio.bus_unwatch_name(watch)
    connection.close_sync(None)
    return bool(seen)


class Buses:
    """A session bus and the accessibility bus launcher; env holds the
    environment a program started on them needs."""

    def __init__(self):
        self.processes = []
        self.env = dict(os.environ)
        bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], self.env)
        self.processes.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            self.stop()
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # pyatspi, imported after this, finds the bus through it.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        # As on a desktop with a screen reader: accessibility on, bus up now.
        self.processes.append(start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1",
                                     "--screen-reader=1"], self.env))
        # A program started before the launcher owns its name would find no
        # accessibility bus: wait for the name to appear.
        if not name_appears(address, "org.a11y.Bus"):
            self.stop()
            raise RuntimeError("the accessibility bus launcher never took its name")
        self.env["QT_QPA_PLATFORM"] = "xcb"
        for name in ("QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "SESSION_MANAGER"):
            self.env.pop(name, None)

    def add(self, process):
        """A process to end with the buses, before them."""
        self.processes.append(process)
        return process

    def stop(self):
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
            if p.stdout:
                p.stdout.close()
        self.processes = []


def walk(node, depth=0, into_tables=True):
    """node and everything below it; a table's hundreds of cells only when asked."""
    if node is None or depth > 14:
        return
    yield node
    if not into_tables and node.getRoleName() == "table":
        return
    for k in range(node.childCount):
        yield from walk(node.getChildAtIndex(k), depth + 1, into_tables)


def frame(pyatspi, pid, title, seconds=30):
    """The window of that title of the program with that process id, once it
    is on the bus and showing; None if it never is."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is None or app.get_process_id() != pid:
                    continue
                for j in range(app.childCount):
                    node = app.getChildAtIndex(j)
                    if node is not None and node.name == title and node.getState().contains(pyatspi.STATE_SHOWING):
                        return node
            except Exception:  # an application that went away meanwhile
                pass
        time.sleep(0.2)
    return None


def wait(condition, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline and not condition():
        time.sleep(0.05)
    return condition()
