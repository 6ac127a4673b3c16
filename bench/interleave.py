#!/usr/bin/env python3
"""Runs two builds of a Google Benchmark target side by side, interleaved, and prints ratios.

    bench/interleave.py BASELINE_BINARY CANDIDATE_BINARY [--reps N] [--filter REGEX]

Each repetition runs both binaries once (ABBA order, so a drift of the machine's load falls
on both), and every benchmark's time is paired with the other binary's time of the same
repetition. Printed per benchmark: the median time of each binary, the median of the paired
ratios (candidate / baseline) and their spread (lowest and highest ratio), for the wall time
and for the processor time (which moves less on a loaded machine: time spent waiting for a
core is left out).
"""
import argparse
import json
import statistics
import subprocess
import sys


def run(binary, flt):
    out = subprocess.run(
        [binary, f"--benchmark_filter={flt}", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type", "iteration") == "iteration":
            times[b["name"]] = b
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("baseline")
    parser.add_argument("candidate")
    parser.add_argument("--reps", type=int, default=9)
    parser.add_argument("--filter", default=".")
    args = parser.parse_args()

    runs = {"a": [], "b": []}
    for rep in range(args.reps):
        order = ("a", "b") if rep % 2 == 0 else ("b", "a")
        for which in order:
            runs[which].append(run(args.baseline if which == "a" else args.candidate, args.filter))
        print(f"repetition {rep + 1} of {args.reps} done", file=sys.stderr)

    for field in ("real_time", "cpu_time"):
        print(f"{field}, {args.reps} interleaved repetitions")
        print(f"{'benchmark':58} {'baseline':>12} {'candidate':>12} {'ratio':>7}  spread")
        for name in runs["a"][0]:
            unit = runs["a"][0][name]["time_unit"]
            a = [r[name][field] for r in runs["a"]]
            b = [r[name][field] for r in runs["b"]]
            ratios = [y / x for x, y in zip(a, b)]
            print(f"{name:58} {statistics.median(a):9.4g} {unit:2} {statistics.median(b):9.4g} "
                  f"{unit:2} {statistics.median(ratios):7.4f}  {min(ratios):.4f} to {max(ratios):.4f}")


if __name__ == "__main__":
    main()
