"""The workbench as a screen reader's user meets it, under a real window
manager: opened from the keyboard (Alt+T, W, typed on the X display), its
gear table read cell by cell through the table interface and its shift
figures read as text, both equal to what veltrane-calc gives for the same
setup; an arrow pressed in the main window changes them, and each changed
result is announced once, also when a tyre moves every row and no count.

Run as: test_workbench.py <veltrane> <veltrane-calc>
"""
import csv
import decimal
from fractions import Fraction
import io
import os
import subprocess
import sys
import tempfile
import time
import unittest

import busclient

PROGRAM = None
CALCULATOR = None

# Korvell T1, as the main window starts: the fourteen inputs in
# veltrane-calc's order, engine speed second last.
T1 = [35, 19, 22, 21, 24, 47, 18, 16, 44, 48, "61.0", "60.0", 40000, 0]
RPM = 12

# The shift's figures, by their names on the bus, in the order of the
# command's columns after the shift rpm.
SHIFT_FIGURES = ["1st rear final ratio", "2nd rear final ratio", "Ratio gap", "After shift (rpm)", "Rpm drop (%)",
                 "Speed at shift (km/h)", "1st top speed (km/h)", "2nd top speed (km/h)"]

# Gear table rows read cell by cell: first, one inside, last.
SAMPLE_ROWS = [0, 137, 415]

# The example engines' stated curve, every 1000 rpm from 10000 to 44000,
# torque rounded to four decimals half away from zero: this suite's own
# reading of it, to check the table the window shows.
EXAMPLE_RPM = list(range(10000, 44001, 1000))
EXAMPLE_PEAK_21 = Fraction(46, 100)


