"""Waiting in the Python window tests: until what is waited for has come, serving GLib's main
context (the accessibility bus, D-Bus replies) meanwhile, within a bound that names it; for
another run's Orca; and finding the program on the accessibility bus."""

import fcntl
import os
import tempfile
import time


def wait_until(what, predicate, timeout, alive=None, expired=None):
    """The predicate's first true value. Until it comes, `alive()` (when given) is called each
    round and raises when a process the test needs has ended: before the predicate's value is
    taken, since a vanished window also makes "gone" come true. After `timeout` seconds the wait
    fails, naming `what` and adding `expired()` (when given)."""
    from gi.repository import GLib

    context = GLib.MainContext.default()
    end = time.monotonic() + timeout
    while True:
        try:
            value = predicate()
        except (GLib.Error, NotImplementedError):  # not answered, gone, or not ready yet
            value = None
        if alive is not None:
            alive()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(
                f"waited {timeout} s for {what}" + (expired() if expired is not None else "")
            )
        while context.iteration(False):
            pass
        time.sleep(0.02)


def application_of(desktop, process):
    """The accessibility bus's application of `process` (a subprocess.Popen), or None while it
    has not registered yet; fails when the process has ended."""
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == process.pid:
            return app
    assert process.poll() is None, f"the program ended at start ({process.returncode})"
    return None


def orca_lock(bound=600):
    """The lock that keeps the Orca tests of one user apart (Orca runs once per user), taken
    once another run lets go of it; fails after `bound` seconds. Closing the file frees it."""
    lock = open(os.path.join(tempfile.gettempdir(), f"zanvel-orca-{os.getuid()}.lock"), "w")
    deadline = time.monotonic() + bound
    while True:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return lock
        except BlockingIOError:
            if time.monotonic() > deadline:
                lock.close()
                raise AssertionError(
                    f"another run of an Orca test kept its Orca for {bound // 60} minutes"
                )
            time.sleep(0.2)
