#!/usr/bin/env python3
"""The read-ahead and the trace's line makers, zanvel-calc against a baseline build in
interleaved rounds (bench/measuring.py):

    python3 bench/read_ahead.py --baseline REV|DIR [--rounds N] [--ones N] [--callgrind]
                                [--one-thread] [CASE...]

CASE is any of (default: all):

  integers   the sum of 10M integers, one a line with a trailing space (`seq`, 89 MB)
  japanese   60 MB of everyday Japanese without an ASCII space, numbers inside its sentences
             (CP932, --cp932), then 「合計」
  ones       「1と」 --ones times (20M by default: 60 MB), then 「合計」 (--cp932)
  trace      --trace on 10 MB of random decimals (bench/compare/gen), written to /dev/null

--one-thread (as root) adds zanvel-calc on one thread: run as the user nobody with a limit of
one process, so that no reader starts and the loop reads alone, which is what the read-ahead's
memory is held to.

For each case and program: wall time, processor time (user + system) and peak resident
memory, each as median [IQR q1–q3, range min–max], and the paired ratio of wall and processor
time to the baseline of the same round; with --callgrind, the instructions of each program's
whole run (all threads) beside, except for `ones`. The input is read into the page cache
before each run; both programs must give the same answer.
"""
import argparse
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measuring  # noqa: E402

ROOT = measuring.ROOT
BUILD_OPTIONS = ["-DZANVEL_BUILD_UI=OFF", "-DZANVEL_BUILD_BENCH=OFF", "-DBUILD_TESTING=OFF"]
OUT = os.path.join(ROOT, "build-bench", "read-ahead")


def warm(path):
    buffer = bytearray(1 << 20)
    with open(path, "rb", buffering=0) as f:
        while f.readinto(buffer):
            pass


def japanese(path, size):
    """Sentences of everyday Japanese with numbers in them, no ASCII byte but the digits."""
    rng = random.Random(33)
    shapes = ["今日は天気が良いので、公園を{}分ほど散歩しました。",
              "りんごを{}個とみかんを{}個買いました。",
              "駅までは{}キロあります。",
              "電車は{}時{}分に出ます。",
              "会議には{}人が来て、お茶を{}杯いれました。",
              "「ありがとう」と言って、{}円を払いました。",
              "この本は{}ページあり、毎日{}ページずつ読んでいます。"]
    with open(path, "wb") as f:
        written = 0
        while written < size:
            shape = rng.choice(shapes)
            text = shape.format(*(rng.randint(1, 99999) for _ in range(shape.count("{}"))))
            data = text.encode("cp932")
            f.write(data)
            written += len(data)
        f.write("合計".encode("cp932"))


def inputs(args, cases):
    os.makedirs(OUT, exist_ok=True)
    made = {}
    if "integers" in cases:
        path = os.path.join(OUT, "integers-10M.txt")
        if not os.path.exists(path):
            subprocess.run(f"{{ seq 1 10000000 | sed 's/$/ /'; echo 合計; }} > {path}",
                           shell=True, check=True)
        made["integers"] = ([], path)
    if "japanese" in cases:
        path = os.path.join(OUT, "japanese-60MB.txt")
        if not os.path.exists(path):
            japanese(path, 60 << 20)
        made["japanese"] = (["--cp932"], path)
    if "ones" in cases:
        path = os.path.join(OUT, f"ones-{args.ones}.txt")
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write("1と".encode("cp932") * args.ones + "合計".encode("cp932"))
        made["ones"] = (["--cp932"], path)
    if "trace" in cases:
        path = os.path.join(OUT, "decimals-10MB.txt")
        if not os.path.exists(path):
            gen = os.path.join(OUT, "gen")
            subprocess.run(["gcc", "-O2", "-o", gen,
                            os.path.join(ROOT, "bench", "compare", "gen.c")], check=True)
            with open(path, "wb") as f:
                subprocess.run([gen, "700000", "1"], stdout=f, check=True)
        made["trace"] = (["--trace"], path)
    return made


def answer(argv):
    return subprocess.run(argv, capture_output=True).stdout[-200:]


def main():
    parser = argparse.ArgumentParser()
    measuring.add_baseline_argument(parser, "zanvel-calc")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--ones", type=int, default=20_000_000)
    parser.add_argument("--callgrind", action="store_true")
    parser.add_argument("--one-thread", action="store_true")
    parser.add_argument("cases", nargs="*", metavar="CASE")
    args = parser.parse_args()
    every = ["integers", "japanese", "ones", "trace"]
    cases = args.cases or every
    if not args.baseline:
        parser.error("--baseline is needed")
    tree = measuring.build(ROOT, os.path.join(ROOT, "build-bench"), BUILD_OPTIONS)
    base = measuring.baseline(args.baseline, BUILD_OPTIONS, "calc")
    calcs = {"baseline": os.path.join(base, "cli", "zanvel-calc"),
             "zanvel-calc": os.path.join(tree, "cli", "zanvel-calc")}
    print(f"Machine: {os.cpu_count()} processors, load {measuring.load()}; {args.rounds} "
          f"rounds; baseline {args.baseline}", flush=True)
    for case, (options, path) in inputs(args, cases).items():
        programs = {name: [calc, *options, path] for name, calc in calcs.items()}
        if args.one_thread:
            programs["one thread"] = ["setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups", "prlimit", "--nproc=1", "--",
                                      calcs["zanvel-calc"], *options, path]
        if case != "trace":
            answers = {name: answer(argv) for name, argv in programs.items()}
            if len(set(answers.values())) != 1:
                sys.exit(f"{case}: the answers differ: {answers}")

        def measure(name, argv):
            warm(path)
            done = measuring.run(argv)
            if done.status != 0:
                sys.exit(f"{name} failed with status {done.status}: {' '.join(argv)}")
            return done

        before = measuring.load()
        results = measuring.interleave(programs, args.rounds, measure, case)
        print(f"\n== {case} ({os.path.getsize(path) / 1e6:.0f} MB{', ' + ' '.join(options) if options else ''}); "
              f"load {before} -> {measuring.load()}")
        reference = results["baseline"]
        for name, runs in results.items():
            wall = [r.seconds for r in runs]
            processor = [r.processor for r in runs]
            print(f"  {name:12} wall {measuring.summary(wall, ' s')}")
            print(f"  {'':12} processor {measuring.summary(processor, ' s')}")
            print(f"  {'':12} peak {measuring.summary([r.peak_kib / 1024 for r in runs], ' MiB')}")
            if name != "baseline":
                print(f"  {'':12} wall / baseline "
                      f"{measuring.summary(measuring.paired([r.seconds for r in reference], wall))}")
                print(f"  {'':12} processor / baseline "
                      f"{measuring.summary(measuring.paired([r.processor for r in reference], processor))}")
        if "one thread" in results:
            extra = measuring.paired([r.peak_kib / 1024 for r in results["one thread"]],
                                     [r.peak_kib / 1024 for r in results["zanvel-calc"]], False)
            print(f"  zanvel-calc's peak over one thread's: {measuring.summary(extra, ' MiB')}")
        if args.callgrind and case != "ones":
            counts = {name: measuring.instructions(programs[name]) for name in calcs}
            print(f"  instructions (callgrind): " + ", ".join(
                f"{name} {count / 1e6:.1f} M" for name, count in counts.items()) +
                f"; ratio {counts['zanvel-calc'] / counts['baseline']:.3f}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
