#!/usr/bin/python3
"""The input box and the stack list beside the stock plain-text box and list view, as Orca
speaks them with speech on.

    orca_twin_test.py PATH-TO-a11y_twin_window

Starts a speech server of its own (speech-dispatcher, its generic module writing every
utterance to a file instead of a sound device), Orca with speech on, and the twin window. The
same scenarios, real key presses through the X server (romaji through the real Fcitx 5 and
Mozc for the input method's row), are played on our input box ("ours") and on a stock
QPlainTextEdit set up like it ("stock"), and on the stack list beside a stock list; after each
step the window announces a mark, and what Orca said before the mark is what the step was
heard as. The two are compared step by step: what Orca says through its own messages ("Text
unselected.", "selected", "Pasted contents from clipboard.") is in it, which Orca's debug log
leaves out.

On a busy machine the window's forwarding of a key to the accessibility registry, which asks
Orca whether it takes the key, may time out (Qt waits 100 ms, then hands the key to the box and
writes "keyEventError"): Orca may then hear of the key only after the caret has moved, and read
the move as one made by the key before (a character for a line). Most such time-outs are
harmless (Orca still hears the key first); one reported between a step's key press and the
box's answer to it may not be: a scenario with such a step is played again on both boxes, and
that is said; a scenario that no play got through without fails. Run it in an X session, as a
user Mozc serves, on the accessibility bus with Fcitx running:
tests/ui/with-x-session.sh tests/ui/with-input-method-user.sh tests/ui/with-a11y-bus.sh
tests/ui/with-fcitx.sh ...
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from waiting import application_of, orca_lock, wait_until  # noqa: E402

PROGRAM = None  # set from the command line
ORCA = "/usr/bin/orca"
SPEECH_SERVER = "/usr/bin/speech-dispatcher"
ORCA_TEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "orca_test.py")
# Every wait ends on what it waits for, or after this bound: far above what it takes.
WAIT = 30
# A step's events have ended once none has come for this long.
QUIET = 0.3
# Ends each utterance in the file the speech server writes; a character no utterance holds.
END = "\036"
# Languages Orca may give the speech server: each needs a character set of its own in the
# generic module, which would otherwise write Japanese as "?".
LANGUAGES = ["en", "en-us", "en-gb", "ja", "ja-jp", "C"]
# Plays of a scenario, when a step's key reached the box after a time-out in the ones before.
PLAYS = 4
# What the window writes when the registry did not answer for a key in time.
KEY_TIMED_OUT = "keyEventError"

# The scenarios: a name, the text put in the box (the caret at its start), then the steps: real
# keys (xdotool's names; "im KEYS" to the input method, one at a time). Before the steps End and
# Home leave Orca in the same state for both boxes: it keeps the last unit it read and the
# caret's last two places, of whichever box they were in.
SENTENCE = "3 と 4 を たす"
SCENARIOS = [
    ("Ctrl+Right over spaced words", SENTENCE, ["ctrl+Right"] * 5),
    ("Ctrl+Left over spaced words", SENTENCE, ["End"] + ["ctrl+Left"] * 5),
    ("a selection ended by an arrow", SENTENCE,
     ["Right", "Right", "shift+Right", "shift+Right", "Right", "shift+Left", "shift+Left", "Left"]),
    ("a selection by words ended by Ctrl+Home", SENTENCE,
     ["ctrl+shift+Right", "ctrl+shift+Right", "ctrl+Home"]),
    ("lines selected, then Up", "3 と 4\nを たす\n2 で わる", ["shift+Down", "shift+Down", "Up"]),
    ("Ctrl+A, then End", SENTENCE, ["Right", "ctrl+a", "End"]),
    ("Ctrl+A, Ctrl+V, then Ctrl+Home", SENTENCE, ["ctrl+a", "ctrl+v", "ctrl+Home"]),
    ("Fcitx 5 + Mozc commits with Return", "", ["im t a s u", "Return"]),
    ("Fcitx 5 + Mozc converts, then commits with Return", "3 ",
     ["End", "im h e i h o u k o n n space", "Return"]),
]
# The text the input method's scenarios leave in both boxes: a key the input method had not
# yet taken when the next came would show here first.
COMMITTED = {
    "Fcitx 5 + Mozc commits with Return": "たす",
    "Fcitx 5 + Mozc converts, then commits with Return": "3 平方根",
}
# What is on the clipboard for Ctrl+V.
CLIPBOARD = "2 の 平方根"

# What a user must hear at a step (scenario, step from 1), from both boxes, so that both going
# silent fails too: the word passed over, the caret's line after "Text unselected.", the paste
# and the text after it, the commit.
MUST_HEAR = {
    ("Ctrl+Right over spaced words", 3): "4",
    ("Ctrl+Left over spaced words", 3): "を",
    ("a selection by words ended by Ctrl+Home", 3): "3 と 4 を たす",
    ("lines selected, then Up", 3): "を たす",
    ("Ctrl+A, Ctrl+V, then Ctrl+Home", 2): "Pasted contents from clipboard.",
    ("Ctrl+A, Ctrl+V, then Ctrl+Home", 3): CLIPBOARD,
    ("Fcitx 5 + Mozc commits with Return", 2): "たす",
    ("Fcitx 5 + Mozc converts, then commits with Return", 3): "3 平方根",
}
# Differences kept, with their reason: (scenario, step from 1, or 0 for the text put in).
CHOSEN = {}


def spoken(path):
    """Every utterance the speech server was given, in order, without its markup."""
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            text = file.read()
    except FileNotFoundError:
        return []
    utterances = []
    for record in text.split(END)[:-1]:
        record = re.sub(r"<[^<>]*>", "", record)  # Orca sends SSML: its marks and tags
        record = (record.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')
                  .replace("&apos;", "'").replace("&amp;", "&"))
        utterances.append(record.strip())
    return utterances


def speech_server_config(folder, output):
    """speechd.conf and the generic module's configuration: each utterance appended to
    `output`, ended by END, as one piece whatever punctuation it holds."""
    os.makedirs(os.path.join(folder, "modules"))
    with open(os.path.join(folder, "speechd.conf"), "w") as conf:
        conf.write('AddModule "generic" "sd_generic" "generic.conf"\n'
                   'DefaultModule generic\n'
                   # The module opens a sound device though it plays nothing: libao's, whose
                   # driver is the null one (HOME/.libao).
                   'AudioOutputMethod "libao"\n')
        for language in LANGUAGES:
            conf.write(f'LanguageDefaultModule "{language}" "generic"\n')
    # The module replaces $DATA with the utterance, its single quotes escaped for the shell.
    with open(os.path.join(folder, "modules", "generic.conf"), "w") as conf:
        conf.write(
            "GenericExecuteSynth \"printf \\'%s\\\\036\\' \\'$DATA\\' >> "
            + output.replace('"', '\\"') + '"\n'
            'GenericDelimiters "\037"\n'
            "GenericMaxChunkLength 1000000\n"
        )
        for language in LANGUAGES:
            conf.write(f'GenericLanguage "{language}" "{language}" "utf-8"\n')
            conf.write(f'AddVoice "{language}" "MALE1" "heard"\n')
        conf.write('DefaultVoice "heard"\n')


class OrcaTwinTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        for path in (ORCA, SPEECH_SERVER):
            if not os.access(path, os.X_OK):
                raise AssertionError(f"{path} is missing (scripts/deps.sh installs it)")
        cls.home = tempfile.mkdtemp(prefix="zanvel-orca-twin.")
        cls.heard_file = os.path.join(cls.home, "heard.txt")
        # Orca's debug log only when it is kept: logging everything slows Orca's answer to
        # each key, which the window waits for only 100 ms.
        cls.log = (os.path.join(cls.home, "orca-debug.txt")
                   if os.environ.get("ZANVEL_KEEP_ORCA_LOG") else None)
        cls.processes = []
        cls.outputs = {}  # process: the file of its output
        # One Orca a user: runs of the Orca tests by the same user wait for each other.
        cls.lock = orca_lock()
        try:
            cls.start()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def start(cls):
        runtime = os.path.join(cls.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        socket = os.path.join(runtime, "speech.sock")
        config = os.path.join(cls.home, "speech")
        speech_server_config(config, cls.heard_file)
        env = dict(os.environ, HOME=cls.home, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   XDG_RUNTIME_DIR=runtime, SPEECHD_ADDRESS=f"unix_socket:{socket}")
        env.pop("LANGUAGE", None)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env[name] = os.path.join(cls.home, name.lower())
        # Sound, where a module asks for it, goes nowhere (libao's null driver).
        with open(os.path.join(cls.home, ".libao"), "w") as libao:
            libao.write("default_driver=null\n")
        cls.server = cls.spawn([SPEECH_SERVER, "--run-single", "--timeout", "0",
                                "--config-dir", config, "--socket-path", socket,
                                "--log-dir", cls.home], "speech-server.txt", env=env)
        cls.wait("the speech server's socket", lambda: os.path.exists(socket))
        # Orca's settings: its defaults, but for the names of keys spoken as they are pressed,
        # which are the same for both boxes and which the step's speech would cut short.
        prefs = os.path.join(cls.home, "prefs")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as settings:
            json.dump({"general": {"enableKeyEcho": False},
                       "profiles": {"default": {"profile": ["Default", "default"],
                                                "pronunciations": {}, "keybindings": {}}},
                       "pronunciations": {}, "keybindings": {}}, settings)
        cls.orca = cls.spawn(
            ["/usr/bin/python3", ORCA_TEST, "--run-orca", "--user-prefs", prefs]
            + (["--debug-file", cls.log] if cls.log else []),
            "orca-output.txt", env=env,
        )
        cls.wait("Orca to say it is on", lambda: "Screen reader on." in spoken(cls.heard_file))
        cls.clipboard = cls.spawn(["/usr/bin/python3", ORCA_TEST, "--own-clipboard", CLIPBOARD],
                                  stdout=subprocess.PIPE, text=True)
        assert cls.clipboard.stdout.readline().strip() == "ready"
        cls.events = []
        pyatspi.Registry.registerEventListener(
            cls.events.append, "object:text-caret-moved", "object:text-changed",
            "object:text-selection-changed", "focus:", "object:state-changed:focused",
            "object:state-changed:selected", "object:active-descendant-changed",
        )
        cls.window = cls.spawn([PROGRAM, "--announce-input"], "window-output.txt",
                               stdin=subprocess.PIPE, text=True)
        desktop = pyatspi.Registry.getDesktop(0)
        cls.app = cls.wait("the window on the accessibility bus",
                           lambda: application_of(desktop, cls.window))
        cls.frame = cls.wait(
            "the window", lambda: pyatspi.findDescendant(cls.app, lambda a: a.name == "a11y twin"))
        cls.boxes = {name: cls.find(pyatspi.ROLE_TEXT, name) for name in ("ours", "stock")}
        cls.lists = {name: cls.find(pyatspi.ROLE_LIST, name + " list") for name in ("ours", "stock")}
        cls.marks = 0
        cls.late_keys = 0  # steps whose key the window handed on after a time-out
        cls.heard()  # what Orca said as it started and met the window

    @classmethod
    def spawn(cls, command, output=None, **kwargs):
        """A process the test needs, ended with the test; `output` names a file in the test's
        folder that takes its standard output and error."""
        if output is not None:
            output = os.path.join(cls.home, output)
            with open(output, "w") as file:
                process = subprocess.Popen(command, stdout=file, stderr=subprocess.STDOUT,
                                           **kwargs)
            cls.outputs[process] = output
        else:
            process = subprocess.Popen(command, **kwargs)
        cls.processes.append(process)
        return process

    @classmethod
    def tearDownClass(cls):
        # Killed: Orca ignores SIGTERM while it is idle.
        for process in reversed(cls.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
            for stream in (process.stdin, process.stdout):
                if stream is not None:
                    stream.close()
        cls.lock.close()
        if os.environ.get("ZANVEL_KEEP_ORCA_LOG"):
            print(f"Orca's debug log and what it said: {cls.home}", file=sys.stderr)
        else:
            shutil.rmtree(cls.home, ignore_errors=True)

    @classmethod
    def wait(cls, what, predicate, timeout=WAIT):
        def alive():
            for process in cls.processes:
                if process.poll() is not None:
                    # What the speech server or Orca wrote says why (another Orca of this
                    # user, say).
                    output = ""
                    if process in cls.outputs:
                        with open(cls.outputs[process], errors="replace") as text:
                            output = text.read()[-2000:]
                    raise AssertionError(f"{' '.join(process.args[:3])} ended "
                                         f"({process.returncode}) while waiting for {what}"
                                         + (f":\n{output}" if output else ""))

        return wait_until(what, predicate, timeout, alive)

    @classmethod
    def keys_timed_out(cls):
        """How often the window has written that a key's forwarding to the registry timed out."""
        with open(cls.outputs[cls.window], errors="replace") as output:
            return output.read().count(KEY_TIMED_OUT)

    def replayed(self, what, play):
        """`play()`'s result from a play in which no step's key reached the box after a
        time-out (see press), played up to PLAYS times; None when none did. Each play again is
        said on the standard error."""
        for attempt in range(1, PLAYS + 1):
            before = type(self).late_keys
            result = play()
            late = type(self).late_keys - before
            if not late:
                return result
            print(f"{what}: in {late} step(s) the key reached the box after its forwarding to "
                  f"the accessibility registry timed out, in play {attempt} of {PLAYS}"
                  + (", played again on both" if attempt < PLAYS else ""), file=sys.stderr)
        return None

    @classmethod
    def find(cls, role, name):
        found = pyatspi.findDescendant(cls.frame, lambda a: a.getRole() == role and a.name == name)
        assert found is not None, f"no {name} in the window"
        return found

    @classmethod
    def heard(cls):
        """What Orca said since the last mark: the window announces a new mark, and what came
        before it is the step's speech. The mark is announced after the window has handled the
        step, and Orca speaks it after what the step made it say, without interrupting."""
        start = len(spoken(cls.heard_file))
        cls.marks += 1
        mark = f"mark {cls.marks}"
        cls.window.stdin.write(mark + "\n")
        cls.window.stdin.flush()
        # Orca ends the notification's name with a full stop.
        def marked():
            utterances = [u.removesuffix(".") for u in spoken(cls.heard_file)]
            return utterances if mark in utterances else None

        utterances = cls.wait(f"Orca to say {mark!r}", marked)
        # What was said since the previous mark (the step's speech may come before `start`).
        previous = max((i for i, u in enumerate(utterances[:start])
                        if re.fullmatch(r"mark \d+", u)), default=-1)
        return spoken(cls.heard_file)[previous + 1:utterances.index(mark)]

    def events_since(self, start, sources):
        """The events since `start` of the accessible objects `sources`."""
        return [e for e in self.events[start:] if any(e.source == s for s in sources)]

    def press(self, key, acc, what, settle=False):
        """A real key, held until Orca has said what it makes it say: the box's or list's first
        event after it shows that the window has handled it (all it tells of a key it tells
        then), then the mark. With `settle`, the mark waits until the box's events have ended,
        for an input method that answers the key in more than one message. A chord's modifiers
        are released only after the mark, since Orca takes the modifiers of the last key it has
        heard of for those of the key that moved the caret. A time-out the window reports
        before the box's first event may have handed the key to the box before Orca heard of it
        (it hands every key it holds on then): the step counts in `late_keys`."""
        *modifiers, name = key.split("+")
        sources = [acc] + [acc.getChildAtIndex(i) for i in range(acc.childCount)]  # a list's rows
        start = len(self.events)
        timed_out = self.keys_timed_out()
        subprocess.run(["xdotool", "keydown", key], check=True)
        subprocess.run(["xdotool", "keyup", name], check=True)
        self.wait(f"an event of {what} after {key}", lambda: self.events_since(start, sources))
        if self.keys_timed_out() > timed_out:
            type(self).late_keys += 1
        if settle:
            self.settle(f"{what} after {key}", lambda: len(self.events_since(start, sources)))
        heard = self.heard()
        if modifiers:
            subprocess.run(["xdotool", "keyup"] + modifiers, check=True)
        return heard

    def settle(self, what, count):
        """Until the box has told all it tells of a step: no new event (`count()`) for QUIET
        seconds. An input method's commit and its clearing of the composition come as two
        messages, and what the second makes the box tell must reach Orca before the mark."""
        last = [count(), time.monotonic()]

        def quiet():
            if count() != last[0]:
                last[:] = [count(), time.monotonic()]
            return time.monotonic() - last[1] > QUIET

        self.wait(f"the events of {what} to end", quiet)

    def type_to_input_method(self, keys):
        """Keys to the input method one at a time, then until the preedit settles: the box
        tells nothing over the bus while the input method composes."""
        subprocess.run(["xdotool", "key", "--delay", "120"] + keys.split(), check=True)
        time.sleep(1.0)
        return self.heard()

    def input_method_on(self):
        """The input method on for the focused box, as the window opens it for its input box."""
        def on():
            subprocess.run(["fcitx5-remote", "-o"], check=True)
            time.sleep(0.1)
            return subprocess.run(["fcitx5-remote"], capture_output=True,
                                  text=True).stdout.strip() == "2"

        self.wait("the input method on", on)

    def focus(self, acc, what):
        acc.queryComponent().grabFocus()
        self.wait(f"the focus in {what}", lambda: acc.getState().contains(pyatspi.STATE_FOCUSED))

    @staticmethod
    def neutral(utterances, name):
        """The utterances with the box's own name left out, which differs by design."""
        return [re.sub(rf"\b{name}\b", "BOX", u) for u in utterances]

    def play(self, name, text, steps):
        """What Orca said at each step of the scenario on each box, by the box's name."""
        heard = {}
        for box, acc in self.boxes.items():
            self.focus(acc, f"the {box} box")
            acc.queryEditableText().setTextContents(text)
            self.wait(f"the text in the {box} box", lambda: acc.queryText().getText(0, -1) == text)
            acc.queryText().setCaretOffset(0)
            self.wait(f"the caret at the start of the {box} box",
                      lambda: acc.queryText().caretOffset == 0)
            if text:
                self.press("End", acc, f"the {box} box")
                self.press("Home", acc, f"the {box} box")
            composing = any(step.startswith("im ") for step in steps)
            if composing:
                self.input_method_on()
            said = [self.neutral(self.heard(), box)]
            for step in steps:
                if step.startswith("im "):
                    said.append(self.neutral(self.type_to_input_method(step[3:]), box))
                else:
                    said.append(self.neutral(self.press(step, acc, f"the {box} box", composing),
                                             box))
            if name in COMMITTED:
                self.assertEqual(acc.queryText().getText(0, -1), COMMITTED[name], box)
            heard[box] = said
        return heard

    def test_editing_is_heard_as_with_the_stock_box(self):
        faults = []
        kept = set()
        table = []
        for name, text, steps in SCENARIOS:
            heard = self.replayed(name, lambda: self.play(name, text, steps))
            if heard is None:
                faults.append(f"{name}: not compared: the window's key events timed out on their "
                              f"way to Orca in each of {PLAYS} plays")
                continue
            for step, (ours, stock) in enumerate(zip(heard["ours"], heard["stock"])):
                label = (["put in"] + steps)[step]
                table.append(f"{name}, {label}: ours {ours!r}, stock {stock!r}")
                for box, said in (("ours", ours), ("stock", stock)):
                    if (name, step) in MUST_HEAR and MUST_HEAR[name, step] not in said:
                        faults.append(f"{name}, step {step} ({label}): {box} box: "
                                      f"{MUST_HEAR[name, step]!r} not heard in {said!r}")
                if ours == stock:
                    continue
                if (name, step) in CHOSEN:
                    kept.add((name, step))
                    continue
                faults.append(f"{name}, step {step} ({label}): ours {ours!r}, stock {stock!r}")
        for chosen in sorted(set(CHOSEN) - kept):
            faults.append(f"{chosen}: listed as a chosen difference, but both are heard alike")
        if os.environ.get("ZANVEL_SHOW_HEARD"):
            print("\n".join(table), file=sys.stderr)
        self.assertFalse(faults, "\n" + "\n".join(faults))

    def arrow_through_lists(self):
        """What Orca said at each arrow through each list, by the list's name."""
        heard = {}
        for box, acc in self.lists.items():
            # A click gives the list the focus, at its first row; then the arrows move it.
            row = acc.getChildAtIndex(0)
            x, y = row.queryComponent().getPosition(pyatspi.DESKTOP_COORDS)
            w, h = row.queryComponent().getSize()
            pyatspi.Registry.generateMouseEvent(x + w // 2, y + h // 2, "b1c")
            self.wait(f"the {box} list focused",
                      lambda: acc.getState().contains(pyatspi.STATE_FOCUSED))
            # What the click is heard as is not compared: Orca takes the clicked row for its
            # focus as it hears the button, and whether the row's focus event still reads the
            # row depends on which of the two it hears first.
            self.heard()
            said = []
            for key in ["Down", "Down", "Up", "Up"]:
                said.append(self.neutral(self.press(key, acc, f"the {box} list"), box))
            heard[box] = said
        return heard

    def test_stack_rows_are_heard_as_in_the_stock_list(self):
        heard = self.replayed("the stack list", self.arrow_through_lists)
        self.assertIsNotNone(heard, "the stack list not compared: the window's key events timed "
                                    f"out on their way to Orca in each of {PLAYS} plays")
        if os.environ.get("ZANVEL_SHOW_HEARD"):
            print(f"stack list: ours {heard['ours']}, stock {heard['stock']}", file=sys.stderr)
        # Each row is read as the focus reaches it, by both.
        rows = [["2."], ["1."], ["2."], ["3."]]
        for box in ("ours", "stock"):
            self.assertEqual([[u for u in step if re.fullmatch(r"\d+\.", u)] for step in heard[box]],
                             rows, box)
        # A difference kept: ours also says the row's place among the values ("2 / 3."), which
        # Orca says of a row it finds among its list's children; of the stock list's rows it
        # says none. The place tells a user how deep in the stack the value is.
        place = [[f"{n} / 3."] for n in (2, 3, 2, 1)]
        self.assertEqual([[u for u in step if re.fullmatch(r"\d+ / \d+\.", u)]
                          for step in heard["ours"]], place)
        self.assertEqual([[u for u in step if not re.fullmatch(r"\d+ / \d+\.", u)]
                          for step in heard["ours"]], heard["stock"])

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
