#!/usr/bin/env python3
"""What looking for warnings costs zanvel-calc as it is run (`zanvel-calc FILE`) beside the
same run with -q, which looks for none: the paired ratio in interleaved rounds, the peak
memory, and (with --callgrind) the instructions of both on smaller inputs of the same kinds.

  bench/warnings_cost.py [--build DIR] [--baseline REV|DIR] [--rounds N] [--callgrind]

Inputs (made once into build-bench/warnings/): 1M random decimals (bench/compare/gen), the
integers 1 to 1M one a line with a trailing space, 15 MB of 「1 」 on one line, and 40 MB of
「1 と」 lines (beyond the 16 MiB up to which warnings were once looked for). With --baseline,
the other build's zanvel-calc as run is measured in the same rounds.
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measuring  # noqa: E402

OUT = os.path.join(measuring.ROOT, "build-bench", "warnings")


def make_inputs(scale):
    os.makedirs(OUT, exist_ok=True)
    gen = os.path.join(OUT, "gen")
    if not os.path.exists(gen):
        subprocess.run(["gcc", "-O2", "-o", gen,
                        os.path.join(measuring.ROOT, "bench", "compare", "gen.c")], check=True)
    n = 1000000 // scale
    inputs = []

    def made(name, write):
        path = os.path.join(OUT, f"{name}-{scale}.txt")
        if not os.path.exists(path):
            with open(path + ".part", "wb") as f:
                write(f)
            os.replace(path + ".part", path)
        inputs.append((name, path))

    made("random decimals", lambda f: subprocess.run([gen, str(n), "1"], stdout=f, check=True))
    made("integers", lambda f: f.write(
        "".join(f"{i} \n" for i in range(1, n + 1)).encode() + "合計\n".encode()))
    made("15 MB of 1", lambda f: f.write(b"1 " * (7500000 // scale)))
    made("40 MB of 1 to lines", lambda f: f.write("1 と\n".encode() * (40000000 // 6 // scale)))
    return inputs


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(measuring.ROOT, "build"))
    measuring.add_baseline_argument(parser, "zanvel-calc as run")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--callgrind", action="store_true",
                        help="also count instructions, on inputs a tenth as large")
    measuring.add_cpu_argument(parser)
    args = parser.parse_args()
    calc = os.path.join(args.build, "cli", "zanvel-calc")
    programs = {"-q": [calc, "-q"], "as run": [calc]}
    if args.baseline:
        base = measuring.baseline(args.baseline, ["-DZANVEL_BUILD_UI=OFF"], "calc")
        programs["baseline as run"] = [os.path.join(base, "cli", "zanvel-calc")]
    print(f"load before: {measuring.load()}")
    with measuring.pinned(args.cpu):
        for name, path in make_inputs(1):
            def measure(label, argv):
                return measuring.run([*argv, path])
            results = measuring.interleave(programs, args.rounds, measure, name, quiet=True)
            quiet = [u.seconds for u in results["-q"]]
            print(f"{name} ({os.path.getsize(path) / 1e6:.1f} MB): -q "
                  f"{measuring.median(quiet):.3f} s, peak "
                  f"{measuring.median([u.peak_kib for u in results['-q']]) / 1024:.1f} MiB")
            for label in programs:
                if label == "-q":
                    continue
                ratios = measuring.paired(quiet, [u.seconds for u in results[label]])
                peak = measuring.median([u.peak_kib for u in results[label]]) / 1024
                print(f"  {label} / -q: {measuring.summary(ratios)}; peak {peak:.1f} MiB")
    if args.callgrind:
        for name, path in make_inputs(10):
            counts = {label: measuring.instructions([*argv, path])
                      for label, argv in programs.items()}
            line = ", ".join(f"{label} {c / 1e6:.1f} M ({c / counts['-q']:.2f})"
                             for label, c in counts.items())
            print(f"instructions, {name} ({os.path.getsize(path) / 1e6:.2f} MB): {line}")
    print(f"load after: {measuring.load()}")


if __name__ == "__main__":
    main()
