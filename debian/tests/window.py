#!/usr/bin/python3
"""The installed window on a virtual X display, driven as a user would through the
accessibility bus:

    window.py PATH-TO-zanvel SCREENSHOT-FOLDER

It finds the controls by their Japanese names, calculates a sentence, opens the help from the
menu of a right click, reads the help's text, and ends the program with 終了, which must end
it with status 0. Screenshots of the window and of the help go into the folder. Run it on an X
server with the accessibility bus (tests/ui/with-a11y-bus.sh) and a working directory at the
top of the source tree.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.getcwd(), "tests", "ui"))
import atspi_test  # noqa: E402  (its helpers: pump, wait_for, find, press, text_of)
from atspi_test import find, press, pump, text_of, wait_for  # noqa: E402
from waiting import application_of  # noqa: E402
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402


def screenshot(path):
    """The whole screen as a PNG file (xwd, then netpbm)."""
    xwd = subprocess.run(["xwd", "-root", "-silent"], check=True, capture_output=True).stdout
    pnm = subprocess.run(["xwdtopnm"], input=xwd, check=True, capture_output=True).stdout
    with open(path, "wb") as out:
        subprocess.run(["pnmtopng"], input=pnm, check=True, stdout=out, stderr=subprocess.DEVNULL)
    print(f"screenshot: {path}")


def main(program, folder):
    os.makedirs(folder, exist_ok=True)
    events = []
    pyatspi.Registry.registerEventListener(events.append, "object:state-changed:showing")
    process = subprocess.Popen([program])
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for(
            "the program on the accessibility bus", lambda: application_of(desktop, process)
        )
        frame = wait_for("the main window", lambda: find(app, pyatspi.ROLE_FRAME, "Zanvel for Win32"))
        entry = find(frame, pyatspi.ROLE_TEXT, "計算文入力")
        answer = find(frame, pyatspi.ROLE_TEXT, "答え")
        calculate = find(frame, pyatspi.ROLE_PUSH_BUTTON, "計算")
        exit_button = find(frame, pyatspi.ROLE_PUSH_BUTTON, "終了")
        for name, control in [("計算文入力", entry), ("答え", answer), ("計算", calculate), ("終了", exit_button)]:
            assert control is not None, f"no control named {name}"

        sentence = "3 と 4 を たす"
        entry.queryEditableText().setTextContents(sentence)
        wait_for("the sentence in the input box", lambda: text_of(entry) == sentence)
        press(calculate)
        wait_for("the answer 7", lambda: text_of(answer) == "7")
        pump(0.5)  # drawn
        screenshot(os.path.join(folder, "window.png"))

        # The help, from the menu that a right click on the input box opens.
        box = entry.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        del events[:]
        pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b3c")

        def shown_menu():
            for e in events:
                if e.detail1 == 1 and e.source.getRole() == pyatspi.ROLE_POPUP_MENU:
                    return e.source
            return None

        menu = wait_for("the popup menu", shown_menu)
        help_entry = find(menu, pyatspi.ROLE_MENU_ITEM, "ﾍﾙﾌﾟ")
        assert help_entry is not None, "the menu has no ﾍﾙﾌﾟ"
        try:
            press(help_entry)
        except GLib.Error:
            pass  # the menu's loop ends with the press, and its reply may be lost on the way
        def help_or_box():
            box = find(app, pyatspi.ROLE_ALERT, "ヘルプ")
            assert box is None, f"the help viewer says: {[c.name for c in box]}"
            # The help's text, whatever role the viewer gives it.
            return pyatspi.findDescendant(app, lambda a: a.name == "ヘルプ本文")

        body = wait_for("the help text", help_or_box)
        help_text = wait_for("the help's words", lambda: text_of(body) if "平方根" in text_of(body) else None)
        assert "たす" in help_text, "the help does not list the words"
        pump(0.5)
        screenshot(os.path.join(folder, "help.png"))

        press(exit_button)
        status = process.wait(timeout=20)
        assert status == 0, f"終了 ended the program with status {status}"
        print("ok: calculated, opened the help, ended with 終了")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