def example_torque(peak, rpm):
    t = peak * (1 - Fraction(rpm - 31000, 30000) ** 2) - peak * Fraction(max(0, rpm - 38000), 8000) ** 2
    scaled = t * 10000
    whole = (scaled.numerator * 2 + scaled.denominator) // (2 * scaled.denominator) if t >= 0 else \
        -((-scaled.numerator * 2 + scaled.denominator) // (2 * scaled.denominator))
    sign = "-" if whole < 0 else ""
    return "%s%d.%04d" % (sign, abs(whole) // 10000, abs(whole) % 10000)


def calc(command, setup, fmt):
    line = " ".join(str(v) for v in setup)
    return subprocess.run([CALCULATOR, command, "--line", line, "--format", fmt], capture_output=True, text=True,
                          check=True, env=dict(os.environ, LC_ALL="C")).stdout


def csv_rows(command, setup):
    return list(csv.reader(io.StringIO(calc(command, setup, "csv"))))


def text_rows(command, setup):
    """The rows of the command's text table, split into fields, and the
    values it prints on lines of their own ("Engine speed (rpm): 40000")."""
    rows, lines = [], {}
    for line in calc(command, setup, "text").splitlines():
        fields = line.split()
        if fields and all(f.replace(".", "", 1).lstrip("-").isdigit() for f in fields):
            rows.append(fields)
        elif ": " in line:
            key, value = line.rsplit(": ", 1)
            lines[key] = value
    return rows, lines


def xdotool(*args):
    subprocess.run(["xdotool"] + list(args), check=True, timeout=30)


class WorkbenchOverTheBus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.buses = busclient.Buses()
        try:
            cls.work = tempfile.TemporaryDirectory()
            env = dict(cls.buses.env, XDG_RUNTIME_DIR=cls.work.name, HOME=cls.work.name,
                       XDG_CONFIG_HOME=os.path.join(cls.work.name, "config"))
            cls.program = cls.buses.add(subprocess.Popen([PROGRAM], cwd=cls.work.name, env=env))
            import pyatspi  # after the bus address is known
            cls.pyatspi = pyatspi
            cls.main = busclient.frame(pyatspi, cls.program.pid, "Veltrane v1.1")
            if cls.main is None:
                raise RuntimeError("the main window never appeared on the accessibility bus")
            cls.workbench = cls.open_by_keyboard()
        except BaseException:
            cls.buses.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.buses.stop()
        cls.work.cleanup()

    @classmethod
    def open_by_keyboard(cls):
        """Alt+T, then W, as keys on the X display, into the main window once
        the window manager has made it the active one."""
        pyatspi = cls.pyatspi
        xdotool("search", "--sync", "--onlyvisible", "--name", "^Veltrane v1\\.1$", "windowactivate", "--sync")
        if not busclient.wait(lambda: cls.main.getState().contains(pyatspi.STATE_ACTIVE)):
            raise RuntimeError("the main window never became active")
        xdotool("key", "--clearmodifiers", "alt+t")
        items = [n for n in busclient.walk(cls.main) if n.getRoleName() == "menu item" and n.name == "Workbench"]
        if len(items) != 1:
            raise RuntimeError("no one Workbench item in the menus: %r" % items)
        # W goes to the menu once it is up, not to the window under it.
        if not busclient.wait(lambda: items[0].getState().contains(pyatspi.STATE_SHOWING)):
            raise RuntimeError("Alt+T did not open the Tools menu")
        xdotool("key", "w")
        workbench = busclient.frame(pyatspi, cls.program.pid, "Veltrane Workbench")
        if workbench is None:
            raise RuntimeError("Alt+T, W did not open the workbench")
        return workbench

    def find(self, role, name, root=None):
        nodes = [n for n in busclient.walk(root or self.workbench, into_tables=False)
                 if n.getRoleName() == role and n.name == name]
        self.assertEqual(len(nodes), 1, "%s named %r: %d" % (role, name, len(nodes)))
        return nodes[0]

    def text_of(self, node):
        text = node.queryText()
        return text.getText(0, text.characterCount)

    def show_tab(self, name):
        tab = self.find("page tab", name)
        tab.queryAction().doAction(0)
        self.assertTrue(busclient.wait(lambda: tab.getState().contains(self.pyatspi.STATE_FOCUSED)
                                       or tab.getState().contains(self.pyatspi.STATE_SELECTED)), name)

    def check_gear_table(self, setup):
        table = self.find("table", "Gear table").queryTable()
        full = csv_rows("table", setup)
        header, rows = full[0], full[1:]
        shown, lines = text_rows("table", setup)
        self.assertEqual((table.nRows, table.nColumns), (len(rows), len(header)))
        for c, name in enumerate(header):
            # The header says the command's column name and its unit.
            self.assertTrue(table.getColumnHeader(c).description.startswith(name),
                            (c, table.getColumnHeader(c).description, name))
        # The text table prints the engine speed once, above the rows.
        rpm = header.index("engine_rpm")
        for r in SAMPLE_ROWS:
            readable = shown[r][:rpm] + [lines["Engine speed (rpm)"]] + shown[r][rpm:]
            for c in range(len(header)):
                with self.subTest(row=r, column=header[c]):
                    cell = table.getAccessibleAt(r, c)
                    self.assertEqual(cell.getRoleName(), "table cell")
                    self.assertEqual(cell.name, readable[c])
                    self.assertEqual(cell.description, rows[r][c])

    def check_shift(self, setup):
        header, row = csv_rows("shift", setup)
        shown, _ = text_rows("shift", setup)
        self.assertEqual(len(shown), 1, shown)
        for k, name in enumerate(SHIFT_FIGURES):
            with self.subTest(figure=name):
                node = self.find("label", name)
                self.assertEqual(self.text_of(node), shown[0][k + 1])
                self.assertEqual(node.description, row[k + 1])

    def test_0_a_window_of_its_own(self):
        self.assertEqual(self.workbench.getRoleName(), "frame")
        self.assertTrue(busclient.wait(lambda: self.workbench.getState().contains(self.pyatspi.STATE_ACTIVE)),
                        "the workbench did not come to the front")

    def test_1_cells_and_figures_as_the_command_gives_them(self):
        self.check_gear_table(T1)
        self.show_tab("Shift")
        self.check_shift(T1)

    def hear_click(self, arrow_name, shown):
        """Presses an arrow of the main window through the bus and gathers
        every object event the workbench sends for it, once shown() says
        the views show the new setup. The events as (kind, (role, name),
        data), after checking that no other window spoke."""
        from gi.repository import GLib
        pyatspi = self.pyatspi
        arrow = self.find("push button", arrow_name, self.main)
        heard = []

        def listener(event):
            try:
                source = (event.source.getRoleName(), event.source.name)
                window = event.source
                while window.getRoleName() not in ("frame", "application"):
                    window = window.parent
                window = window.name
            except Exception:  # gone meanwhile
                source, window = ("gone", ""), ""
            heard.append((event.type, source, str(event.any_data), window))

        pyatspi.Registry.registerEventListener(listener, "object:")
        context = GLib.MainContext.default()

        def drain():
            while context.pending():
                context.iteration(False)

        try:
            action = arrow.queryAction()
            action.doAction([action.getName(k) for k in range(action.nActions)].index("Press"))
            self.assertTrue(busclient.wait(lambda: drain() or shown(), 20),
                            "the workbench never showed the new setup after %s" % arrow_name)
            # The views are updated within the click, so its events were
            # sent before the program answers a later call: one more round
            # trip, and all of them are here.
            self.workbench.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            drain()
        finally:
            pyatspi.Registry.deregisterEventListener(listener, "object:")

        ours = [h[:3] for h in heard if h[3] == "Veltrane Workbench"]
        self.assertFalse([h for h in heard if h[3] not in ("Veltrane Workbench", "Veltrane v1.1")], heard)
        sys.stderr.write("\nHeard from the workbench for %s (%d):\n" % (arrow_name, len(ours)))
        for kind, (role, name), data in ours:
            sys.stderr.write("  %s  %s %r  %r\n" % (kind, role, name, data[:60]))
        # Each object says each kind of change once. (A spin box's text box
        # moves its caret before and after a new text: Qt's own doing.)
        kinds = [(kind, source) for kind, source, _ in ours if kind != "object:text-caret-moved"]
        self.assertEqual(len(kinds), len(set(kinds)), ours)
        self.assertFalse([h for h in ours if h[1][0] in ("table", "table cell", "column header")], ours)
        return ours

    @staticmethod
    def summaries(ours):
        """The views' summary lines that spoke: labels whose name changed."""
        return [s[1] for k, s, _ in ours if k == "object:property-change:accessible-name" and s[0] == "label"]

    def test_2_a_click_changes_them_and_is_heard_once(self):
        """Increase Engine RPM in the main window, through the bus: the gear
        table's speeds, the shift (it follows the engine speed) and the tyre
        wear's top speeds change. Each changed object says so once; nothing
        unchanged speaks, and no cell of the 416-row table sends a word."""
        self.show_tab("Shift")
        setup = list(T1)
        setup[RPM] += 500
        after_shift = csv_rows("shift", setup)[1][SHIFT_FIGURES.index("After shift (rpm)") + 1]
        figure = self.find("label", "After shift (rpm)")
        table = self.find("table", "Gear table")
        cell = lambda: table.queryTable().getAccessibleAt(0, 8).description
        top_speed = csv_rows("table", setup)[1][8]
        ours = self.hear_click("Increase Engine RPM",
                               lambda: figure.description == after_shift and cell() == top_speed)
        WorkbenchOverTheBus.setup = setup

        self.check_gear_table(setup)
        self.check_shift(setup)
        # The figure that changed, once, with its new text; the ratio gap,
        # which an engine speed leaves alone, not at all.
        inserted = [d for k, s, d in ours if k == "object:text-changed:insert" and s == ("label", "After shift (rpm)")]
        self.assertEqual(inserted, [figure.queryText().getText(0, -1)])
        self.assertFalse([h for h in ours if h[1][1] == "Ratio gap"], ours)
        # Each view's summary once when it changed: the gear table's, the
        # shift's and the wear's (its top speeds); the solver's, which no
        # engine speed moves, says nothing.
        summaries = self.summaries(ours)
        self.assertEqual(len(summaries), 3, summaries)
        self.assertEqual(len([s for s in summaries
                              if s.startswith("416 clutch bell and spur gear pairs at 40500 rpm. First, 10/35: ")]),
                         1, summaries)
        self.assertEqual(len([s for s in summaries if s.startswith("Shift at 40500 rpm")]), 1, summaries)
        self.assertEqual(len([s for s in summaries if s.startswith("Front tyre to fit new ")]), 1, summaries)

    def test_3_a_tyre_that_moves_every_row_is_heard_once(self):
        """Increase Rear Tire Size: the count of pairs and the engine speed
        stay, but every row of the gear table and of the tyre wear changes.
        Each says so once, with the new figures."""
        setup = list(getattr(WorkbenchOverTheBus, "setup", T1))
        setup[10] = "%.1f" % (float(setup[10]) + 0.1)
        table = self.find("table", "Gear table")
        rollout = lambda: table.queryTable().getAccessibleAt(0, 5).description
        rows = csv_rows("table", setup)
        want = rows[1][5]
        ours = self.hear_click("Increase Rear Tire Size (mm)", lambda: rollout() == want)
        self.check_gear_table(setup)
        summaries = self.summaries(ours)
        gear = [s for s in summaries if s.startswith("%d clutch bell and spur gear pairs at %d rpm. First, 10/35: "
                                                      % (len(rows) - 1, setup[RPM]))]
        self.assertEqual(len(gear), 1, summaries)
        # The first row's rear rollout as the text table reads it.
        shown, _ = text_rows("table", setup)
        self.assertIn("rear rollout %s mm per turn" % shown[0][5], gear[0])
        wear = [s for s in summaries if s.startswith("Front tyre to fit new ")]
        self.assertEqual(len(wear), 1, summaries)
        # The wear's last step starts from the new rear tyre, less 3.0 mm.
        self.assertIn("rear tyre %.2f mm" % (float(setup[10]) - 3.0), wear[0])
        # The shift's speed at the shift moves too; the solver, with no
        # pulley to vary, says nothing.
        self.assertEqual(len([s for s in summaries if s.startswith("Shift at ")]), 1, summaries)
        self.assertEqual(len(summaries), 3, summaries)

    def test_4_drop_downs_named_by_their_captions(self):
        """Every drop-down is heard by its caption, with the chosen item as
        its value, never by the item alone ("km/h", "None")."""
        boxes = [n for n in busclient.walk(self.workbench, into_tables=False) if n.getRoleName() == "combo box"]
        names = [b.name for b in boxes]
        for wanted in ("Speed unit", "Gear slot", "Nearest to", "Sort by"):
            self.assertIn(wanted, names)
        for box in boxes:
            with self.subTest(box=box.name):
                self.assertNotIn(box.name, ("", "km/h", "mph", "None", "Table order", "Nothing: table order"))

    def test_5_engine_table_read_and_edited(self):
        """The Engine tab: the .21 example chosen from the keyboard, its
        cells read through the table interface as the example's stated curve
        gives them, one cell typed into (F2, the value, Enter) and heard
        back with the new peak, and a refused value said beside its row."""
        pyatspi = self.pyatspi
        self.show_tab("Engine")
        chooser = self.find("combo box", "Engine")
        xdotool("search", "--sync", "--onlyvisible", "--name", "^Veltrane Workbench$", "windowactivate", "--sync")
        chooser.queryComponent().grabFocus()
        self.assertTrue(busclient.wait(lambda: chooser.getState().contains(pyatspi.STATE_FOCUSED)))
        # None, then the two examples.
        xdotool("key", "Down", "Down")
        table = self.find("table", "Engine table")
        grid = lambda: table.queryTable()
        self.assertTrue(busclient.wait(lambda: grid().nRows == len(EXAMPLE_RPM)), grid().nRows)
        self.assertEqual(grid().nColumns, 3)
        for c, header in enumerate(("Engine speed (rpm)", "Torque (N\u00b7m)", "Refused")):
            self.assertEqual(grid().getColumnHeader(c).name, header)
        for r, rpm in enumerate(EXAMPLE_RPM):
            with self.subTest(row=r):
                self.assertEqual(grid().getAccessibleAt(r, 0).name, str(rpm))
                self.assertEqual(grid().getAccessibleAt(r, 1).name, example_torque(EXAMPLE_PEAK_21, rpm))
                self.assertEqual(grid().getAccessibleAt(r, 2).name, "")
        # From the chooser to the table by Tab, as a keyboard user goes.
        for _ in range(5):
            xdotool("key", "Tab")
        self.assertTrue(busclient.wait(lambda: table.getState().contains(pyatspi.STATE_FOCUSED)),
                        "Tab did not reach the engine table")
        peak_row = EXAMPLE_RPM.index(31000)
        peak = self.find("label", "Peak torque")
        xdotool("key", "ctrl+Home")
        xdotool("key", *(["Down"] * peak_row + ["Right", "F2"]))
        xdotool("type", "0.5")
        xdotool("key", "Return")
        self.assertTrue(busclient.wait(lambda: grid().getAccessibleAt(peak_row, 1).name == "0.5"),
                        grid().getAccessibleAt(peak_row, 1).name)
        self.assertTrue(busclient.wait(lambda: self.text_of(peak) == "0.5000 N\u00b7m at 31000 rpm"),
                        self.text_of(peak))
        # An rpm below the row before: refused beside that row, nowhere else.
        xdotool("key", "Down", "Left", "F2")
        xdotool("type", "1000")
        xdotool("key", "Return")
        refused = lambda: grid().getAccessibleAt(peak_row + 1, 2).name
        self.assertTrue(busclient.wait(lambda: "below" in refused()), refused())
        self.assertEqual(grid().getAccessibleAt(peak_row + 1, 0).name, "1000")
        self.assertEqual(grid().getAccessibleAt(peak_row + 1, 0).description, refused())
        self.assertEqual([r for r in range(grid().nRows) if grid().getAccessibleAt(r, 2).name], [peak_row + 1])
        status = [n for n in busclient.walk(self.workbench, into_tables=False)
                  if n.getRoleName() == "label" and n.name.startswith("Refused: Point %d: " % (peak_row + 2))]
        self.assertEqual(len(status), 1)
        # The Shift tab has no best shift while the table is refused, and says so.
        self.show_tab("Shift")
        best = self.find("label", "Best shift (rpm)")
        self.assertEqual(self.text_of(best), "\u2013")
        said = [n for n in busclient.walk(self.workbench, into_tables=False)
                if n.getRoleName() == "label" and n.name == "No best shift: the engine's table is refused."]
        self.assertEqual(len(said), 1)
        # The row's rpm typed again: the best shift is back, with its digits
        # in its description.
        self.show_tab("Engine")
        table.queryComponent().grabFocus()
        xdotool("key", "F2")
        xdotool("type", str(EXAMPLE_RPM[peak_row + 1]))
        xdotool("key", "Return")
        self.assertTrue(busclient.wait(lambda: refused() == ""), refused())
        self.show_tab("Shift")
        self.assertTrue(busclient.wait(lambda: self.text_of(best) not in ("", "\u2013")), self.text_of(best))
        # The text is the description rounded once, half away from zero.
        full = decimal.Decimal(best.description)
        self.assertEqual(self.text_of(best), str(full.quantize(decimal.Decimal(1), decimal.ROUND_HALF_UP)))

    def test_6_run_tab_read(self):
        """The Run tab with the Engine tab's engine: the time to each
        distance read cell by cell, each time shown as its every-digit
        description rounded once to milliseconds; the events and limits heard
        by their names, their texts whole."""
        self.show_tab("Run")
        table = self.find("table", "Time to distance")
        grid = lambda: table.queryTable()
        self.assertTrue(busclient.wait(lambda: grid().nRows == 5), grid().nRows)
        self.assertEqual([grid().getColumnHeader(c).name for c in range(2)], ["Distance (m)", "Time (s)"])
        times = []
        for r, metres in enumerate(("5.00", "10.00", "20.00", "30.00", "40.00")):
            with self.subTest(row=r):
                self.assertEqual(grid().getAccessibleAt(r, 0).name, metres)
                cell = grid().getAccessibleAt(r, 1)
                full = decimal.Decimal(cell.description)
                self.assertEqual(cell.name, str(full.quantize(decimal.Decimal("0.001"), decimal.ROUND_HALF_UP)))
                times.append(full)
        self.assertEqual(times, sorted(times))
        events = self.find("label", "What happened")
        self.assertTrue(self.text_of(events).startswith("Events: clutch locked at "), self.text_of(events))
        self.assertEqual(events.description, self.text_of(events))
        limits = self.find("label", "What limited the car")
        self.assertTrue(self.text_of(limits).startswith("Limited by: "), self.text_of(limits))

    def test_9_the_garage_is_a_window_too(self):
        """Alt+T, G from the main window: the garage is a frame, as the
        workbench is, never a filler."""
        pyatspi = self.pyatspi
        xdotool("search", "--sync", "--onlyvisible", "--name", "^Veltrane v1\\.1$", "windowactivate", "--sync")
        self.assertTrue(busclient.wait(lambda: self.main.getState().contains(pyatspi.STATE_ACTIVE)))
        xdotool("key", "--clearmodifiers", "alt+t")
        items = [n for n in busclient.walk(self.main) if n.getRoleName() == "menu item" and n.name == "Garage"]
        self.assertEqual(len(items), 1, items)
        self.assertTrue(busclient.wait(lambda: items[0].getState().contains(pyatspi.STATE_SHOWING)))
        xdotool("key", "g")
        garage = busclient.frame(pyatspi, self.program.pid, "Veltrane Garage")
        self.assertIsNotNone(garage, "Alt+T, G did not open the garage")
        self.assertEqual(garage.getRoleName(), "frame")

if __name__ == "__main__":
    PROGRAM, CALCULATOR = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
