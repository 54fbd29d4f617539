"""What a screen reader hears from the main window, read as one reads it:
over the desktop's accessibility bus (AT-SPI), by a client outside the
program. The suite starts a session bus and the accessibility bus launcher
with accessibility switched on; on-xvfb.sh gives it an X display.

Run as: test_screenreader.py <veltrane> <veltrane-calc>
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

import busclient

PROGRAM = None
CALCULATOR = None

# The seven results: accessible name, and the field of veltrane-calc's output
# line that holds the text the label shows.
RESULTS = [
    ("Drive Ratio", 11),
    ("Drive difference", 10),
    ("Minimum Tire Split", 12),
    ("Wanted drive", 13),
    ("Required Front Tire Size", 14),
    ("Max. Speed 1st Gear (Km/h)", 16),
    ("Max. Speed 2nd Gear (Km/h)", 15),
]

# The ten tooth-count boxes, in the order of veltrane-calc's first ten fields.
TOOTH_BOXES = ["Front pulley teeth", "Inner crossover pulley teeth", "Outer crossover pulley teeth",
               "Rear side pulley teeth", "Rear pulley teeth", "Rear middle pulley teeth",
               "Clutch bell, 2nd gear, teeth", "Clutch bell, 1st gear, teeth", "Spur gear, 2nd gear, teeth",
               "Spur gear, 1st gear, teeth"]

# Korvell T1, as the racers' table has it: the six pulleys, the clutch bells
# and spur gears, rear and front tyre, engine speed.
T1 = "35 19 22 21 24 47 18 16 44 48 61.0 60.0 40000"

# The fourteen inputs in veltrane-calc's order: name on the bus, step, and
# for the set-value rows a value inside the range, one beyond it (read back
# as the range end) and one between two steps (refused).
INPUTS = [
    ("Front pulley", 1, 40, (90, 80), 36.5),
    ("Inner crossover pulley", 1, 5, (-3, 5), 19.5),
    ("Outer crossover pulley", 1, 80, (81, 80), 22.25),
    ("Rear side pulley", 1, 30, (4, 5), 21.5),
    ("Rear middle pulley", 1, 25, (1000, 80), 24.5),
    ("Rear pulley", 1, 50, (0, 5), 47.5),
    ("Clutch bell, 2nd gear", 1, 25, (26, 25), 18.5),
    ("Clutch bell, 1st gear", 1, 10, (9, 10), 16.5),
    ("Spur gear, 2nd gear", 1, 60, (61, 60), 44.5),
    ("Spur gear, 1st gear", 1, 35, (34, 35), 48.5),
    ("Rear Tire Size (mm)", 0.1, 85.0, (85.1, 85.0), 61.05),
    ("Front Tire Size (mm)", 0.1, 30.0, (12.0, 30.0), 60.04),
    ("Engine RPM", 500, 60000, (60500, 60000), 40250),
    ("Needed rear or front drive (%)", 1, -25, (-26, -25), 0.5),
]


def run_calculator(line):
    out = subprocess.run([CALCULATOR], input=line + "\n", capture_output=True,
                         text=True, check=True, env=dict(os.environ, LC_ALL="C")).stdout
    return out.rstrip("\n").split("\t")


def calculated(wanted_drive):
    """The seventeen texts veltrane-calc gives for Korvell T1."""
    return run_calculator("%s %d" % (T1, wanted_drive))


def as_input(value, step):
    """A value as veltrane-calc's line takes it."""
    return "%.1f" % value if step < 1 else "%d" % round(value)


# Chooses Help, About through the bus. Qt answers the call only when the
# About window has closed again, so it runs in a process of its own.
OPEN_ABOUT = """
import sys, pyatspi
pid = int(sys.argv[1])
def walk(node):
    yield node
    for k in range(node.childCount):
        yield from walk(node.getChildAtIndex(k))
desktop = pyatspi.Registry.getDesktop(0)
for i in range(desktop.childCount):
    app = desktop.getChildAtIndex(i)
    if app is not None and app.get_process_id() == pid:
        for node in walk(app):
            if node.getRoleName() == "menu item" and node.name == "About":
                node.queryAction().doAction(0)
                sys.exit(0)
sys.exit(1)
"""


class ScreenReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.buses = busclient.Buses()
        env = cls.buses.env
        cls.work = tempfile.TemporaryDirectory()
        # The desktop's opener, standing in for the mail program: it notes
        # each link it is handed.
        opener_dir = os.path.join(cls.work.name, "bin")
        os.mkdir(opener_dir)
        cls.opened = os.path.join(cls.work.name, "opened.txt")
        with open(os.path.join(opener_dir, "xdg-open"), "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % cls.opened)
        os.chmod(os.path.join(opener_dir, "xdg-open"), 0o755)
        env.update(XDG_RUNTIME_DIR=cls.work.name, HOME=cls.work.name,
                   PATH=opener_dir + os.pathsep + env.get("PATH", ""))
        cls.program = cls.buses.add(subprocess.Popen([PROGRAM], cwd=cls.work.name, env=env))

        import pyatspi  # after the bus address is known
        cls.pyatspi = pyatspi
        cls.window = busclient.frame(pyatspi, cls.program.pid, "Veltrane v1.1")
        if cls.window is None:
            cls.buses.stop()
            raise RuntimeError("the main window never appeared on the accessibility bus")

    @classmethod
    def tearDownClass(cls):
        cls.buses.stop()
        cls.work.cleanup()

    def objects(self):
        """Every accessible below the main window: (role, name) -> objects."""
        found = {}

        def walk(node, depth):
            if node is None or depth > 12:
                return
            found.setdefault((node.getRoleName(), node.name), []).append(node)
            for k in range(node.childCount):
                walk(node.getChildAtIndex(k), depth + 1)

        walk(self.window, 0)
        return found

    def result(self, objects, name):
        """The label that shows a result: the one of that name with text to
        read (a caption of the same name may stand beside it)."""
        readable = [n for n in objects.get(("label", name), []) if "Text" in n.get_interfaces()]
        self.assertEqual(len(readable), 1, "labels named %r with text: %r" % (
            name, [n.get_interfaces() for n in objects.get(("label", name), [])]))
        return readable[0]

    def text_of(self, node):
        text = node.queryText()
        return text.getText(0, text.characterCount)

    def test_results_read_with_caption_and_text(self):
        expected = calculated(0)
        objects = self.objects()
        for name, field in RESULTS:
            with self.subTest(result=name):
                node = self.result(objects, name)
                self.assertEqual(self.text_of(node), expected[field])
                # A word at a time, as a reader steps through it.
                first = node.queryText().getTextAtOffset(0, self.pyatspi.TEXT_BOUNDARY_WORD_START)
                self.assertTrue(expected[field].startswith(first[0]), first)

    def test_results_are_polite_live_regions(self):
        """Each result is a polite live region, read when the reader is
        idle; nothing else in the window claims any attribute."""
        polite = sorted(["live:polite", "container-live:polite"])
        objects = self.objects()
        for name, _ in RESULTS:
            with self.subTest(result=name):
                self.assertEqual(sorted(self.result(objects, name).getAttributes()), polite)
        with_attributes = sorted((node.getRoleName(), node.name, sorted(node.getAttributes()))
                                 for nodes in objects.values() for node in nodes if node.getAttributes())
        self.assertEqual(with_attributes, sorted(("label", name, polite) for name, _ in RESULTS))

    def test_inputs_keep_their_names(self):
        objects = self.objects()
        # The model list: its name, and the chosen model to read.
        lists = objects.get(("combo box", "Preset Model"), [])
        self.assertEqual(len(lists), 1, [k for k in objects if k[0] == "combo box"])
        self.assertEqual(self.text_of(lists[0]), "Korvell T1")
        for name, value in [("Rear Tire Size (mm)", 61.0), ("Front Tire Size (mm)", 60.0),
                            ("Engine RPM", 40000.0), ("Needed rear or front drive (%)", 0.0),
                            ("Front pulley", 35.0), ("Spur gear, 1st gear", 48.0)]:
            with self.subTest(input=name):
                nodes = objects.get(("spin button", name), [])
                self.assertEqual(len(nodes), 1, "spin buttons named %r" % name)
                node = nodes[0]
                self.assertAlmostEqual(node.queryValue().currentValue, value)

    def press(self, button, wanted_drive):
        """Presses an arrow through the bus, as a reader's user would, and
        returns the text changes announced until the wanted-drive sentence
        for `wanted_drive` is heard (or ten seconds pass)."""
        from gi.repository import GLib
        pyatspi = self.pyatspi
        sentence = calculated(wanted_drive)[13]
        heard = []

        def listener(event):
            heard.append((event.type, event.source.name, event.any_data))

        kinds = ["object:text-changed", "object:property-change"]
        for kind in kinds:
            pyatspi.Registry.registerEventListener(listener, kind)
        try:
            action = button.queryAction()
            names = [action.getName(k) for k in range(action.nActions)]
            self.assertIn("Press", names)
            action.doAction(names.index("Press"))
            context = GLib.MainContext.default()
            deadline = time.time() + 10
            while time.time() < deadline and ("object:text-changed:insert", "Wanted drive", sentence) not in heard:
                while context.pending():
                    context.iteration(False)
                time.sleep(0.05)
        finally:
            for kind in kinds:
                pyatspi.Registry.deregisterEventListener(listener, kind)
        self.heard = heard
        return {n: d for t, n, d in heard if t.startswith("object:text-changed:insert")}

    def shown_texts(self):
        """The seventeen texts the window shows, read over the bus, in
        veltrane-calc's order."""
        objects = self.objects()
        boxes = []
        for name in TOOTH_BOXES:
            nodes = objects.get(("text", name), [])
            self.assertEqual(len(nodes), 1, name)
            boxes.append(self.text_of(nodes[0]))
        results = {field: self.text_of(self.result(objects, name)) for name, field in RESULTS}
        return boxes + [results[k] for k in range(10, 17)]

    def test_the_bus_operates_every_input(self):
        """Increase, Decrease and a set value on each of the fourteen inputs,
        through the bus, as a reader's user works them: each lands on a
        value the arrows can reach, and the window then shows what
        veltrane-calc gives for the same fourteen values."""
        values = [float(v) for v in T1.split()] + [0.0]
        objects = self.objects()
        for index, (name, step, inside, (beyond, end), between) in enumerate(INPUTS):
            nodes = objects.get(("spin button", name), [])
            self.assertEqual(len(nodes), 1, "spin buttons named %r" % name)
            node = nodes[0]
            action = node.queryAction()
            names = [action.getName(k) for k in range(action.nActions)]
            value = node.queryValue()
            start = values[index]
            rows = [("Increase", start + step), ("Decrease", start), ("set", inside), ("set beyond", end),
                    ("set between", end), ("set", start)]
            for what, expected in rows:
                with self.subTest(input=name, action=what):
                    if what in ("Increase", "Decrease"):
                        self.assertTrue(action.doAction(names.index(what)))
                    else:
                        value.currentValue = {"set": expected, "set beyond": beyond,
                                              "set between": between}[what]
                    self.assertAlmostEqual(value.currentValue, expected, places=6)
                    values[index] = expected
                    line = " ".join(as_input(v, INPUTS[k][1]) for k, v in enumerate(values))
                    self.assertEqual(self.shown_texts(), run_calculator(line), line)

    def test_a_change_is_announced(self):
        objects = self.objects()
        wanted = objects[("spin button", "Needed rear or front drive (%)")][0]
        arrows = [wanted.getChildAtIndex(k) for k in range(wanted.childCount)]
        self.assertEqual([(a.getRoleName(), a.name) for a in arrows],
                         [("push button", "Increase Needed rear or front drive (%)"),
                          ("push button", "Decrease Needed rear or front drive (%)")])
        # Up to 1 % more rear drive, then back down to equal drive.
        for arrow, wanted_drive in [(arrows[0], 1), (arrows[1], 0)]:
            with self.subTest(wanted_drive=wanted_drive):
                expected = calculated(wanted_drive)
                inserted = self.press(arrow, wanted_drive)
                self.assertEqual(inserted.get("Wanted drive"), expected[13], inserted)
                self.assertEqual(inserted.get("Required Front Tire Size"), expected[14], inserted)
                self.assertAlmostEqual(wanted.queryValue().currentValue, wanted_drive)
                # One change per text that changed, and nothing else: no
                # tooth-count box (none changed), no name, no inner label.
                inserts = [n for t, n, d in self.heard if t == "object:text-changed:insert"]
                self.assertEqual(sorted(inserts), sorted(set(inserts)), self.heard)
                self.assertFalse(set(inserts) & set(TOOTH_BOXES), self.heard)
                self.assertFalse([h for h in self.heard if h[0].endswith("accessible-name")], self.heard)
                objects = self.objects()
                for name, field in RESULTS:
                    self.assertEqual(self.text_of(self.result(objects, name)), expected[field], name)


    def about(self):
        app = self.window.parent
        for j in range(app.childCount):
            node = app.getChildAtIndex(j)
            if node is not None and node.name == "About" and node.getState().contains(self.pyatspi.STATE_SHOWING):
                return node
        return None

    def wait(self, condition, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline and not condition():
            time.sleep(0.1)
        return condition()

    def test_about_window_over_the_bus(self):
        """The About window takes no keys of its own; over the bus a
        reader's user still sends the mail, without moving the focus, and
        closes it."""
        pyatspi = self.pyatspi
        opener = subprocess.Popen([sys.executable, "-c", OPEN_ABOUT, str(self.program.pid)])
        try:
            self.assertTrue(self.wait(lambda: self.about() is not None), "the About window never showed")
            about = self.about()
            self.assertEqual(about.getRoleName(), "dialog")
            close = about.queryAction()
            self.assertEqual([close.getName(k) for k in range(close.nActions)], ["Close"])

            nodes = []

            def walk(node):
                nodes.append(node)
                for k in range(node.childCount):
                    walk(node.getChildAtIndex(k))

            walk(about)
            links = [n for n in nodes if n.getRoleName() == "link"]
            self.assertEqual(len(links), 1, [(n.getRoleName(), n.name) for n in nodes])
            link = links[0]
            self.assertTrue(link.name)
            self.assertEqual(link.description, "Send e-mail")
            # Every picture says what it shows.
            for node in nodes:
                if node.getRoleName() in ("image", "filler"):
                    self.assertTrue(node.name or node.getRoleName() == "filler" and node.childCount,
                                    "an unnamed picture")
            self.assertIn("image", [n.getRoleName() for n in nodes])

            press = link.queryAction()
            self.assertEqual([press.getName(k) for k in range(press.nActions)], ["Press"])
            self.assertTrue(press.doAction(0))
            # The opener makes the file before it writes the line: wait for the line.
            def handed_over():
                try:
                    with open(self.opened) as f:
                        return f.read().endswith("\n")
                except FileNotFoundError:
                    return False

            self.assertTrue(self.wait(handed_over), "no mail link was handed over")
            with open(self.opened) as f:
                links_opened = f.read().split()
            self.assertEqual(len(links_opened), 1, links_opened)
            self.assertTrue(links_opened[0].startswith("mailto:"), links_opened)
            self.assertTrue(links_opened[0].endswith("?subject=Ostravel"), links_opened)
            # The window stays, and the link did not take the focus.
            self.assertIsNotNone(self.about())
            self.assertFalse(link.getState().contains(pyatspi.STATE_FOCUSED))

            self.assertTrue(close.doAction(0))
            self.assertTrue(self.wait(lambda: self.about() is None), "Close left the About window up")
            self.assertEqual(opener.wait(30), 0)
        finally:
            if opener.poll() is None:
                opener.kill()
                opener.wait()


if __name__ == "__main__":
    PROGRAM, CALCULATOR = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
