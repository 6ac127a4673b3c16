#!/usr/bin/python3
"""The window as a blind user hears it: through the real screen reader, Orca.

    orca_test.py PATH-TO-zanvel

Starts Orca (speech output switched off, its debug log kept), then the program, and goes
through the window with real key presses as a keyboard user does: a calculation, a failure, a
long calculation, 御破算, the popup menu, the About box, the help viewer and the hint for
unread text said after a pause in typing. After each step it
reads what Orca would have spoken from Orca's debug log and checks the lines. Run it on an X
server with a window manager and the accessibility bus (tests/ui/with-x-session.sh
tests/ui/with-a11y-bus.sh ...). When Orca cannot start, the test fails and says why.
"""

import builtins
import os
import re
import runpy
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

from waiting import application_of, orca_lock, wait_until

PROGRAM = None  # set from the command line
ORCA = "/usr/bin/orca"
# Bounds of the event-driven waits: far above what they take, so that only a fault reaches them.
WAIT = 30
# What the test types and pastes.
SENTENCE = "3 と 4 を たす"
FAILING = "5 たす"
LONG = "300000000 複写 組合せ"
# The menu's first enabled entry once text is on the clipboard and no answer was there at an
# opening: the entries that copy are enabled only by an opening that finds something to copy.
FIRST_ENTRY = "計算文貼り付け."
MENU = ["答えコピー", "計算文コピー", "計算文貼り付け", "ﾍﾙﾌﾟ", "ﾊﾞｰｼﾞｮﾝ情報"]


def run_orca_line_buffered():
    """Orca itself, in this process, with its debug file written line by line: Orca opens it
    block-buffered, and it is ended with SIGKILL, so the file would lose its last lines. Without
    --debug-file, Orca as it is."""
    path = sys.argv[sys.argv.index("--debug-file") + 1] if "--debug-file" in sys.argv else None
    real_open = builtins.open

    def line_buffered(file, mode="r", *args, **kwargs):
        if path is not None and file == path and "w" in mode:
            return real_open(file, mode, buffering=1, encoding="utf-8", errors="replace")
        return real_open(file, mode, *args, **kwargs)

    builtins.open = line_buffered
    sys.argv = [ORCA] + sys.argv[2:]
    runpy.run_path(ORCA, run_name="__main__")


def own_clipboard(text):
    """Hold `text` on the clipboard until killed, as a program the user copied from does."""
    import gi

    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, Gtk

    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    clipboard.set_text(text, -1)
    if clipboard.wait_for_text() != text:
        sys.exit("the clipboard did not take the text")
    print("ready", flush=True)
    Gtk.main()


def spoken_lines(log_path):
    """Every line Orca spoke, in order, from its debug log."""
    try:
        with open(log_path, encoding="utf-8", errors="replace") as log:
            text = log.read()
    except FileNotFoundError:
        return []
    lines = []
    # A record starts with a time stamp; an utterance may span lines (Say All).
    for record in re.split(r"\n(?=\d\d:\d\d:\d\d\.\d+ - )", text):
        match = re.match(r"\d\d:\d\d:\d\d\.\d+ - SPEECH OUTPUT: '(.*)", record, re.S)
        if not match:
            continue
        utterance = match.group(1).rstrip()
        utterance = re.sub(r"\{[^{}]*\}$", "", utterance).rstrip()  # the voice's settings
        utterance = re.sub(r" voice=\w+$", "", utterance)
        if utterance.endswith("'"):
            utterance = utterance[:-1]
        lines.append(utterance.strip())
    return lines


def keys_taken(log_path):
    """The key presses and releases Orca has taken, by the keys' names, in order: a press once
    Orca has processed it and, where it was one of Orca's commands, once the command has run;
    a release once Orca has processed it, which comes after its press."""
    try:
        with open(log_path, encoding="utf-8", errors="replace") as log:
            text = log.read()
    except FileNotFoundError:
        return {"PRESSED": [], "RELEASED": []}
    done = {"PRESSED": [], "RELEASED": []}
    end_of = re.compile(r"\^\^\^\^\^ PROCESS ATSPI_KEY_(?:PRESSED|RELEASED)_EVENT: (.*?) \^\^\^\^\^")
    for event in re.finditer(
        r"KEYBOARD_EVENT:\s+type=ATSPI_KEY_(PRESSED|RELEASED)_EVENT\b.*?keyval_name=\((.*?)\)",
        text, re.S,
    ):
        end = end_of.search(text, event.end())
        if end is None:
            break
        processing = text[event.end():end.start()]
        command = (
            event.group(1) == "PRESSED"
            and "CONSUME:  True" in processing
            and "CONSUMED: False" not in processing
        )
        if command and text.find(
            f"^^^^^ CONSUME ATSPI_KEY_PRESSED_EVENT: {end.group(1)} ^^^^^", end.end()
        ) < 0:
            continue  # the command still runs
        done[event.group(1)].append(event.group(2))
    return done


class OrcaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        if not os.access(ORCA, os.X_OK):
            raise AssertionError(f"{ORCA} is missing (scripts/deps.sh installs orca)")
        if shutil.which("xdotool") is None:
            raise AssertionError("xdotool is missing (scripts/deps.sh installs it)")
        cls.home = tempfile.mkdtemp(prefix="zanvel-orca.")
        cls.log = os.path.join(cls.home, "orca-debug.txt")
        # One Orca runs per user: runs of the Orca tests by the same user wait for each other.
        cls.lock = orca_lock()
        other = subprocess.run(
            ["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True
        ).stdout.split()
        if other:
            raise AssertionError(
                f"Orca already runs for this user (pid {', '.join(other)}); "
                "Orca allows one per user, and the test does not replace it"
            )
        env = dict(os.environ, HOME=cls.home, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("LANGUAGE", None)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env[name] = os.path.join(cls.home, name.lower())
        # Without an audio device speech would hang Orca: speech is switched off, and what Orca
        # would say is in its debug log all the same.
        cls.orca_out = open(os.path.join(cls.home, "orca-output.txt"), "w")
        cls.orca = subprocess.Popen(
            ["/usr/bin/python3", __file__, "--run-orca", "--disable", "speech",
             "--user-prefs", os.path.join(cls.home, "prefs"), "--debug-file", cls.log],
            env=env, stdout=cls.orca_out, stderr=subprocess.STDOUT,
        )
        cls.program = None
        cls.clipboard = None
        cls.sent = []  # every key pressed, by its name
        try:
            cls.wait_for_orca()
            cls.start_program()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def wait_for_orca(cls):
        end = time.monotonic() + WAIT
        while True:
            with open(cls.log, encoding="utf-8", errors="replace") if os.path.exists(cls.log) \
                    else open(os.devnull) as log:
                if "Startup complete" in log.read():
                    return
            if cls.orca.poll() is not None:
                with open(cls.orca_out.name, errors="replace") as out:
                    raise AssertionError(
                        f"Orca ended at start with status {cls.orca.returncode}:\n{out.read()}"
                    )
            if time.monotonic() > end:
                raise AssertionError(f"Orca did not report 'Startup complete' within {WAIT} s")
            time.sleep(0.05)

    @classmethod
    def start_program(cls):
        import gi

        gi.require_version("Atspi", "2.0")
        import pyatspi

        cls.pyatspi = pyatspi
        cls.program = subprocess.Popen([PROGRAM])
        desktop = pyatspi.Registry.getDesktop(0)
        cls.app = cls.wait(
            "the program on the accessibility bus", lambda: application_of(desktop, cls.program)
        )
        cls.frame = cls.wait(
            "the main window",
            lambda: cls.find(cls.app, pyatspi.ROLE_FRAME, "Zanvel for Win32"),
        )
        cls.input = cls.find(cls.frame, pyatspi.ROLE_TEXT, "計算文入力")
        cls.wait("the focus in the input box", lambda: cls.focused(cls.input))

    @classmethod
    def tearDownClass(cls):
        if cls.clipboard is not None:
            cls.clipboard.kill()
            cls.clipboard.wait()
            cls.clipboard.stdout.close()
        if cls.program is not None and cls.program.poll() is None:
            cls.program.kill()
            cls.program.wait()
        # Orca ignores SIGTERM while it is idle.
        if cls.orca.poll() is None:
            cls.orca.kill()
        cls.orca.wait()
        cls.orca_out.close()
        cls.lock.close()
        if os.environ.get("ZANVEL_KEEP_ORCA_LOG"):
            print(f"Orca's debug log: {cls.log}", file=sys.stderr)
        else:
            shutil.rmtree(cls.home, ignore_errors=True)

    # --- waiting and reading -----------------------------------------------------------------

    @classmethod
    def wait(cls, what, predicate, timeout=WAIT):
        """The predicate's first true value, serving the bus and the clipboard meanwhile."""

        def alive():
            if cls.program is not None and cls.program.poll() is not None:
                raise AssertionError(
                    f"the program ended with status {cls.program.returncode} "
                    f"while waiting for {what}"
                )

        return wait_until(what, predicate, timeout, alive)

    @classmethod
    def find(cls, root, role, name):
        return cls.pyatspi.findDescendant(root, lambda a: a.getRole() == role and a.name == name)

    @classmethod
    def focused(cls, acc):
        return acc.getState().contains(cls.pyatspi.STATE_FOCUSED)

    def press(self, *keys):
        """Real key presses, one at a time, each once Orca has taken the one before, and where
        the lines Orca speaks from then on start. A key pressed while Orca still runs a command
        of its own (Say All, say) may never reach Orca on a busy machine, though the window gets
        it; Orca then takes what the key does for a side effect of its command and says less."""
        start = len(spoken_lines(self.log))
        sent = type(self).sent

        def all_taken():
            # A stroke by its press or by its release: the window's shortcuts, such as
            # Shift+F10, take the press before Orca hears it.
            taken = keys_taken(self.log)
            return all(
                max(taken["PRESSED"].count(name), taken["RELEASED"].count(name))
                >= sent.count(name)
                for name in set(sent)
            )

        for key in keys:
            subprocess.run(["xdotool", "key", key], check=True)
            sent.append(key.split("+")[-1])  # the key's name as Orca logs it: "shift+F10" is F10
            self.wait(f"Orca to take the key {key}", all_taken)
        return start

    def said(self, start):
        return spoken_lines(self.log)[start:]

    def wait_said(self, start, what, *expected):
        """The lines spoken since `start`, once every expected line is among them."""
        return self.wait(
            f"Orca to say {what} ({' / '.join(expected)})",
            lambda: (lambda lines: lines if all(e in lines for e in expected) else None)(
                self.said(start)
            ),
        )

    def enter_sentence(self, sentence):
        """Put the sentence into the input box as a user does who cannot type it: paste it from
        the clipboard with Ctrl+V (xdotool cannot type Japanese), and check it over the bus.
        The clipboard is held by a process of its own, which answers the program at once."""
        if self.clipboard is not None:
            self.clipboard.kill()
            self.clipboard.wait()
            self.clipboard.stdout.close()
        type(self).clipboard = subprocess.Popen(
            ["/usr/bin/python3", __file__, "--own-clipboard", sentence],
            stdout=subprocess.PIPE, text=True,
        )
        self.assertEqual(self.clipboard.stdout.readline().strip(), "ready")
        self.wait("the focus in the input box", lambda: self.focused(self.input))
        self.press("ctrl+a", "ctrl+v")
        self.wait(
            "the pasted sentence in the input box",
            lambda: self.input.queryText().getText(0, -1) == sentence,
        )

    def open_menu(self):
        start = self.press("shift+F10")
        self.wait_said(
            start, "the menu at its first enabled entry", FIRST_ENTRY, "メニュー " + FIRST_ENTRY
        )

    def choose(self, entry):
        """Walk up the open menu to the entry and choose it."""
        entries = {name + "." for name in MENU}
        for _ in range(len(MENU)):
            start = self.press("Up")
            said = self.wait(
                f"an entry to be said on the way to {entry}",
                lambda: [line for line in self.said(start) if line in entries],
            )
            if said[0] == entry + ".":
                return self.press("Return")
        raise AssertionError(f"{entry} was never said on the way up the menu")

    def to_calculate_button(self):
        start = self.press("Tab")
        self.wait_said(start, "the calculate button", "計算 push button.")

    # --- the scenarios, in the order a user meets them ---------------------------------------

    def test_1_answer_is_spoken_after_calculate(self):
        self.enter_sentence(SENTENCE)
        self.to_calculate_button()
        start = self.press("space")
        lines = self.wait_said(start, "the answer", "答え 7.")
        # Said after the focus came back to the input box, so it is what the user hears last.
        self.assertIn("計算文入力 text.", lines)
        self.assertGreater(lines.index("答え 7."), lines.index("計算文入力 text."))
        self.wait("the focus back in the input box", lambda: self.focused(self.input))

    def test_2_failure_is_the_box_alone(self):
        self.enter_sentence(FAILING)
        self.to_calculate_button()
        start = self.press("space")
        lines = self.wait_said(start, "the message box", "alert Zanvel.", "スタックが空です.")
        start = self.press("Return")  # its OK button
        self.wait_said(start, "the input box again", "計算文入力 text.")
        time.sleep(0.5)  # what might still come, would come now
        self.assertFalse(
            [line for line in lines + self.said(start) if line.startswith("答え")],
            "no answer is spoken after a failure",
        )

    def test_3_long_run_says_it_is_calculating(self):
        self.enter_sentence(LONG)
        self.to_calculate_button()
        start = self.press("space")
        lines = self.wait_said(start, "that it is calculating, then the answer", "計算中…", "答え 1.")
        self.assertLess(lines.index("計算中…"), lines.index("答え 1."))

    def test_4_clearing_is_spoken(self):
        self.wait("the focus in the input box", lambda: self.focused(self.input))
        start = self.press("Tab", "Tab")
        self.wait_said(start, "the clear button", "御破算 push button.")
        start = self.press("space")
        self.wait_said(start, "that everything was cleared", "計算文、答え、スタックをすべて消しました。")
        self.wait("the input box emptied", lambda: self.input.queryText().characterCount == 0)

    def test_5_menu_opens_at_its_first_enabled_entry(self):
        self.wait("the focus in the input box", lambda: self.focused(self.input))
        start = self.press("shift+F10")
        lines = self.wait_said(
            start, "the menu and its active entry", FIRST_ENTRY, "メニュー " + FIRST_ENTRY
        )
        self.assertGreater(lines.index("メニュー " + FIRST_ENTRY), lines.index(FIRST_ENTRY))
        start = self.press("Escape")
        self.wait("the focus back in the input box", lambda: self.focused(self.input))

    def test_6_about_box_is_read_whole(self):
        self.wait("the focus in the input box", lambda: self.focused(self.input))
        self.open_menu()
        start = self.choose("ﾊﾞｰｼﾞｮﾝ情報")
        lines = self.wait_said(start, "the About box and its button", "OK push button.")
        dialog = [line for line in lines if line.startswith("ﾊﾞｰｼﾞｮﾝ情報 dialog")]
        self.assertEqual(
            dialog,
            [
                "ﾊﾞｰｼﾞｮﾝ情報 dialog Zanvel for Win32  ver. 1.00。 "
                "Zanvel プロジェクト  C++ と Qt で作成。 "
                "ご意見・ご感想をメールでお寄せください。 "
                "連絡先: zanvel@example.org。"
            ],
        )
        start = self.press("Return")
        self.wait_said(start, "the main window again", "計算文入力 text.")

    def test_7_help_is_a_document(self):
        self.wait("the focus in the input box", lambda: self.focused(self.input))
        self.open_menu()
        start = self.choose("ﾍﾙﾌﾟ")
        self.wait_said(
            start, "the help body at its contents", "ヘルプ本文 read only document frame 目次."
        )
        # Caret navigation reads the lines.
        start = self.press("Down")
        self.wait_said(start, "the next line", "Zanvel とは")
        # Tab selects a link, which is read; Enter follows it and the new place is read.
        start = self.press("Tab")
        self.wait_said(start, "the focused link", "Zanvel とは リンク.")
        start = self.press("Return")
        self.wait_said(start, "the heading the link leads to", "Zanvel とは.")
        start = self.press("Down")
        lines = self.wait(
            "the first line of the section",
            lambda: [line for line in self.said(start) if line.startswith("Zanvel は、日本語の文で")],
        )
        self.assertTrue(lines)
        # Say All reads on from the caret, into the next sections.
        start = self.press("KP_Add")
        self.wait_said(start, "Say All to reach the next section", "画面の使い方")
        # Escape closes the viewer, and the main window is back. Orca hears the key itself:
        # without it, Orca would take the window's return for a side effect of Say All.
        escapes = keys_taken(self.log)["PRESSED"].count("Escape")
        start = self.press("Escape")
        self.assertGreater(
            keys_taken(self.log)["PRESSED"].count("Escape"), escapes,
            "Orca did not hear Escape pressed in the help viewer",
        )
        self.wait_said(start, "the main window again", "Zanvel for Win32 frame.")
        viewer = [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]
        self.wait(
            "the viewer to close",
            lambda: not any(
                w is not None
                and w.name == "Zanvel ヘルプ"
                and w.getState().contains(self.pyatspi.STATE_SHOWING)
                for w in viewer
            ),
        )

    def test_8_unread_text_is_said_after_a_pause_in_typing(self):
        self.wait("the focus in the input box", lambda: self.focused(self.input))
        self.press("ctrl+a", "BackSpace")
        start = self.press("3", "space", "plus", "space", "4")
        hint = "読めない文字 「+」"  # then its hint, whatever Orca makes of the brackets
        lines = self.wait(
            "the hint for the unread plus sign",
            lambda: [line for line in self.said(start)
                     if line.startswith(hint) and "足し算は「たす」" in line],
        )
        self.assertEqual(len(lines), 1)
        # Typing on without new unread text says it no more.
        start = self.press("space", "5")
        time.sleep(3)
        self.assertFalse([line for line in self.said(start) if line.startswith(hint)])


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--run-orca":
        run_orca_line_buffered()
        sys.exit(0)
    if len(sys.argv) > 2 and sys.argv[1] == "--own-clipboard":
        own_clipboard(sys.argv[2])
        sys.exit(0)
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
