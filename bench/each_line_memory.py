#!/usr/bin/env python3
"""zanvel-calc --each-line on a file of more than 1 GiB, named on the command line and given
as standard input, side by side (bench/measuring.py): peak resident memory, wall time, and the
time until the first answer reaches a pipe (the program ends there, by SIGPIPE).

    bench/each_line_memory.sh [--build DIR] [--reps N] [--baseline REV|DIR] [--copies N]

With a baseline its zanvel-calc is measured the same way, in the same rounds. Prints each
run, then the median [IQR, range] of each figure.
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

ENV = dict(os.environ, LC_ALL="C.UTF-8")  # the messages and answers in UTF-8 whatever the locale


def first_answer(argv, stdin):
    """Seconds until the first byte of the answers comes through a pipe."""
    with open(stdin or os.devnull, "rb") as source:
        start = time.perf_counter()
        process = subprocess.Popen(argv, stdin=source, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, env=ENV)
        process.stdout.read(1)
        seconds = time.perf_counter() - start
        process.stdout.close()  # the program ends by SIGPIPE at its next answer
        process.wait()
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--copies", type=int, default=100,
                        help="copies of 55,000 lines (100: 1.12 GB)")
    measuring.add_baseline_argument(parser, "zanvel-calc")
    args = parser.parse_args()
    calc = os.path.abspath(os.path.join(args.build, "cli", "zanvel-calc"))
    if not os.access(calc, os.X_OK):
        sys.exit(f"{calc} is missing (build first)")
    calcs = {"": calc}
    if args.baseline:
        calcs["baseline "] = os.path.join(
            measuring.baseline(args.baseline, ["-DZANVEL_BUILD_UI=OFF", "-DZANVEL_BUILD_BENCH=OFF",
                                               "-DBUILD_TESTING=OFF"], "calc"),
            "cli", "zanvel-calc")
    work = tempfile.mkdtemp(prefix="zanvel-each-line-")
    try:
        # Lines of some 204 bytes: a comment, then an addition.
        comment = "{" + "メモ" * 30 + "}"
        piece = "".join(f"{comment} {i % 1000} と {i % 7} を たす\n"
                        for i in range(55000)).encode()
        big = os.path.join(work, "big.txt")
        with open(big, "wb") as f:
            for _ in range(args.copies):
                f.write(piece)
        print(f"input: {os.path.getsize(big)} bytes, {55000 * args.copies} lines")
        programs = {}
        for prefix, program in calcs.items():
            programs[prefix + "file"] = ([program, "--each-line", big], None)
            programs[prefix + "stdin"] = ([program, "--each-line"], big)
        out = os.path.join(work, "out")

        def measure(label, entry):
            argv, stdin = entry
            done = measuring.run(argv, stdin=stdin, stdout=out, env=ENV)
            with open(out, "rb") as f:
                answers = sum(block.count(b"\n") for block in iter(lambda: f.read(1 << 20), b""))
            first = first_answer(argv, stdin)
            print(f"{label}: {done.peak_kib // 1024} MiB, {done.seconds:.1f} s, first answer "
                  f"after {first:.3f} s, {answers} answers", flush=True)
            return done, first

        results = measuring.interleave(programs, args.reps, measure, "each-line", quiet=True)
        print(f"\nload {measuring.load()}")
        print("| Input | Peak RSS, MiB | Wall time, s | First answer, s |")
        print("|---|---|---|---|")
        for label, runs in results.items():
            print(f"| {label} | {measuring.summary([d.peak_kib / 1024 for d, _ in runs])} | "
                  f"{measuring.summary([d.seconds for d, _ in runs])} | "
                  f"{measuring.summary([f for _, f in runs])} |")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
