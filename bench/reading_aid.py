#!/usr/bin/env python3
"""The input box's reading aid side by side with the same build with the aid off, on one real
X server.

    bench/reading_aid.sh [--build DIR] [--reps N] [--keys N] [--cpu N] [CASE...]

(reading_aid.sh starts Xvfb and Openbox through tests/ui/with-x-session.sh and runs this script
in the session.) CASE is any of paste, type, idle (default: all), as bench/window.py measures
them with BUILD/bench/ui_window_bench: once with the aid on and once with ZANVEL_BENCH_READING=off
in every round, the two orders taking turns (bench/measuring.py). Printed: the median with the
interquartile range and the range of each, the slowest round against the median, and the
paired ratio on ÷ off.
"""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measuring  # noqa: E402
from window import make_inputs, run, side_by_side  # noqa: E402

OFF = "reading aid off"
ON = "reading aid on"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--reps", type=int, default=7)
    parser.add_argument("--keys", type=int, default=20)
    parser.add_argument("--idle-seconds", type=int, default=10)
    parser.add_argument("cases", nargs="*")
    measuring.add_cpu_argument(parser)
    args = parser.parse_args()
    cases = args.cases or ["paste", "type", "idle"]
    window = os.path.join(args.build, "bench", "ui_window_bench")
    if not os.access(window, os.X_OK):
        sys.exit(f"{window} is missing (scripts/deps.sh bench, then build)")

    def programs(*arguments):
        return {OFF: ["env", "ZANVEL_BENCH_READING=off", window, *arguments],
                ON: [window, *arguments]}

    def measure(label, command):
        return run(command)

    measuring.pin(args.cpu)
    folder = tempfile.mkdtemp(prefix="zanvel-reading-")
    try:
        paths = make_inputs(folder)
        for case in cases:
            if case == "paste":
                for title, path in (("column of 1,000,000 numbers", paths["column"]),
                                    ("10 MB line", paths["line"])):
                    side_by_side(f"paste: {title}", programs("paste", path), args.reps, measure,
                                 OFF, "paste", "s")
            elif case == "type":
                for title, path, where in (("end of the 10 MB line", paths["line"], "end"),
                                           ("end of the column", paths["column"], "end"),
                                           ("middle of the column", paths["column"], "middle")):
                    _, extra = side_by_side(
                        f"typing at the {title}: per repetition, the median key",
                        programs("type", path, where, str(args.keys)), args.reps, measure, OFF,
                        "type", "ms")
                    for label in (OFF, ON):
                        slowest = max(r["max"] for r in extra[label])
                        print(f"  {label:28} slowest key of all {args.reps * args.keys}: "
                              f"{slowest:.1f} ms")
            elif case == "idle":
                side_by_side("idle with a 1 MB line, % of a core",
                             programs("idle", paths["line1mb"], str(args.idle_seconds)),
                             args.reps, measure, OFF, "idle", "%")
            else:
                sys.exit(f"unknown case {case}")
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
