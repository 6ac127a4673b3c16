#!/usr/bin/python3
"""The input box and the stack list beside the stock plain-text box and list view, as a screen
reader reads them over the accessibility bus (AT-SPI).

    a11y_twin_test.py PATH-TO-a11y_twin_window

The same editing scenarios, real key presses through the X server, are played on the input box
("ours") and on a stock QPlainTextEdit set up like it ("stock"), in one window; after every step
the text, the caret, the selection and the text a screen reader asks for around offsets (the
character, the word and the line at, before and after each offset) are read from both over the
bus and compared. Arrowing through the stack list and through a stock list of the same values
must send focus events that name the same rows. Run it on an X server with a window manager and
the accessibility bus (tests/ui/with-x-session.sh tests/ui/with-a11y-bus.sh ...).
"""

import subprocess
import sys
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402
from waiting import application_of, wait_until  # noqa: E402

PROGRAM = None  # set from the command line
# Every wait ends on what it waits for, or after this bound: far above what it takes.
WAIT = 30

BOUNDARIES = {
    "char": pyatspi.TEXT_BOUNDARY_CHAR,
    "word start": pyatspi.TEXT_BOUNDARY_WORD_START,
    "word end": pyatspi.TEXT_BOUNDARY_WORD_END,
    "sentence": pyatspi.TEXT_BOUNDARY_SENTENCE_START,
    "line start": pyatspi.TEXT_BOUNDARY_LINE_START,
    "line end": pyatspi.TEXT_BOUNDARY_LINE_END,
}

# The scenarios: a name, the text put in the box, the caret's offset, then real keys (xdotool's
# names), each one that changes the stock box's caret, selection or text.
SCENARIOS = [
    ("Ctrl+Right over spaced words", "3 と 4 を たす", 0, ["ctrl+Right"] * 5),
    ("Ctrl+Left over spaced words", "3 と 4 を たす", 10, ["ctrl+Left"] * 5),
    ("Ctrl+Right over kanji, katakana and half-width kana",
     "平方根 カタカナ ｶﾀｶﾅ １２３", 0, ["ctrl+Right"] * 4),
    ("Ctrl+Right over punctuation", "(3+4)、たす。", 0, ["ctrl+Right"] * 4),
    ("Ctrl+Backspace after words", "たす ひく かける", 9, ["ctrl+BackSpace", "ctrl+BackSpace"]),
    ("arrows over combining marks and emoji", "か\u3099e\u0301👍🏽", 0, ["Right"] * 3 + ["Left"] * 3),
    ("a selection ended by an arrow", "3 と 4 を たす", 2,
     ["shift+Right", "shift+Right", "Right", "shift+Left", "Left"]),
    ("a selection ended by Home and End", "3 と 4 を たす", 4, ["shift+End", "Home", "ctrl+a", "End"]),
    ("a selection by words ended by Ctrl+Home", "3 と 4 を たす", 0,
     ["ctrl+shift+Right", "ctrl+shift+Right", "ctrl+Home"]),
    ("lines", "3 と 4\nを たす\n\n2 で わる", 0,
     ["Down", "End", "Down", "Down", "shift+Up", "Up", "ctrl+End"]),
    ("typing over a selection", "3 と 4 を たす", 0, ["shift+End", "5", "BackSpace", "ctrl+z"]),
]

# Differences kept, with their reason: (scenario, step from 1 or 0 for the text put in, field).
WORD_DELETED = (
    "the caret moved back with the word, and ours says so, as both boxes do after Backspace "
    "and Delete; Orca says nothing more for it"
)
CHOSEN = {
    ("Ctrl+Backspace after words", 1, "events"): WORD_DELETED,
    ("Ctrl+Backspace after words", 2, "events"): WORD_DELETED,
    ("a selection ended by Home and End", 3, "events"): (
        "Ctrl+A takes the caret to the end, and ours says so; the stock box leaves it untold, so "
        "that a screen reader keeps the caret where it was and may stay silent when it next "
        "moves there; Orca says the same selection for both"
    ),
}


