#!/usr/bin/python3
"""The window as a screen reader meets it: through the accessibility bus (AT-SPI).

    atspi_test.py PATH-TO-zanvel

Starts the program, finds its controls by role and Japanese name, writes sentences into the
input box through the editable-text interface, presses the buttons through their actions,
reads the answer, the stack list's rows and the message boxes back, and opens the popup menu
with real key presses. Run it on an X server with the accessibility bus up
(tests/ui/with-x-session.sh tests/ui/with-a11y-bus.sh ...).
"""

import subprocess
import sys
import time
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402
from waiting import application_of, wait_until  # noqa: E402

PROGRAM = None  # set from the command line

# Every wait ends when what it waits for has come over the bus, or after this bound: generous,
# for a machine busy with other builds.
WAIT_BOUND = 30

KEY_MENU = 0xFF67  # X keysyms
KEY_F10 = 0xFFC7
KEY_ESCAPE = 0xFF1B
SHIFT_MASK = 1


def pump(seconds=0.05):
    """Serve the bus (events, replies) for a moment."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(what, predicate, timeout=WAIT_BOUND):
    """The predicate's first true value, serving the bus until it comes, for up to `timeout`
    seconds; then the test fails naming `what`."""
    return wait_until(what, predicate, timeout)


def find(root, role, name):
    return pyatspi.findDescendant(root, lambda a: a.getRole() == role and a.name == name)


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def press(acc):
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert "Press" in names, f"{acc.name!r} has no press action, only {names}"
    action.doAction(names.index("Press"))


def text_of(acc):
    return acc.queryText().getText(0, -1)


class ScreenReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # pyatspi itself calls interfaces that its library has since renamed.
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        cls.events = []
        cls.state_events = []
        pyatspi.Registry.registerEventListener(cls.events.append, "object:text-changed:insert")
        pyatspi.Registry.registerEventListener(
            cls.state_events.append, "object:state-changed:showing", "window:activate"
        )
        cls.process = subprocess.Popen([PROGRAM])
        desktop = pyatspi.Registry.getDesktop(0)
        cls.app = wait_for(
            "the program on the accessibility bus", lambda: application_of(desktop, cls.process)
        )
        cls.frame = wait_for(
            "the main window",
            lambda: find(cls.app, pyatspi.ROLE_FRAME, "Zanvel for Win32"),
        )
        cls.input = find(cls.frame, pyatspi.ROLE_TEXT, "計算文入力")
        cls.list = find(cls.frame, pyatspi.ROLE_LIST, "スタック状態表示")
        cls.answer = find(cls.frame, pyatspi.ROLE_TEXT, "答え")
        cls.buttons = {
            caption: find(cls.frame, pyatspi.ROLE_PUSH_BUTTON, caption)
            for caption in ("御破算", "計算", "終了")
        }

    @classmethod
    def tearDownClass(cls):
        try:
            if cls.process.poll() is None and cls.buttons.get("終了") is not None:
                press(cls.buttons["終了"])
                try:
                    cls.process.wait(timeout=WAIT_BOUND)
                except subprocess.TimeoutExpired:
                    raise AssertionError(f"waited {WAIT_BOUND} s for the program to end") from None
        finally:
            if cls.process.poll() is None:
                cls.process.kill()
                cls.process.wait()
        assert cls.process.returncode == 0, f"the program ended with {cls.process.returncode}"

    def calculate(self, sentence):
        self.input.queryEditableText().setTextContents(sentence)
        wait_for("the sentence in the input box", lambda: text_of(self.input) == sentence)
        del self.events[:]
        del self.state_events[:]
        press(self.buttons["計算"])

    def test_every_control_by_its_japanese_name(self):
        for name, control in [
            ("計算文入力", self.input),
            ("スタック状態表示", self.list),
            ("答え", self.answer),
        ] + list(self.buttons.items()):
            self.assertIsNotNone(control, name)
            self.assertTrue(control.description, f"{name} has no description")
        self.assertTrue(self.answer.getState().contains(pyatspi.STATE_READ_ONLY))
        self.assertFalse(self.answer.getState().contains(pyatspi.STATE_EDITABLE))
        self.assertTrue(self.input.getState().contains(pyatspi.STATE_EDITABLE))
        self.assertFalse(self.input.getState().contains(pyatspi.STATE_READ_ONLY))

    def test_calculates_and_announces_the_answer(self):
        self.calculate("3 と 4 を たす")
        wait_for("the answer 7", lambda: text_of(self.answer) == "7")
        # A screen reader follows the answer box's text change.
        wait_for(
            "the answer's text event",
            lambda: any(e.source == self.answer and e.any_data == "7" for e in self.events),
        )
        wait_for("the list", lambda: self.list.childCount == 1)
        self.assertEqual(self.list.getChildAtIndex(0).name, "7")
        # Said without moving the focus: a notification raised in the window's status line.
        line = wait_for(
            "the status line",
            lambda: find(self.frame, pyatspi.ROLE_STATUS_BAR, "答え 7"),
        )
        self.assertEqual(line.getChildAtIndex(0).getRole(), pyatspi.ROLE_NOTIFICATION)
        self.assertEqual(line.getChildAtIndex(0).name, "答え 7")

    def test_the_stack_at_a_word_is_spoken(self):
        """The pointer resting on a word: the tooltip's stack line is said, as the window's
        other notes are, in the status line's notification."""
        sentence = "3 と 4 を たす"
        self.input.queryEditableText().setTextContents(sentence)
        wait_for("the sentence in the input box", lambda: text_of(self.input) == sentence)
        # The pointer moved onto the 4, then rests there.
        x, y, w, h = self.input.queryText().getCharacterExtents(4, pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(x + w // 2 + 40, y + h // 2 + 40, "abs")
        pump(0.2)
        pyatspi.Registry.generateMouseEvent(x + w // 2, y + h // 2, "abs")
        line = wait_for(
            "the stack line said",
            lambda: find(self.frame, pyatspi.ROLE_STATUS_BAR, "スタック [4 3]"),
        )
        self.assertEqual(line.getChildAtIndex(0).getRole(), pyatspi.ROLE_NOTIFICATION)
        self.assertEqual(line.getChildAtIndex(0).name, "スタック [4 3]")

    def test_rows_are_focused_only_with_the_list(self):
        self.calculate("1 と 2")
        wait_for("two rows", lambda: self.list.childCount == 2)
        row = self.list.getChildAtIndex(0)
        # A click on a row makes it the current one.
        x, y = row.queryComponent().getPosition(pyatspi.DESKTOP_COORDS)
        w, h = row.queryComponent().getSize()
        pyatspi.Registry.generateMouseEvent(x + w // 2, y + h // 2, "b1c")
        wait_for(
            "the focused row",
            lambda: self.list.getChildAtIndex(0).getState().contains(pyatspi.STATE_FOCUSED),
        )
        self.input.queryComponent().grabFocus()
        wait_for(
            "the focus in the input box",
            lambda: self.input.getState().contains(pyatspi.STATE_FOCUSED),
        )
        for i in range(self.list.childCount):
            self.assertFalse(
                self.list.getChildAtIndex(i).getState().contains(pyatspi.STATE_FOCUSED), i
            )

    def test_reads_every_row_of_a_three_value_stack(self):
        self.calculate("1 と 2 と 3")
        wait_for("three rows", lambda: self.list.childCount == 3)
        self.assertEqual(self.list.queryTable().nRows, 3)
        rows = []
        for i in range(self.list.childCount):
            row = self.list.getChildAtIndex(i)
            self.assertEqual(row.getRole(), pyatspi.ROLE_LIST_ITEM)
            self.assertEqual(row.getIndexInParent(), i)
            rows.append((row.name, row.description))
        self.assertEqual(rows, [("3", "1 / 3"), ("2", "2 / 3"), ("1", "3 / 3")])
        self.assertEqual(text_of(self.answer), "3")

    def test_message_box_is_an_alert(self):
        self.calculate("5 たす")
        alert = wait_for(
            "the message box",
            lambda: find(self.app, pyatspi.ROLE_ALERT, "Zanvel"),
        )
        self.assertIsNotNone(find(alert, pyatspi.ROLE_LABEL, "スタックが空です"))
        # What a screen reader follows to read the alert out at once.
        wait_for(
            "the alert's activation",
            lambda: any(
                e.type == "window:activate"
                and e.source.getRole() == pyatspi.ROLE_ALERT
                and e.source.name == "Zanvel"
                for e in self.state_events
            ),
        )
        press(find(alert, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        wait_for(
            "the box to close",
            lambda: find(self.app, pyatspi.ROLE_ALERT, "Zanvel") is None or not showing(alert),
        )
        self.assertEqual(text_of(self.answer), "")
        self.assertEqual(self.list.childCount, 0)

    def test_menu_from_the_keyboard(self):
        # A popup menu is no child of the application; a screen reader meets it in the events
        # of its showing.
        def menus_shown(shown):
            return [
                e.source
                for e in self.state_events
                if e.type == "object:state-changed:showing"
                and e.detail1 == int(shown)
                and e.source.getRole() == pyatspi.ROLE_POPUP_MENU
            ]

        for name, keys in [
            ("the Menu key", [(KEY_MENU, pyatspi.KEY_SYM)]),
            (
                "Shift+F10",
                [
                    (SHIFT_MASK, pyatspi.KEY_LOCKMODIFIERS),
                    (KEY_F10, pyatspi.KEY_SYM),
                    (SHIFT_MASK, pyatspi.KEY_UNLOCKMODIFIERS),
                ],
            ),
        ]:
            with self.subTest(name):
                self.input.queryComponent().grabFocus()
                wait_for(
                    "the focus in the input box",
                    lambda: self.input.getState().contains(pyatspi.STATE_FOCUSED),
                )
                del self.state_events[:]
                for code, kind in keys:
                    pyatspi.Registry.generateKeyboardEvent(code, None, kind)
                menu = wait_for("the popup menu", lambda: menus_shown(True))[0]
                self.assertEqual(menu.name, "メニュー")
                entries = [
                    menu.getChildAtIndex(i).name
                    for i in range(menu.childCount)
                    if menu.getChildAtIndex(i).getRole() != pyatspi.ROLE_SEPARATOR
                ]
                self.assertEqual(
                    entries,
                    ["答えコピー", "計算文コピー", "計算文貼り付け", "ﾍﾙﾌﾟ", "ﾊﾞｰｼﾞｮﾝ情報"],
                )
                pyatspi.Registry.generateKeyboardEvent(KEY_ESCAPE, None, pyatspi.KEY_SYM)
                wait_for("the menu to close", lambda: menus_shown(False))
                # Opened once, not once by the key and again by the platform's menu event.
                pump(0.3)
                self.assertEqual(len(menus_shown(True)), 1)
                self.assertFalse(showing(menu))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
