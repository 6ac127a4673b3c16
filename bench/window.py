#!/usr/bin/env python3
"""The window side by side with its floor and with another build, on one real X server.

    bench/window.sh [--build DIR] [--baseline REV|DIR] [--reps N] [--cpu N] [CASE...]

(window.sh starts Xvfb and Openbox through tests/ui/with-x-session.sh and runs this script in
the session.) CASE is any of paste, foreign, calc, type, idle, soak (default: all but soak).

  paste    計算文貼り付け of the column of 1,000,000 numbers and of the 10 MB line, timed until
           the result is on the screen: the floor (a bare QPlainTextEdit set up like the input
           box, BUILD/bench/ui_paste_floor), the window of BUILD and that of BASELINE
  foreign  the same with the clipboard held by another program (xclip)
  calc     計算 on the column, on the 10 MB line and on 1,400,000 values left on the stack,
           until the answer and the list are on the screen, beside zanvel-calc on the same file
  type     keys pressed through the X server at the end of the 10 MB line and at the end and in
           the middle of the column, each until it is on the screen
  idle     the processor time of the window left alone with a 1 MB line in the input box
  soak     10,000 calculations with boxes: memory after the first 100 and at the end

Every round runs each program once, in the balanced orders of bench/measuring.py. Printed
for each program: the median with the interquartile range and the range, the slowest round
against the median; and the paired ratios (or, for 計算 against zanvel-calc, differences) to
the reference program. BASELINE is a git revision (built into build-base/ with this tree's
bench/ sources) or the build directory of one.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measuring  # noqa: E402
from measuring import median, summary  # noqa: E402


def fields(line):
    words = line.split()
    out = {}
    for i in range(0, len(words) - 1, 2):
        try:
            out[words[i]] = float(words[i + 1])
        except ValueError:
            out[words[i]] = words[i + 1]
    return out


def run(command, timeout=600):
    done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    lines = [l for l in done.stdout.splitlines() if l.strip()]
    if done.returncode != 0 or not lines:
        sys.exit(f"{' '.join(command)} failed ({done.returncode}): {done.stderr[-2000:]}")
    return fields(lines[-1])


class Foreign:
    """Another program (xclip) holds the clipboard with the file's text while it lives."""

    def __init__(self, path):
        self.process = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet", path],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            probe = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"],
                                   capture_output=True)
            if probe.returncode == 0 and b"UTF8_STRING" in probe.stdout:
                return
            time.sleep(0.05)
        sys.exit("xclip did not take the clipboard")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait()


def side_by_side(name, programs, reps, measure, reference, key, unit, ratio=True):
    """programs: {label: argument}; measure(label, argument) -> dict of fields."""
    extra = measuring.interleave(programs, reps, measure, name)
    samples = {label: [result[key] for result in results] for label, results in extra.items()}
    print(f"\n{name} ({reps} rounds, {key} in {unit}; load {measuring.load()})")
    for label in programs:
        line = (f"  {label:28} {summary(samples[label])} "
                f"slowest/median {measuring.slowest_ratio(samples[label]):.2f}")
        if label != reference and reference in samples:
            pairs = measuring.paired(samples[reference], samples[label], ratio)
            what = "÷" if ratio else "−"
            line += f"   {what} {reference}: {summary(pairs)}"
        freezes = [r["freeze"] for r in extra[label] if "freeze" in r]
        if freezes:
            line += f"   longest freeze {max(freezes):.0f} ms (median {median(freezes):.0f})"
        peaks = [r["peak"] for r in extra[label] if "peak" in r]
        if peaks:
            line += f"   peak {median(peaks) / 1024:.0f} MiB"
        print(line)
    sys.stdout.flush()
    return samples, extra