def pump():
    """Serve what has come over the bus."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


class A11yTwinTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        cls.events = []
        pyatspi.Registry.registerEventListener(
            cls.events.append,
            "object:text-caret-moved", "object:text-changed", "object:text-selection-changed",
            "focus:", "object:state-changed:focused",
        )
        cls.process = subprocess.Popen([PROGRAM])
        desktop = pyatspi.Registry.getDesktop(0)
        cls.app = cls.wait("the program on the accessibility bus",
                           lambda: application_of(desktop, cls.process))
        cls.frame = cls.wait(
            "the window",
            lambda: pyatspi.findDescendant(cls.app, lambda a: a.name == "a11y twin"),
        )
        cls.boxes = {name: cls.find(pyatspi.ROLE_TEXT, name) for name in ("ours", "stock")}
        cls.lists = {name: cls.find(pyatspi.ROLE_LIST, name + " list") for name in ("ours", "stock")}
        for name, acc in list(cls.boxes.items()) + list(cls.lists.items()):
            assert acc is not None, f"no {name} in the window"

    @classmethod
    def tearDownClass(cls):
        if cls.process.poll() is None:
            cls.process.kill()
        cls.process.wait()

    @classmethod
    def wait(cls, what, predicate, timeout=WAIT):
        def alive():
            if cls.process.poll() is not None:
                raise AssertionError(f"the window ended ({cls.process.returncode}) "
                                     f"while waiting for {what}")

        return wait_until(what, predicate, timeout, alive)

    @classmethod
    def find(cls, role, name):
        root = getattr(cls, "frame", None) or cls.app
        return pyatspi.findDescendant(root, lambda a: a.getRole() == role and a.name == name)

    def focus(self, acc, what):
        acc.queryComponent().grabFocus()
        self.wait(f"the focus in {what}",
                  lambda: acc.getState().contains(pyatspi.STATE_FOCUSED))

    # --- what a screen reader reads ----------------------------------------------------------

    @staticmethod
    def state(acc):
        text = acc.queryText()
        selections = [tuple(text.getSelection(i)) for i in range(text.getNSelections())]
        return {
            "text": text.getText(0, -1),
            "caret": text.caretOffset,
            "selection": selections,
        }

    @staticmethod
    def around(acc, offsets):
        """The character, word, sentence and line at, before and after each offset."""
        text = acc.queryText()
        read = {}
        for offset in offsets:
            for name, boundary in BOUNDARIES.items():
                for how, call in (("at", text.getTextAtOffset), ("before", text.getTextBeforeOffset),
                                  ("after", text.getTextAfterOffset)):
                    read[f"{name} {how} {offset}"] = tuple(call(offset, boundary))
        return read

    def differences(self, ours, stock):
        return {key: (ours.get(key), stock.get(key))
                for key in sorted(set(ours) | set(stock)) if ours.get(key) != stock.get(key)}

    def events_since(self, start, acc):
        return [e for e in self.events[start:] if e.source == acc]

    def play(self, name, text, caret, keys):
        """Every step's reading of each box: the text put in, then after each key."""
        readings = {}
        for box, acc in self.boxes.items():
            self.focus(acc, f"the {box} box")
            acc.queryEditableText().setTextContents(text)
            self.wait(f"the text in the {box} box", lambda: self.state(acc)["text"] == text)
            acc.queryText().setCaretOffset(caret)
            self.wait(f"the caret at {caret} in the {box} box",
                      lambda: self.state(acc)["caret"] == caret)
            steps = []
            length = len(text)
            steps.append(dict(self.state(acc), **self.around(acc, range(length + 1))))
            for key in keys:
                start = len(self.events)
                subprocess.run(["xdotool", "key", key], check=True)
                # The box answers the bus once it has handled the whole key.
                self.wait(f"an event of the {box} box after {key} ({name})",
                          lambda: self.events_since(start, acc))
                state = self.state(acc)
                offsets = range(len(state["text"]) + 1) if state["text"] != steps[-1]["text"] \
                    else [state["caret"]]
                state.update(self.around(acc, offsets))
                # What a screen reader was told of the key: the caret's move, the selection's
                # change, the text's, in their order; all sent before the box answered, and
                # served now. The same event twice in a row tells nothing more.
                pump()
                told = []
                for e in self.events_since(start, acc):
                    if not told or told[-1] != (e.type, e.detail1):
                        told.append((e.type, e.detail1))
                state["events"] = told
                steps.append(state)
            readings[box] = steps
        return readings

    def test_editing_reads_as_the_stock_box(self):
        faults = []
        kept = set()
        for name, text, caret, keys in SCENARIOS:
            with self.subTest(name):
                readings = self.play(name, text, caret, keys)
                for step, (ours, stock) in enumerate(zip(readings["ours"], readings["stock"])):
                    for key, (o, s) in self.differences(ours, stock).items():
                        field = key.rsplit(" ", 1)[0] if key[-1].isdigit() else key
                        if (name, step, field) in CHOSEN:
                            kept.add((name, step, field))
                            continue
                        faults.append(f"{name}, step {step} ({(['put in'] + keys)[step]}): "
                                      f"{key}: ours {o!r}, stock {s!r}")
        for chosen in sorted(set(CHOSEN) - kept):
            faults.append(f"{chosen}: listed as a chosen difference, but the boxes agree")
        shown = faults[:60] + ([f"... and {len(faults) - 60} more"] if len(faults) > 60 else [])
        self.assertFalse(faults, "\n" + "\n".join(shown))

    def test_rows_are_named_by_the_focus_as_the_stock_list_names_them(self):
        heard = {}
        for box, acc in self.lists.items():
            # A click gives the list the focus, at its first row, then the arrows move it.
            row = acc.getChildAtIndex(0)
            x, y = row.queryComponent().getPosition(pyatspi.DESKTOP_COORDS)
            w, h = row.queryComponent().getSize()
            start = len(self.events)
            pyatspi.Registry.generateMouseEvent(x + w // 2, y + h // 2, "b1c")
            self.wait(f"the {box} list focused",
                      lambda: acc.getState().contains(pyatspi.STATE_FOCUSED))
            names = []
            for key in ["Down", "Down", "Up", "Up"]:
                start = len(self.events)
                subprocess.run(["xdotool", "key", key], check=True)

                def focused_row():
                    for e in self.events[start:]:
                        if e.type.startswith("focus") or (
                            e.type == "object:state-changed:focused" and e.detail1 == 1
                        ):
                            return e.source
                    return None

                source = self.wait(f"a focus event of the {box} list after {key}", focused_row)
                names.append((source.getRole(), source.name))
            heard[box] = names
        self.assertEqual(heard["ours"], heard["stock"])
        self.assertEqual([name for _, name in heard["stock"]], ["2", "1", "2", "3"])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
