#!/usr/bin/env python3
"""The interactive zanvel-calc on a real pseudo-terminal: typing, Tab completion, the stack
carried from line to line, messages and faults, Ctrl-C, Ctrl-Z under a shell's job control,
SIGTERM and SIGHUP, history across two runs and where it cannot be kept, Ctrl-D."""

import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

CALC = sys.argv.pop(1)
LOCALES = sys.argv.pop(1)  # the locales the build made (LOCPATH)
NO_LIBEDIT = sys.argv.pop(1)  # preloaded, it makes dlopen of libedit fail
ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b[=>]|[\x07\x08]")


class Session:
    """zanvel-calc (or another program) started on a pseudo-terminal of the given width."""

    def __init__(self, env, columns=80, encoding="utf-8", argv=(CALC,)):
        self.encoding = encoding  # the terminal's character set
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(argv[0], list(argv), env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        self.raw = b""  # everything the terminal was sent
        self.consumed = 0  # how much of its text read_until has returned

    def read_until(self, pattern, timeout=10):
        """What the terminal shows (escape sequences removed) after what was read before, up to
        the text `pattern`."""
        deadline = time.monotonic() + timeout
        while True:
            text = self.text()
            at = text.find(pattern, self.consumed)
            if at >= 0:
                start, self.consumed = self.consumed, at + len(pattern)
                return text[start : self.consumed]
            left = deadline - time.monotonic()
            shown = text[self.consumed :]
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError(f"no {pattern!r} on the terminal; it shows {shown!r}")
            try:
                self.raw += os.read(self.fd, 4096)
            except OSError:  # the program ended and the terminal closed
                raise AssertionError(f"ended before {pattern!r}; it showed {shown!r}")

    def type(self, keys, editing=True):
        """Types keys; while `editing`, first waits until the line editor has the terminal.
        libedit draws the prompt before it turns canonical input off, and a Ctrl-D or Ctrl-C
        typed in between would reach the terminal's own line discipline instead."""
        deadline = time.monotonic() + 10
        while editing and termios.tcgetattr(self.fd)[3] & termios.ICANON:
            if time.monotonic() > deadline:
                raise AssertionError(f"the line editor never took the terminal: {self.rest()!r}")
            time.sleep(0.005)
        os.write(self.fd, keys.encode(self.encoding))

    def line(self, text):
        """Types a line and returns what is shown up to the next prompt."""
        self.type(text + "\r")
        return self.read_until("zanvel> ")

    def end(self, timeout=10):
        """Ctrl-D; returns the exit status."""
        self.type("\x04")
        return self.wait(timeout)

    def wait(self, timeout=10):
        """Waits for the program's end; returns the exit status."""
        deadline = time.monotonic() + timeout
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                # What the program wrote last is still in the terminal: read it up to the end.
                try:
                    while select.select([self.fd], [], [], 0.5)[0]:
                        data = os.read(self.fd, 4096)
                        if not data:
                            break
                        self.raw += data
                except OSError:  # the terminal's other side is closed: all is read
                    pass
                os.close(self.fd)
                return os.waitstatus_to_exitcode(status)
            if time.monotonic() > deadline:
                os.kill(self.pid, 9)
                os.waitpid(self.pid, 0)
                raise AssertionError(f"still running; it shows {self.rest()!r}")
            try:  # keep the terminal drained, so that the program can write
                if select.select([self.fd], [], [], 0.05)[0]:
                    self.raw += os.read(self.fd, 4096)
            except OSError:
                pass

    def text(self):
        """Everything the terminal was sent, as it shows it."""
        return ESCAPES.sub(b"", self.raw).replace(b"\r", b"").decode(self.encoding, errors="replace")

    def rest(self):
        return self.text()[self.consumed :]


class InteractiveTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.TemporaryDirectory()
        self.state = os.path.join(self.home.name, "state")
        self.env = {"HOME": self.home.name, "XDG_STATE_HOME": self.state, "TERM": "xterm",
                    "PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}
        # Under a sanitizer build the sessions take the test's options for it: where reports
        # go and what they leave out.
        self.env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})

    def tearDown(self):
        self.home.cleanup()

    def start(self, **kwargs):
        session = Session(self.env, **kwargs)
        session.read_until("zanvel> ")
        return session

    def test_lines_continue_on_the_stack(self):
        s = self.start()
        self.assertIn("4\n[4 3]\n", s.line("3 と 4"))
        self.assertIn("7\n[7]\n", s.line("を たす"))
        self.assertIn("14\n[14]\n", s.line("の ２倍"))
        self.assertIn("[]\n", s.line("1 2 3 御破算"))
        self.assertEqual(s.end(), 0)

    def test_messages_and_faults_leave_the_session_going(self):
        s = self.start()
        shown = s.line("5 0 割る")
        self.assertIn("Zanvel: 0 では割れません。", shown)
        shown = s.line("1 2")
        self.assertIn("2\n[2 1", shown)
        shown = s.line("10 の 5000 乗")
        self.assertIn("Zanvel: 浮動小数点演算でオーバーフローが発生しました。", shown)
        self.assertIn("Zanvel: スタックを空にしました。\n[]\n", shown)
        self.assertIn("6\n[6]\n", s.line("2 3 かける"))
        self.assertEqual(s.end(), 0)

    def test_interrupt_stops_a_long_calculation_or_drops_the_line(self):
        s = self.start()
        s.type("2147483647 複写 組合せ\r")
        s.read_until("組合せ\n")  # the line is entered: the calculation starts now
        time.sleep(0.5)
        s.type("\x03", editing=False)
        self.assertIn("Zanvel: 計算を中止しました。", s.read_until("zanvel> "))
        self.assertIn("3\n[3]\n", s.line("1 2 たす"))
        # At the prompt it drops what was typed, and the session goes on.
        s.type("5 6\x03")
        s.read_until("zanvel> ")
        self.assertIn("4\n[4]\n", s.line("1 たす"))
        self.assertEqual(s.end(), 0)

    def test_a_stopped_calculation_has_no_answer(self):
        """Ctrl-C or SIGTERM during a calculation: no answer, and the stack as the stop left
        it (the long run had taken its two operands), as the window shows it."""
        for stop in ("ctrl-c", signal.SIGTERM):
            s = self.start()
            self.assertIn("3\n[3 2 1]\n", s.line("1 2 3"))
            s.type("2147483647 複写 組合せ\r")
            s.read_until("組合せ\n")
            time.sleep(0.3)
            if stop == "ctrl-c":
                s.type("\x03", editing=False)
                shown = s.read_until("zanvel> ")
            else:
                os.kill(s.pid, stop)
                shown = s.read_until("zanvel-calc: interrupted\n")
            self.assertIn("Zanvel: 計算を中止しました。\n[3 2 1]\n", shown, stop)
            self.assertNotIn("\n3\n", shown, stop)
            if stop == "ctrl-c":
                self.assertIn("5\n[5 1]\n", s.line("たす"))  # the session goes on
                self.assertEqual(s.end(), 0)
            else:
                self.assertEqual(s.wait(), -signal.SIGTERM)  # ended by the signal itself

    def test_options_the_session_honours(self):
        """--time-limit and --max-input hold for each line, --stack shows the whole stack a
        value a line; the session goes on after either limit, on the stack it had."""
        s = self.start(columns=20, argv=(CALC, "--time-limit", "0.3", "--max-input", "40",
                                         "--stack"))
        # The line is wider than the terminal: every value is there all the same.
        self.assertIn("\n11\n11\n10\n9\n8\n7\n6\n5\n4\n3\n2\n1\nzanvel> ",
                      s.line("1 2 3 4 5 6 7 8 9 10 11"))
        self.assertIn("21\n21\n9\n8\n", s.line("たす"))
        shown = s.line("御破算 2147483647 複写 組合せ")
        self.assertIn("zanvel-calc: time limit reached\nzanvel> ", shown)
        # 42 bytes: refused whole, and the stack is as it was (empty after the stop here).
        shown = s.line("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 たす")
        self.assertIn("zanvel-calc: the line is longer than --max-input 40 bytes; it is not "
                      "calculated\nzanvel> ", shown)
        self.assertIn("5\n5\n", s.line("5"))
        self.assertEqual(s.end(), 0)
        # Bytes as typed: a Japanese character is two in EUC-JP (three in UTF-8).
        self.env.update(LC_ALL="ja_JP.eucJP", LOCPATH=LOCALES)
        s = self.start(encoding="euc-jp", argv=(CALC, "--max-input", "9"))
        self.assertIn("6\n[6]\n", s.line("3 の ２倍"))  # 9 bytes
        self.assertIn("longer than --max-input 9 bytes", s.line("3 の ２倍 "))
        self.assertEqual(s.end(), 0)

    def test_options_that_leave_the_terminal_to_the_plain_mode(self):
        """Each of these options has its own output, which a session would drop: with it, a
        terminal's lines are answered without the prompt, as they come (--explain and
        --strict after the end of input)."""
        cases = (
            (("--each-line",), "1 2 たす", "\n3\n"),
            (("--json",), "1 2 たす", '"answer":"3"'),
            (("--trace",), "1 2 たす", 'keyword "たす"'),
            (("--encoding", "UTF-8"), "1 2 たす", "\n3\n"),
            (("--cp932",), "4 5", "\n5\n"),
            (("--explain",), "1 2 たす", "word"),
            (("--strict",), "1 2 たす", "\n3\n"),
        )
        for options, line, shown in cases:
            s = Session(self.env, argv=(CALC,) + options)
            s.type(line + "\r", editing=False)
            s.type("\x04", editing=False)
            self.assertEqual(s.wait(), 0, options)
            self.assertIn(shown, s.text(), options)
            self.assertNotIn("zanvel> ", s.text(), options)

    def test_ctrl_d_ends_the_session_without_a_trace(self):
        """Ctrl-D on an empty line: a line break and the end, no "^D"; within a line it
        deletes the character under the cursor, at the end of one it only beeps. A twin of
        libedit's own Ctrl-D (em-delete-or-list, bound again through ~/.editrc), step by
        step: the same but for the "^D" that libedit writes at the end. (libedit's also
        takes a count, Meta-3 Ctrl-D; ours deletes one character.)"""
        def scenario():
            s = self.start()
            steps = []
            # 1 23, two to the left: the cursor is on the 2.
            # (What the editor redraws of the line is left out: the answers tell.)
            steps.append(s.line("1 23\x1b[D\x1b[D\x04").split("\n", 1)[1])
            s.type("5")
            s.read_until("5")
            before = len(s.raw)
            s.type("\x04")  # at the end of a line
            steps.append(s.line("").split("\n", 1)[1])
            steps.append(b"\x07" in s.raw[before:])
            steps.append(s.end())
            return steps, s.raw
        ours, raw = scenario()
        self.assertEqual(ours, ["3\n[3 1]\nzanvel> ", "5\n[5 3 1]\nzanvel> ", True, 0])
        self.assertNotIn(b"^D", raw)
        self.assertTrue(raw.endswith(b"zanvel> \r\n"), raw[-40:])
        with open(os.path.join(self.home.name, ".editrc"), "w") as editrc:
            editrc.write("bind ^D em-delete-or-list\n")
        stock, raw = scenario()
        self.assertEqual(stock, ours)
        self.assertTrue(raw.endswith(b"zanvel> ^D\r\n"), raw[-40:])

    def test_tab_completes_keywords_and_readings(self):
        s = self.start()
        # Several words begin with 平: all are listed; then 平方 leaves two, and the line gets
        # their common beginning.
        s.type("4 の 平\t")
        self.assertIn("\n平方根  平方  平均\n", s.read_until("平均\n"))
        s.read_until("zanvel> 4 の 平")  # the line shown again below the list
        s.type("方\t")
        self.assertIn("\n平方根  平方\n", s.read_until("平方根  平方\n"))
        s.read_until("zanvel> 4 の 平方")
        self.assertIn("2\n[2]\n", s.line("根"))
        # A reading in romaji becomes its word.
        self.assertIn("3\n[3 2]\n", s.line("9 の heihoukon\t"))
        self.assertIn("5\n[5]\n", s.line("tasu\t"))
        # A verb's form: the word with its ending, as a sentence says it.
        self.assertIn("15\n[15]\n", s.line("3 kakeru\t"))
        self.assertIn("3\n[3]\n", s.line("5 watte\t"))
        # Kunrei spellings and a final nn, as input methods take them.
        self.assertIn("7\n[7]\n", s.line("4 tasite\t"))
        self.assertIn("3\n[3]\n", s.line("御破算 9 heihoukonn\t"))
        self.assertEqual(s.end(), 0)

    def test_unread_text_is_named_after_the_answer(self):
        s = self.start()
        shown = s.line("3 + 4")
        self.assertIn('4\n[4 3]\n読めない文字 "+" (足し算は「たす」)\n', shown)
        # The line is answered as before, and the stack goes on.
        shown = s.line("を tasu")
        self.assertIn('4\n[4 3]\n読めない文字 "tasu" (「たす」と書きます)\n', shown)
        shown = s.line("たして、5 を かける。")
        self.assertIn("35\n[35]\n", shown)
        self.assertNotIn("読めない", shown)
        shown = s.line("1 + 2 + 3 + 4 + 5 + 6")
        self.assertIn('読めない文字 "+" (足し算は「たす」), "+" (足し算は「たす」), '
                      '"+" (足し算は「たす」), "+" (足し算は「たす」) ほか 1 か所\n', shown)
        self.assertEqual(s.end(), 0)

    def test_misread_sentences_are_named_after_the_answer(self):
        """The note names sentences that are read otherwise than meant, also where the stack
        an earlier line left supplies the operand that the order leaves out."""
        s = self.start()
        self.assertIn("7\n[7]\n", s.line("3 と 4 を たす"))
        shown = s.line("5 たす 2")
        self.assertIn("2\n[2 12]\n「たす」は二つの数の後に置きます \"たす\" (「5 と 2 を たす」と書きます)\n",
                      shown)
        shown = s.line("10-3")
        self.assertIn("「-」は負の数の符号: 引き算は「ひく」 \"-\" (「10 から 3 を ひく」と書きます)\n", shown)
        self.assertEqual(s.end(), 0)

    def test_strict_and_explain_answer_each_line_as_it_is_typed(self):
        """From a terminal, --strict checks and answers a line before the next is typed, and
        --explain explains it."""
        s = Session(self.env, argv=(CALC, "--strict"))
        s.type("3 と 4 を たす\r", editing=False)
        s.read_until("\n7\n")
        s.type("5 たす 2\r", editing=False)
        s.read_until("zanvel-calc: 2:3: 「たす」は二つの数の後に置きます")
        s.type("2 の 3 乗\r", editing=False)
        s.read_until("\n8\n")
        s.type("\x04", editing=False)
        self.assertEqual(s.wait(), 1)
        s = Session(self.env, argv=(CALC, "--explain"))
        s.type("1 2 たす\r", editing=False)
        s.read_until('1:5 word "たす"')
        s.type("\x04", editing=False)
        self.assertEqual(s.wait(), 0)

    def test_terminal_in_the_locales_character_set(self):
        """An EUC-JP terminal: what is typed, the messages, the stack line and completion."""
        self.env.update(LC_ALL="ja_JP.eucJP", LOCPATH=LOCALES)
        s = self.start(encoding="euc-jp", columns=24)
        self.assertIn("7\n[7]\n", s.line("3 と 4 を たす"))
        self.assertIn("Zanvel: 0 では割れません。", s.line("5 0 割る"))
        self.assertIn("[12 11 10 9 8 7 6 5 …]\n", s.line("1 2 3 4 5 6 7 8 9 10 11 12"))
        s.type("御破算 9 の 平\t")
        self.assertIn("\n平方根  平方  平均\n", s.read_until("平均\n"))
        s.read_until("zanvel> 御破算 9 の 平")
        self.assertIn("3\n[3]\n", s.line("方根"))
        self.assertIn("4\n[4]\n", s.line("1 tasu\t"))
        self.assertEqual(s.end(), 0)

    def test_ctrl_z_and_fg_keep_the_typed_line(self):
        """Ctrl-Z under a shell with job control stops the session; fg brings it back with the
        half-typed line, which goes on being edited."""
        self.env["PS1"] = "$ "
        shell = Session(self.env, argv=("/bin/bash", "--norc", "--noprofile", "-i"))
        shell.read_until("$ ")
        shell.type(CALC + "\r")
        shell.read_until("zanvel> ")
        shell.type("1 2 た")
        shell.read_until("1 2 た")
        shell.type("\x1a")
        shell.read_until("Stopped")
        shell.read_until("$ ")
        shell.type("fg\r")
        shell.read_until(CALC + "\n")  # the shell names the job it brings back
        # The editor redraws what it needs of the line; typing goes on when it has the
        # terminal again.
        shell.type("す\r")
        shell.read_until("3\n[3]\n")
        shell.read_until("zanvel> ")
        shell.type("\x04")
        shell.read_until("$ ")
        shell.type("exit\r")
        self.assertEqual(shell.wait(), 0)

    def test_a_stop_that_cannot_stop_keeps_the_line(self):
        """Without a shell to come back to (no job control), Ctrl-Z cannot stop the program:
        the line typed so far stays. Whether libedit was reading or between two reads when
        the signal came, it may leave the terminal in canonical mode until the line ends, so
        the rest is typed without waiting for the line editor."""
        s = self.start()
        s.type("1 2 た")
        s.read_until("1 2 た")
        s.type("\x1a")
        s.type("す\r", editing=False)
        s.read_until("3\n[3]\n")  # the line 1 2 たす, after a new prompt or on the same one
        s.read_until("zanvel> ")
        self.assertIn("5\n[5 3]\n", s.line("5"))  # and the session goes on
        self.assertEqual(s.end(), 0)

    def test_term_and_hangup_end_the_session(self):
        # Each ends the program by the signal itself (a shell's status 128 + its number).
        for signal_number in (signal.SIGTERM, signal.SIGHUP):
            status = -signal_number
            s = self.start()
            s.line("6 7 かける")
            s.type("1 2")  # typed, not entered
            s.read_until("1 2")
            os.kill(s.pid, signal_number)
            s.read_until("zanvel-calc: interrupted\n")
            self.assertEqual(s.wait(), status)
            # During a calculation: it is stopped first.
            s = self.start()
            s.type("2147483647 複写 組合せ\r")
            s.read_until("組合せ\n")
            time.sleep(0.3)
            os.kill(s.pid, signal_number)
            self.assertIn("Zanvel: 計算を中止しました。", s.read_until("zanvel-calc: interrupted\n"))
            self.assertEqual(s.wait(), status)
        with open(os.path.join(self.state, "zanvel", "history")) as history:
            self.assertIn("かける", history.read())  # the lines entered are kept

    def test_history_not_kept_says_why(self):
        a_file = os.path.join(self.home.name, "a-file")
        open(a_file, "w").close()
        os.makedirs(os.path.join(self.home.name, "dir", "zanvel", "history"))
        cases = (
            ({"XDG_STATE_HOME": a_file}, f"cannot make {a_file}/zanvel: Not a directory"),
            ({"XDG_STATE_HOME": "/proc/self/none"},
             "cannot make /proc/self/none/zanvel: No such file or directory"),
            ({"XDG_STATE_HOME": os.path.join(self.home.name, "dir")},
             f"cannot write {self.home.name}/dir/zanvel/history: Is a directory"),
            ({"XDG_STATE_HOME": "relative", "HOME": "relative"},
             "neither XDG_STATE_HOME nor HOME names a folder"),
            ({"XDG_STATE_HOME": os.path.join(self.home.name, "text")},
             f"cannot read {self.home.name}/text/zanvel/history: not a history file"),
        )
        os.makedirs(os.path.join(self.home.name, "text", "zanvel"))
        with open(os.path.join(self.home.name, "text", "zanvel", "history"), "w") as text:
            text.write("notes that are not a history\n")
        for variables, reason in cases:
            self.env.update(variables)
            s = Session(self.env)
            shown = s.read_until("zanvel> ")
            self.assertEqual(shown.count("history not kept"), 1, shown)
            self.assertIn(f"zanvel-calc: history not kept: {reason}\n", shown)
            self.assertIn("3\n[3]\n", s.line("1 2 たす"))  # the session works without it
            self.assertNotIn("history not kept", s.rest())
            self.assertEqual(s.end(), 0)
        with open(os.path.join(self.home.name, "text", "zanvel", "history")) as text:
            self.assertEqual(text.read(), "notes that are not a history\n")  # not written over

    def test_stack_line_fits_the_terminal(self):
        s = self.start(columns=20)
        shown = s.line("1 2 3 4 5 6 7 8 9 10 11 12")
        self.assertIn("12\n[12 11 10 9 8 7 …]\n", shown)
        self.assertEqual(s.end(), 0)

    def test_history_is_kept_across_runs(self):
        s = self.start()
        s.line("6 7 かける")
        s.line("1 1 たす")
        self.assertEqual(s.end(), 0)
        self.assertTrue(os.path.isfile(os.path.join(self.state, "zanvel", "history")))
        s = self.start()
        # Up twice recalls the line before the last one of the first run.
        self.assertIn("42\n[42]\n", s.line("\x1b[A\x1b[A"))
        self.assertEqual(s.end(), 0)

    def test_sessions_side_by_side_keep_all_their_lines(self):
        first = self.start()
        second = self.start()
        first.line("1 2 たす")
        second.line("3 4 たす")
        first.line("5 6 たす")
        second.line("7 8 たす")
        second.line("7 8 たす")  # entered twice running: kept once
        self.assertEqual(first.end(), 0)
        self.assertEqual(second.end(), 0)
        s = self.start()
        # Up recalls the lines of both, newest first.
        self.assertIn("15\n[15]\n", s.line("\x1b[A"))
        self.assertIn("3\n[3 15]\n", s.line("\x1b[A\x1b[A\x1b[A\x1b[A"))
        self.assertEqual(s.end(), 0)
        path = os.path.join(self.state, "zanvel", "history")
        with open(path) as history:
            lines = history.read().splitlines()
        self.assertEqual(lines[1:5], ["1\\0402\\040たす", "3\\0404\\040たす",
                                      "5\\0406\\040たす", "7\\0408\\040たす"])
        self.assertEqual(lines.count("_HiStOrY_V2_"), 1)

    def test_history_file_stays_bounded(self):
        """A file grown past twice the lines a session recalls is cut back to the newest
        thousand when a session starts; what sessions append goes on after them."""
        path = os.path.join(self.state, "zanvel", "history")
        os.makedirs(os.path.dirname(path))
        with open(path, "w") as history:
            history.write("_HiStOrY_V2_\n" + "".join(f"{n}\n" for n in range(1, 2502)))
        s = self.start()
        self.assertIn("2501\n[2501]\n", s.line("\x1b[A"))
        s.line("6 7 かける")
        self.assertEqual(s.end(), 0)
        with open(path) as history:
            lines = history.read().splitlines()
        self.assertEqual(lines[0], "_HiStOrY_V2_")
        self.assertEqual(lines[1:3], ["1502", "1503"])
        self.assertEqual(lines[-2:], ["2501", "6\\0407\\040かける"])
        self.assertEqual(len(lines), 1 + 1000 + 1)

    def test_history_defaults_to_the_home_state_directory(self):
        del self.env["XDG_STATE_HOME"]
        s = self.start()
        s.line("1")
        self.assertEqual(s.end(), 0)
        path = os.path.join(self.home.name, ".local", "state", "zanvel", "history")
        self.assertTrue(os.path.isfile(path))

    def test_without_libedit_lines_are_still_answered(self):
        # libedit is loaded only when a session starts: where it cannot be loaded (a library
        # preloaded to make its dlopen fail), the program says so once and answers each line
        # the terminal gives it.
        self.env["LD_PRELOAD"] = NO_LIBEDIT
        if "ASAN_OPTIONS" in self.env:  # AddressSanitizer's runtime no longer loads first
            self.env["ASAN_OPTIONS"] += ":verify_asan_link_order=0"
        s = Session(self.env)
        s.read_until("zanvel-calc: no line editing: /nonexistent/libedit.so.2")
        s.type("3 と 4 を たす\r", editing=False)
        s.read_until("7\n")
        s.type("5 0 割る\r", editing=False)
        s.read_until("Zanvel: 0 では割れません。")
        s.type("\x04", editing=False)
        self.assertEqual(s.wait(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
