#!/usr/bin/python3
"""The window with the Japanese input method of most Linux desktops: Fcitx 5 with Mozc.

    input_method_test.py PATH-TO-zanvel

Starts Fcitx 5 with a profile of a US keyboard and Mozc, then the program with Qt's Fcitx
module, and checks that the input method is on in the input box without a key pressed, that
it stays on and romaji typed key by key still become kana when Fcitx has lost the input box's
focus to its own X11 message (as on a busy machine), that 計算 calculates them, and that the
input method is on again when the focus comes back to the input box. Run it inside an X
session, on a D-Bus session bus with the accessibility bus, as a user Mozc serves (not root):
tests/ui/with-x-session.sh tests/ui/with-input-method-user.sh tests/ui/with-a11y-bus.sh ...
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest
import warnings

from waiting import application_of, wait_until

PROGRAM = None  # set from the command line
# Bounds of the event-driven waits, far above what they take.
WAIT = 30
PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
"""


def fcitx_owns_its_name():
    """Whether Fcitx has taken its name on the session bus; asked of the bus itself, which would
    start a second Fcitx for a call to the name."""
    reply = subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.fcitx.Fcitx5"],
        capture_output=True, text=True,
    ).stdout
    return "true" in reply


def fcitx_state():
    """2 when the input method is on, 1 when it is off, None when Fcitx does not answer."""
    result = subprocess.run(["fcitx5-remote"], capture_output=True, text=True)
    try:
        return int(result.stdout.strip())
    except ValueError:
        return None


def controller(method):
    """A call of Fcitx's D-Bus controller, its reply as text."""
    return subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", "--dest=org.fcitx.Fcitx5",
         "/controller", f"org.fcitx.Fcitx.Controller1.{method}"],
        capture_output=True, text=True,
    ).stdout


def send_focus_group(uuid):
    """The X11 message with which Qt's Fcitx module puts a new input context into the display's
    group of contexts (Fcitx takes the context's focus away as it does so); sent to the owner of
    Fcitx's selection _FCITX_SERVER, as the module sends it, through libX11."""

    class Data(ctypes.Union):
        # Bytes as numbers: a c_char array would end the uuid at its first zero byte.
        _fields_ = [("b", ctypes.c_ubyte * 20), ("l", ctypes.c_long * 5)]

    class ClientMessage(ctypes.Structure):
        _fields_ = [
            ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
            ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
            ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("data", Data),
        ]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSendEvent.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)
    ]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the X display")
    try:
        atom = x11.XInternAtom(display, b"_FCITX_SERVER", 0)
        owner = x11.XGetSelectionOwner(display, atom)
        if not owner:
            raise AssertionError("Fcitx owns no _FCITX_SERVER selection")
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = owner
        event.xclient.message_type = atom
        event.xclient.format = 8
        event.xclient.data.b[:16] = bytes.fromhex(uuid)
        x11.XSendEvent(display, owner, 0, 0, ctypes.byref(event))
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


