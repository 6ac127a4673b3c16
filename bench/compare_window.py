"""The window beside other calculators' windows, each driven the same way from outside
(bench/compare/peer_window.c), for bench/compare.py's section `window`.

Each round starts every program once with a clipboard that another program (xclip) holds
with a line of numbers, and times: its window mapped; 貼り付け (Ctrl+V) of the long line
until the program is idle again, and its resident memory grown by it; then, in a second start
with the shorter line pasted, keys typed at its end, each until idle. The programs: Zanvel's
window (BUILD/ui/zanvel), the baseline's, SpeedCrunch and galculator (Debian packages), the
same text for all: what it costs each to show and edit it, not to calculate it.
"""
import os
import subprocess
import sys

import measuring
from measuring import median, quartiles
from window import Foreign, fields

PEERS = {"SpeedCrunch": ["speedcrunch"], "galculator": ["galculator"]}


def line(path, megabytes):
    """A line of the integers from 1, space-separated, of about `megabytes`, then 「合計」."""
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        numbers, size, n = [], 0, 0
        while size < megabytes * 1e6:
            n += 1
            numbers.append(str(n))
            size += len(numbers[-1]) + 1
        with open(path, "w", encoding="utf-8") as f:
            f.write(" ".join(numbers) + " 合計\n")
    return path


def drive(driver, command, path, keys, seconds, env):
    with Foreign(path):
        done = subprocess.run([driver, str(keys), str(seconds), "--", *command],
                              capture_output=True, text=True, env=env, timeout=seconds * 4 + 120)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)}: {done.stderr.strip()[-500:]}")
    return fields(done.stdout.splitlines()[-1])


def text(values, digits=1):
    lo, hi = quartiles(values)
    return f"{median(values):.{digits}f} [{lo:.{digits}f}–{hi:.{digits}f}]"


def run(args, out, driver, windows, cpu, record):
    """windows: {label: command} of Zanvel's windows; record(figure, text) keeps a figure."""
    for program in PEERS.values():
        if subprocess.run(["which", program[0]], capture_output=True).returncode != 0:
            sys.exit(f"{program[0]} is missing (scripts/deps.sh bench installs it)")
    if "DISPLAY" not in os.environ:
        sys.exit("the window section needs an X session (bench/compare.sh starts one)")
    long_line = line(os.path.join(out, f"window-line-{args.window_mb:g}mb.txt"), args.window_mb)
    key_line = line(os.path.join(out, f"window-line-{args.window_key_mb:g}mb.txt"),
                    args.window_key_mb)
    programs = dict(windows)
    programs.update(PEERS)
    # Each program's settings and caches in a folder of this run, the same for every round.
    home = os.path.join(out, "window-home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"))

    def measure(label, command):
        pasted = drive(driver, command, long_line, 0, args.window_seconds, env)
        typed = drive(driver, command, key_line, args.window_keys, args.window_seconds, env)
        return pasted, typed

    title = (f"window: {args.window_mb:g} MB line pasted, {args.window_keys} keys at the end of "
             f"a {args.window_key_mb:g} MB line")
    before = measuring.load()
    with measuring.pinned(cpu):
        results = measuring.interleave(programs, args.window_reps, measure, title)
    where = "unpinned" if cpu is None else f"pinned to processor {cpu}"
    print(f"\n== {title}; {args.window_reps} rounds, {where}; load {before} -> "
          f"{measuring.load()}")
    print(f"{'program':16} {'mapped ms':>18} {'paste ms':>24} {'paste cpu ms':>22} "
          f"{'grown ÷ text':>20} {'key ms':>18} {'slowest key ms':>14}")
    size_kib = os.path.getsize(long_line) / 1024
    for label, rounds in results.items():
        pasted = [p for p, _ in rounds]
        typed = [t for _, t in rounds]
        mapped = text([p["mapped"] for p in pasted])
        over = [p for p in pasted if "paste_over" in p]
        done = [p["paste"] for p in pasted if "paste" in p]
        if over:
            paste = f"over {over[0]['paste_over'] / 1e3:.0f} s in {len(over)} of {len(pasted)}"
            if done:
                paste += f", else {median(done):.0f}"
            paste_cpu = grown = "—"
        else:
            paste = text([p["paste"] for p in pasted])
            paste_cpu = text([p["paste_cpu"] for p in pasted])
            grown = text([p["grown"] / size_kib for p in pasted], 2)
        key_rounds = [t for t in typed if "key" in t]
        key = text([t["key"] for t in key_rounds], 2) if key_rounds else "—"
        slowest = f"{max(t['key_max'] for t in key_rounds):.1f}" if key_rounds else "—"
        print(f"{label:16} {mapped:>18} {paste:>24} {paste_cpu:>22} {grown:>20} {key:>18} "
              f"{slowest:>14}", flush=True)
        record(f"window: {label}, mapped ms", mapped)
        record(f"window: {label}, {args.window_mb:g} MB line pasted, ms until idle", paste)
        record(f"window: {label}, memory grown by the paste ÷ the text", grown)
        record(f"window: {label}, a key at the end of a {args.window_key_mb:g} MB line, ms",
               key)