def make_inputs(folder):
    paths = {}
    paths["column"] = os.path.join(folder, "column.txt")
    with open(paths["column"], "w", encoding="utf-8") as f:
        f.writelines(f"{i} と\n" for i in range(1, 1000001))
        f.write("合計\n")
    paths["line"] = os.path.join(folder, "line.txt")
    with open(paths["line"], "w", encoding="utf-8") as f:
        f.write(" ".join(str(i) for i in range(1, 1400001)) + " 合計\n")
    paths["stack"] = os.path.join(folder, "stack.txt")
    with open(paths["stack"], "w", encoding="utf-8") as f:
        f.writelines(f"{i} \n" for i in range(1, 1400001))
    paths["line1mb"] = os.path.join(folder, "line1mb.txt")
    with open(paths["line"], encoding="utf-8") as f:
        megabyte = f.read(1000000)
    with open(paths["line1mb"], "w", encoding="utf-8") as f:
        f.write(megabyte)
    return paths


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    measuring.add_baseline_argument(parser, "the window")
    parser.add_argument("--reps", type=int, default=7)
    parser.add_argument("--keys", type=int, default=20)
    parser.add_argument("--idle-seconds", type=int, default=10)
    parser.add_argument("--soak", type=int, default=10000)
    measuring.add_calc_option_argument(parser)
    parser.add_argument("cases", nargs="*")
    measuring.add_cpu_argument(parser)
    args = parser.parse_args()
    cases = args.cases or ["paste", "foreign", "calc", "type", "idle"]
    window = os.path.join(args.build, "bench", "ui_window_bench")
    floor = os.path.join(args.build, "bench", "ui_paste_floor")
    calc = os.path.join(args.build, "cli", "zanvel-calc")
    windows = {"window": window}
    if args.baseline:
        windows["baseline window"] = os.path.join(
            measuring.baseline(args.baseline, ["-DBUILD_TESTING=OFF"], "window"), "bench",
            "ui_window_bench")
    for program in [floor, calc] + list(windows.values()):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing (scripts/deps.sh bench, then build)")

    measuring.pin(args.cpu)
    folder = tempfile.mkdtemp(prefix="zanvel-window-")
    try:
        paths = make_inputs(folder)
        texts = {"column of 1,000,000 numbers": paths["column"], "10 MB line": paths["line"]}
        for case in cases:
            if case in ("paste", "foreign"):
                foreign = case == "foreign"
                for title, path in texts.items():
                    programs = {"floor (bare QPlainTextEdit)": [floor, path]}
                    programs.update({k: [v, "paste", path] for k, v in windows.items()})

                    def measure(label, command, foreign=foreign, path=path):
                        if not foreign:
                            return run(command)
                        with Foreign(path):
                            return run(command + ["foreign"])
                    side_by_side(f"{case}: {title}", programs, args.reps, measure,
                                 "floor (bare QPlainTextEdit)", "paste", "s")
            elif case == "calc":
                cases_calc = dict(texts)
                cases_calc["1,400,000 values left on the stack"] = paths["stack"]
                for title, path in cases_calc.items():
                    programs = {"zanvel-calc": [calc, *args.calc_option, path]}
                    programs.update({k: [v, "calc", path] for k, v in windows.items()})

                    def measure(label, command):
                        if label == "zanvel-calc":
                            return {"calc": measuring.run(command).seconds}
                        return run(command)
                    side_by_side(f"計算: {title}", programs, args.reps, measure, "zanvel-calc",
                                 "calc", "s", ratio=False)
            elif case == "type":
                for title, path, where in (("end of the 10 MB line", paths["line"], "end"),
                                           ("end of the column", paths["column"], "end"),
                                           ("middle of the column", paths["column"], "middle")):
                    programs = {k: [v, "type", path, where, str(args.keys)]
                                for k, v in windows.items()}
                    _, extra = side_by_side(f"typing at the {title}: per repetition, the median key",
                                            programs, args.reps, lambda label, command: run(command),
                                            "baseline window", "type", "ms")
                    for label in programs:
                        slowest = max(r["max"] for r in extra[label])
                        print(f"  {label:28} slowest key of all {args.reps * args.keys}: "
                              f"{slowest:.1f} ms")
            elif case == "idle":
                programs = {k: [v, "idle", paths["line1mb"], str(args.idle_seconds)]
                            for k, v in windows.items()}
                side_by_side("idle with a 1 MB line, % of a core", programs, args.reps,
                             lambda label, command: run(command), "baseline window", "idle", "%")
            elif case == "soak":
                for label, program in windows.items():
                    soak = os.path.join(os.path.dirname(program), "ui_soak")
                    done = subprocess.run([soak, str(args.soak)], capture_output=True, text=True,
                                          timeout=3600)
                    print(f"\nsoak, {label}:")
                    for line in done.stdout.splitlines():
                        print("  " + line)
            else:
                sys.exit(f"unknown case {case}")
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
