#!/usr/bin/env python3
"""A Google Benchmark target of this build side by side with the same target of a baseline,
in interleaved rounds (bench/measuring.py), and the ratios.

    bench/gbench.py --baseline REV|DIR TARGET [--build DIR] [--reps N] [--filter REGEX]
                    [--cpu N]

TARGET is one of bench/'s targets (engine_bench, combination_bench, ui_bench); the candidate
is BUILD/bench/TARGET (BUILD: build), the baseline the same target built from REV with this
tree's bench/ sources, or found in the build directory DIR. Every round runs both binaries
once, the two orders taking turns, and each benchmark's time is paired with the other
binary's time of the same round. Printed per benchmark: the median time of each binary, the
median of the paired ratios (candidate / baseline) with their interquartile range and range,
and the slowest round against the median, for the wall time and for the processor time
(which moves less on a loaded machine: time spent waiting for a core is left out). --cpu
pins both to one processor.
"""
import argparse
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measuring  # noqa: E402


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
    measuring.add_baseline_argument(parser, "the target")
    parser.add_argument("target")
    parser.add_argument("--build", default="build")
    parser.add_argument("--reps", type=int, default=9)
    parser.add_argument("--filter", default=".")
    measuring.add_cpu_argument(parser)
    args = parser.parse_args()
    if not args.baseline:
        parser.error("--baseline is needed")
    ui = "ON" if args.target.startswith("ui_") else "OFF"
    base = measuring.baseline(args.baseline, [f"-DZANVEL_BUILD_UI={ui}", "-DBUILD_TESTING=OFF"],
                              "bench" if ui == "OFF" else "window")
    binaries = {"baseline": os.path.join(base, "bench", args.target),
                "candidate": os.path.join(args.build, "bench", args.target)}
    for binary in binaries.values():
        if not os.access(binary, os.X_OK):
            sys.exit(f"{binary} is missing")

    with measuring.pinned(args.cpu):
        runs = measuring.interleave(binaries, args.reps,
                                    lambda label, binary: run(binary, args.filter), args.target)
    print(f"load {measuring.load()}")
    for field in ("real_time", "cpu_time"):
        print(f"{field}, {args.reps} interleaved rounds")
        print(f"{'benchmark':58} {'baseline':>12} {'candidate':>12} {'ratio':>7} "
              f"{'[IQR] (range)':>26} slowest/median")
        for name in runs["baseline"][0]:
            unit = runs["baseline"][0][name]["time_unit"]
            a = [r[name][field] for r in runs["baseline"]]
            b = [r[name][field] for r in runs["candidate"]]
            ratios = measuring.paired(a, b)
            lo, hi = measuring.quartiles(ratios)
            print(f"{name:58} {measuring.median(a):9.4g} {unit:2} {measuring.median(b):9.4g} "
                  f"{unit:2} {measuring.median(ratios):7.4f} [{lo:.4f}–{hi:.4f}] "
                  f"({min(ratios):.4f}–{max(ratios):.4f}) {measuring.slowest_ratio(b):.2f}")


if __name__ == "__main__":
    main()