def mozc_processes(home):
    """Mozc's server and renderer started for this HOME: they leave their parent, Fcitx."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as comm:
                if comm.read().strip() not in ("mozc_server", "mozc_renderer"):
                    continue
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if f"HOME={home}".encode() in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


class InputMethodTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        warnings.filterwarnings("ignore", category=DeprecationWarning)
        if os.getuid() == 0:
            raise AssertionError("Mozc refuses root: run the test through with-input-method-user.sh")
        for tool in ("fcitx5", "fcitx5-remote", "xdotool", "dbus-send"):
            if shutil.which(tool) is None:
                raise AssertionError(f"{tool} is missing (scripts/deps.sh installs it)")
        if not os.path.exists("/usr/lib/mozc/mozc_server"):
            raise AssertionError("Mozc is missing (scripts/deps.sh installs fcitx5-mozc)")
        cls.home = os.environ["HOME"]
        config = os.path.join(os.environ["XDG_CONFIG_HOME"], "fcitx5")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "profile"), "w") as profile:
            profile.write(PROFILE)
        cls.fcitx_log = open(os.path.join(cls.home, "fcitx5.txt"), "w")
        cls.fcitx = subprocess.Popen(["fcitx5"], stdout=cls.fcitx_log, stderr=subprocess.STDOUT)
        cls.program = None
        try:
            cls.wait("Fcitx on the session bus", fcitx_owns_its_name)
            cls.wait("Fcitx to answer", lambda: fcitx_state() is not None)
            cls.start_program()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def start_program(cls):
        import gi

        gi.require_version("Atspi", "2.0")
        import pyatspi

        cls.pyatspi = pyatspi
        env = dict(os.environ, QT_IM_MODULE="fcitx", XMODIFIERS="@im=fcitx")
        cls.program = subprocess.Popen([PROGRAM], env=env)
        desktop = pyatspi.Registry.getDesktop(0)
        cls.app = cls.wait(
            "the program on the accessibility bus", lambda: application_of(desktop, cls.program)
        )
        cls.frame = cls.wait(
            "the main window", lambda: cls.find(cls.app, pyatspi.ROLE_FRAME, "Zanvel for Win32")
        )
        cls.input = cls.find(cls.frame, pyatspi.ROLE_TEXT, "計算文入力")
        cls.answer = cls.find(cls.frame, pyatspi.ROLE_TEXT, "答え")
        cls.calc = cls.find(cls.frame, pyatspi.ROLE_PUSH_BUTTON, "計算")

    @classmethod
    def tearDownClass(cls):
        if cls.program is not None and cls.program.poll() is None:
            cls.program.kill()
            cls.program.wait()
        if cls.fcitx.poll() is None:
            cls.fcitx.terminate()
            try:
                cls.fcitx.wait(timeout=10)
            except subprocess.TimeoutExpired:
                cls.fcitx.kill()
                cls.fcitx.wait()
        for pid in mozc_processes(cls.home):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        cls.fcitx_log.close()

    @classmethod
    def wait(cls, what, predicate, timeout=WAIT):
        def alive():
            if cls.program is not None and cls.program.poll() is not None:
                raise AssertionError(
                    f"the program ended with status {cls.program.returncode} waiting for {what}"
                )
            if cls.fcitx.poll() is not None:
                with open(cls.fcitx_log.name, errors="replace") as log:
                    raise AssertionError(
                        f"Fcitx ended with status {cls.fcitx.returncode} waiting for {what}:\n"
                        + log.read()
                    )

        def expired():
            return f"; Fcitx's state {fcitx_state()}, its contexts:\n{controller('DebugInfo')}"

        return wait_until(what, predicate, timeout, alive, expired)

    @classmethod
    def find(cls, root, role, name):
        return cls.pyatspi.findDescendant(root, lambda a: a.getRole() == role and a.name == name)

    def focused(self, acc):
        return acc.getState().contains(self.pyatspi.STATE_FOCUSED)

    def input_contexts(self, program=None):
        """Input contexts in Fcitx's list, the program's unless another is named, as
        (uuid, focused, group) with the group None for a context outside every group."""
        program = program or os.path.basename(PROGRAM)
        contexts, group = [], None
        for line in controller("DebugInfo").splitlines():
            header = re.match(r"\s*Group \[(.*)\] has", line)
            if header:
                group = header.group(1)
            elif line.strip() == "Input Context without group":
                group = None
            else:
                ic = re.match(r"\s*IC \[([0-9a-f]{32})\] program:(\S*) .*? focus:([01])", line)
                if ic and ic.group(2) == program:
                    contexts.append((ic.group(1), ic.group(3) == "1", group))
        return contexts

    def input_context_focused(self):
        """Whether Fcitx has given the focus to an input context of the program."""
        return any(focused for _, focused, _ in self.input_contexts())

    def type_keys(self, keys):
        # One key at a time, with a pause between keys, as Fcitx and Mozc take them.
        for key in keys:
            subprocess.run(["xdotool", "key", key], check=True)
            time.sleep(0.08)

    def text(self, acc):
        return acc.queryText().getText(0, -1)

    def test_1_on_at_start_and_romaji_become_kana(self):
        self.wait("the focus in the input box", lambda: self.focused(self.input))
        # Fcitx's own focus flag is not waited for: the race below may leave it unset, and Fcitx
        # answers for the program's context all the same.
        contexts = self.wait("the program's input context in Fcitx", self.input_contexts)
        self.assertEqual(len(contexts), 1, contexts)
        # On at start, without a key pressed.
        self.wait("the input method on at start", lambda: fcitx_state() == 2)

        # The module sends Fcitx the new context's group over X11 and its focus over D-Bus; on a
        # busy machine the X11 message may come second, and Fcitx then takes the focus away from
        # the context until the next key. The test sends that message itself: the input method
        # stays on, and the romaji typed next still become kana.
        from gi.repository import Gio, GLib

        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        # A context of the test's own outside every group: the same message for it, sent after
        # the program's, moves it into the display's group, which shows that Fcitx has handled
        # the program's message too (Fcitx reads the X messages in order).
        marker_path, marker = bus.call_sync(
            "org.fcitx.Fcitx5", "/org/freedesktop/portal/inputmethod",
            "org.fcitx.Fcitx.InputMethod1", "CreateInputContext",
            GLib.Variant("(a(ss))", ([("program", "marker"), ("display", "none:")],)),
            GLib.VariantType("(oay)"), Gio.DBusCallFlags.NO_AUTO_START, WAIT * 1000, None,
        ).unpack()
        marker = bytes(marker).hex()
        try:
            self.assertEqual(self.input_contexts("marker"), [(marker, False, None)])
            send_focus_group(contexts[0][0])
            send_focus_group(marker)
            self.wait(
                "Fcitx to handle the messages",
                lambda: self.input_contexts("marker")[0][2] is not None,
            )
        finally:
            bus.call_sync(
                "org.fcitx.Fcitx5", marker_path, "org.fcitx.Fcitx.InputContext1", "DestroyIC",
                None, None, Gio.DBusCallFlags.NO_AUTO_START, WAIT * 1000, None,
            )
        self.assertFalse(self.input_context_focused(), "Fcitx kept the focus: no race to test")
        self.assertEqual(fcitx_state(), 2)

        romaji = "3 to 4 wo tasu"
        self.type_keys(["space" if c == " " else c for c in romaji] + ["Return"])
        self.wait(
            "the kana committed into the input box",
            lambda: self.text(self.input) == "３と４をたす",
        )

        # 計算 by the keyboard: Tab to it and Space.
        self.type_keys(["Tab"])
        self.wait("the focus on 計算", lambda: self.focused(self.calc))
        self.type_keys(["space"])
        self.wait("the answer 7", lambda: self.text(self.answer) == "7")
        self.wait("the focus back in the input box", lambda: self.focused(self.input))
        self.assertEqual(self.text(self.input), "３と４をたす")

    def test_2_on_again_when_the_focus_comes_back(self):
        self.wait("the focus in the input box", lambda: self.focused(self.input))
        self.wait("the input method on", lambda: fcitx_state() == 2)
        # The user switches it off (Fcitx's usual toggle key), then calculates.
        self.type_keys(["ctrl+space"])
        self.wait("the input method off", lambda: fcitx_state() == 1)
        self.type_keys(["Tab"])
        self.wait("the focus on 計算", lambda: self.focused(self.calc))
        self.type_keys(["space"])
        self.wait("the focus back in the input box", lambda: self.focused(self.input))
        self.wait("the input method on again", lambda: fcitx_state() == 2)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
