#!/usr/bin/env python3
"""zanvel-calc side by side with its baselines, in interleaved rounds (bench/measuring.py).

    bench/compare.sh [--quick] [--runs N] [--baseline REV|DIR] [--sizes N...] [--reps N]
                     [--pin both|off|only] [--cpu N] [--churn PEERS] [--callgrind-sizes N...]
                     [--calc-option OPT]... [--variant OPTIONS]... [--window-reps N]
                     [--window-mb MB] [--window-key-mb MB] [--window-keys N] [SECTION...]

SECTION is any of columns, each-line, trace, start-up, window, harnesses (default: all):

  columns    the sum of a column of N random decimals (bench/compare/gen) and of N integers
             (`seq`), against the floor (bench/compare/floor: the file read in one block, every
             number strtold'ed and added), beside the machine's limit (the file read in one
             block and every byte touched once), mawk and python3; then the largest size once
             more beside PEERS programs that churn memory (bench/compare/churn); callgrind's
             instruction counts at the callgrind sizes
  each-line  200,000 short sentences with --each-line against python3 evaluating the same
             expressions
  trace      --trace on 10 MB of 「1 」 and on 10 MB of random decimals against the same runs
             without it; callgrind's instructions a value, traced and not, on smaller inputs
  start-up   zanvel-calc -e 1 and -e 「3 と 4 を たす」 against dc -e 1p and bc reading 「1」;
             callgrind's instructions of each
  window     Zanvel's window (build-bench-window/: the window and the benchmarks) beside SpeedCrunch
             and galculator, each driven from outside the same way (bench/compare_window.py):
             mapped, a long line pasted until idle, the memory it grew by, keys at the end
  harnesses  every other harness of bench/ with the same baseline, each run unpinned and then
             pinned (its whole process on the processor): window.py, reading_aid.py,
             huge_inputs.py, each_line_memory.py and, with a baseline, gbench.py on
             engine_bench (on build-bench-window/ and its baseline);
             their own tables are in the output, not in the table at the end

Every section runs unpinned and pinned to one processor (--pin both), each program once a
round in a balanced order; the input file is read into the page cache before each run. For
each program: the median, the paired ratio (or for the start-up the difference) to the first
program with its interquartile range and range, the slowest round against the median, the
processor time and the peak resident memory.

The whole is done --runs times (2 by default), one run after the other; at the end one table
gives every figure, each run's unpinned and pinned figure side by side. --quick sets small
sizes and few rounds (20 minutes in all with a baseline, where the full sizes take hours).
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measuring  # noqa: E402
import compare_window  # noqa: E402

ROOT = measuring.ROOT
BUILD_OPTIONS = ["-DZANVEL_BUILD_UI=OFF", "-DZANVEL_BUILD_BENCH=OFF", "-DBUILD_TESTING=OFF"]
WINDOW_OPTIONS = ["-DBUILD_TESTING=OFF", "-DZANVEL_BUILD_BENCH=ON"]  # as bench/window.py builds
OUT = os.path.join(ROOT, "build-bench", "compare")
PYTHON = "/usr/bin/python3"  # Debian's own interpreter, whatever a PATH puts first

# Every figure of this invocation: {figure: {(run, pinned): text}}, in the order first met.
TABLE = {}
RUN = [1]
COUNTS = [None]  # the column instruction counts go in: the first pinning measured


def record(figure, cpu, value):
    TABLE.setdefault(figure, {})[(RUN[0], cpu is not None)] = value


def print_table(runs, pins):
    """pins: the pinnings measured, False (unpinned) and True (pinned), in that order."""
    heads = [f"{'pinned' if pinned else 'unpinned'} run {r}" for pinned in pins
             for r in range(1, runs + 1)]
    print("\n== every figure: median [interquartile range] of the paired ratios (or "
          "differences) to the first program of its table; window figures as their own medians")
    print("| Figure | " + " | ".join(heads) + " |")
    print("|---|" + "---|" * len(heads))
    for figure, values in TABLE.items():
        cells = [values.get((r, pinned), "") for pinned in pins for r in range(1, runs + 1)]
        print(f"| {figure} | " + " | ".join(cells) + " |")


def label(n):
    return {100000: "100k", 1000000: "1M", 10000000: "10M"}.get(n, str(n))


def missing(path):
    return not os.path.exists(path) or os.path.getsize(path) == 0


def warm(path):
    """Reads a file through, so that every run finds it in the page cache."""
    if path is None:
        return
    buffer = bytearray(1 << 20)
    with open(path, "rb", buffering=0) as f:
        while f.readinto(buffer):
            pass


def column_programs(tools, calc, base_calc, path, variants=()):
    programs = {
        "floor": [tools["floor"], path],
        "limit": [tools["touch"], path],
        "zanvel-calc": [*calc, path],
    }
    for variant in variants:  # the same build with other options, a row each
        programs[f"calc {variant}"] = [*calc, *variant.split(), path]
    if base_calc:
        programs["baseline calc"] = [*base_calc, path]
    programs["mawk"] = ["mawk", "{ s += $1 } END { printf(\"%.15g\\n\", s) }", path]
    programs["python3"] = [PYTHON, "-c", "import sys; print(sum(map(float, open(sys.argv[1], "
                           "'rb').read().split()[:-1])))", path]
    return programs


def side_by_side(title, programs, rounds, cpu, ratio=True, size=None, warm_file=None,
                 stdin=None):
    """Measures programs in interleaved rounds and prints the table."""
    before = measuring.load()

    def measure(name, argv):
        warm(warm_file)
        done = measuring.run(argv, stdin=stdin)
        if done.status not in (0, 1):
            sys.exit(f"{name} failed with status {done.status}: {' '.join(argv)}")
        return done

    with measuring.pinned(cpu):
        results = measuring.interleave(programs, rounds, measure, title)
    where = "unpinned" if cpu is None else f"pinned to processor {cpu}"
    print(f"\n== {title}; {rounds} rounds, {where}; load {before} -> {measuring.load()}")
    what = "ratio" if ratio else "difference ms"
    print(f"{'program':14} {'median ms':>10} {what + ' to the first, median [IQR] (range)':>44} "
          f"{'slowest/median':>14} {'processor ms':>12} {'peak MiB':>9}" +
          (f" {'MB/s':>6}" if size else ""))
    reference = [r.seconds for r in next(iter(results.values()))]
    for name, runs in results.items():
        seconds = [r.seconds for r in runs]
        pairs = measuring.paired(reference, seconds, ratio)
        if not ratio:
            pairs = [p * 1e3 for p in pairs]
        lo, hi = measuring.quartiles(pairs)
        spread = (f"{measuring.median(pairs):8.3f} [{lo:.3f}–{hi:.3f}] "
                  f"({min(pairs):.3f}–{max(pairs):.3f})")
        if name != next(iter(results)):
            record(f"{title}: {name} {'÷' if ratio else '− (ms)'} {next(iter(results))}", cpu,
                   f"{measuring.median(pairs):.3f} [{lo:.3f}–{hi:.3f}]")
        line = (f"{name:14} {measuring.median(seconds) * 1e3:10.3f} {spread:>44} "
                f"{measuring.slowest_ratio(seconds):14.2f} "
                f"{measuring.median([r.processor for r in runs]) * 1e3:12.1f} "
                f"{measuring.median([r.peak_kib for r in runs]) / 1024:9.1f}")
        if size:
            line += f" {size / 1e6 / measuring.median(seconds):6.0f}"
        if "calc" in name:  # Zanvel's own figures beside the ratio
            record(f"{title}: {name}, slowest round ÷ median", cpu,
                   f"{measuring.slowest_ratio(seconds):.2f}")
            record(f"{title}: {name}, peak MiB", cpu,
                   f"{measuring.median([r.peak_kib for r in runs]) / 1024:.1f}")
            record(f"{title}: {name}, processor ÷ wall time", cpu,
                   f"{measuring.median([r.processor / r.seconds for r in runs]):.2f}")
            if size:
                record(f"{title}: {name}, MB/s", cpu,
                       f"{size / 1e6 / measuring.median(seconds):.0f}")
        print(line, flush=True)
    return results


def columns(args, tools, calc, base_calc, cpu):
    inputs = []
    for n in args.sizes:
        random_path = os.path.join(OUT, f"numbers-{n}.txt")
        if missing(random_path):
            with open(random_path, "wb") as f:
                subprocess.run([tools["gen"], str(n), "1"], stdout=f, check=True)
        # Integers 1 to N, one a line with a trailing space (a line break alone would join
        # the lines into one number), then 「合計」.
        integers_path = os.path.join(OUT, f"integers-{n}.txt")
        if missing(integers_path):
            subprocess.run(f"{{ seq 1 {n} | sed 's/$/ /'; echo 合計; }} > {integers_path}",
                           shell=True, check=True)
        inputs += [(n, "random decimals", random_path), (n, "integers (seq)", integers_path)]
    for n, kind, path in inputs:
        rounds = args.reps if n < 10000000 else args.large_reps
        size = os.path.getsize(path)
        programs = column_programs(tools, calc, base_calc, path, args.variant)
        for name, argv in programs.items():
            answer = subprocess.run(argv, capture_output=True, text=True).stdout.strip()
            print(f"{name:14} answer {answer}")
        side_by_side(f"column sum, {label(n)} {kind} ({size / 1e6:.1f} MB)", programs, rounds,
                     cpu, size=size, warm_file=path)
    # The largest inputs once more, with neighbours that churn memory.
    largest = max(args.sizes)
    for n, kind, path in inputs:
        if n != largest or not args.churn:
            continue
        peers = [subprocess.Popen([tools["churn"], str(args.churn_mib)]) for _ in
                 range(args.churn)]
        for peer in peers:  # neighbours run anywhere, also when the measured runs are pinned
            os.sched_setaffinity(peer.pid, os.sched_getaffinity(0))
        try:
            side_by_side(f"column sum, {label(n)} {kind}, beside {args.churn} peers churning "
                         f"{args.churn_mib} MiB each", column_programs(tools, calc, base_calc,
                                                                       path),
                         args.large_reps if n >= 10000000 else args.reps, cpu,
                         size=os.path.getsize(path), warm_file=path)
        finally:
            for peer in peers:
                peer.kill()
                peer.wait()


def counts(args, tools, calc, base_calc):
    for n in args.callgrind_sizes:
        for kind, name in (("random decimals", "numbers"), ("integers (seq)", "integers")):
            path = os.path.join(OUT, f"{name}-{n}.txt")
            if not os.path.exists(path):
                continue
            print(f"\n== instructions (callgrind, all threads), {label(n)} {kind}")
            programs = column_programs(tools, calc, base_calc, path)
            floor = measuring.instructions(programs["floor"])
            for program, argv in programs.items():
                count = measuring.instructions(argv)
                print(f"{program:14} {count:16,d} {count / floor:8.3f} of the floor", flush=True)
                record(f"instructions (callgrind), {label(n)} {kind}: {program} ÷ floor",
                       COUNTS[0], f"{count / floor:.3f} ({count / 1e6:,.1f} M)")


def each_line(args, calc, base_calc, cpu):
    sentences = os.path.join(OUT, "sentences.txt")
    expressions = os.path.join(OUT, "expressions.py.txt")
    if not os.path.exists(sentences):
        said = ["3 と 4 を たす", "2 の 平方根", "30 正弦", "100 の 常用対数", "10 から 3 を 引く",
                "6 を 3 で割る"]
        python = ["3+4", "math.sqrt(2)", "math.sin(30)", "math.log10(100)", "10-3", "6/3"]
        with open(sentences, "w", encoding="utf-8") as f:
            f.writelines(said[i % 6] + "\n" for i in range(200000))
        with open(expressions, "w") as f:
            f.writelines(python[i % 6] + "\n" for i in range(200000))
    programs = {"python3": [PYTHON, "-c", "import math,sys\nfor l in open(sys.argv[1]): "
                            "print(eval(l))", expressions],
                "zanvel-calc": [*calc, "--each-line", sentences]}
    if base_calc:
        programs["baseline calc"] = [*base_calc, "--each-line", sentences]
    side_by_side("--each-line, 200,000 sentences (µs a sentence: median ms / 200)", programs,
                 args.reps, cpu)


def trace_inputs(tools, values):
    """The traced inputs of about 10 MB (values=None) or of that many values: 「1 」 and random
    decimals (bench/compare/gen)."""
    ones = os.path.join(OUT, f"trace-ones-{values or '10mb'}.txt")
    if missing(ones):
        with open(ones, "w") as f:
            f.write("1 " * (values or 5000000))
    numbers = os.path.join(OUT, f"trace-numbers-{values or '10mb'}.txt")
    if missing(numbers):
        with open(numbers, "wb") as f:  # 14.3 bytes a line
            subprocess.run([tools["gen"], str(values or 700000), "1"], stdout=f, check=True)
    return [("「1 」", ones, values or 5000000), ("random decimals", numbers, values or 700000)]


def trace(args, tools, calc, base_calc, cpu):
    for kind, path, _ in trace_inputs(tools, None):
        programs = {"plain": [*calc, path], "trace": [*calc, "--trace", path]}
        if base_calc:
            programs["baseline plain"] = [*base_calc, path]
            programs["baseline trace"] = [*base_calc, "--trace", path]
        side_by_side(f"--trace on {os.path.getsize(path) / 1e6:.0f} MB of {kind} against the "
                     "same run without it", programs, args.reps, cpu, warm_file=path)


def trace_counts(args, tools, calc, base_calc):
    for kind, path, values in trace_inputs(tools, args.trace_callgrind_values):
        print(f"\n== instructions (callgrind, all threads) a value, {values:,} values of {kind}")
        runs = {"calc": calc, "baseline calc": base_calc}
        for name, argv in runs.items():
            if argv is None:
                continue
            plain = measuring.instructions([*argv, path])
            traced = measuring.instructions([*argv, "--trace", path])
            print(f"{name:14} plain {plain / values:10,.0f}  trace {traced / values:10,.0f}  "
                  f"trace ÷ plain {traced / plain:6.3f}", flush=True)


def start_up_programs(calc, base_calc):
    one = os.path.join(OUT, "one")
    with open(one, "w") as f:
        f.write("1\n")
    # By their paths: a search along PATH is no part of a program's start.
    programs = {"dc": [shutil.which("dc"), "-e", "1p"], "bc": [shutil.which("bc")],
                "zanvel-calc": [*calc, "-e", "1"],
                "calc Japanese": [*calc, "-e", "3 と 4 を たす"]}
    if base_calc:
        programs["baseline calc"] = [*base_calc, "-e", "1"]
        programs["baseline Japanese"] = [*base_calc, "-e", "3 と 4 を たす"]
    return programs, one


def start_up(args, calc, base_calc, cpu):
    programs, one = start_up_programs(calc, base_calc)
    side_by_side("start-up: zanvel-calc -e 1 (and -e 「3 と 4 を たす」) against dc -e 1p and bc "
                 "reading 「1」", programs, args.reps * 20 + 1, cpu, stdin=one)


def start_up_counts(calc, base_calc):
    programs, one = start_up_programs(calc, base_calc)
    print("\n== instructions (callgrind, all threads) at start-up")
    dc = measuring.instructions(programs["dc"], stdin=one)
    for name, argv in programs.items():
        count = measuring.instructions(argv, stdin=one)
        print(f"{name:18} {count:12,d} {count / dc:8.3f} of dc", flush=True)
        record(f"start-up instructions (callgrind): {name}", COUNTS[0], f"{count:,d}")


def harnesses(args, tree, cpu):
    """The other harnesses, quick (--quick) or at their own sizes, pinned as a whole."""
    quick = args.quick
    baseline = ["--baseline", args.baseline] if args.baseline else []
    runs = [
        ["window.py", "--build", tree, *baseline, *(["--reps", "1"] if quick else [])],
        ["reading_aid.py", "--build", tree, *(["--reps", "1"] if quick else [])],
        ["huge_inputs.py", "--build", tree, *baseline,
         *(["--repeat", "1", "--scale", "0.01"] if quick else [])],
        ["each_line_memory.py", "--build", tree, *baseline,
         *(["--reps", "1", "--copies", "2"] if quick else [])],
    ]
    if args.baseline:
        runs.append(["gbench.py", "--build", tree, *baseline, "engine_bench",
                     *(["--reps", "3"] if quick else [])])
    where = "unpinned" if cpu is None else f"pinned to processor {cpu}"
    for harness in runs:
        print(f"\n== {' '.join(harness)} ({where}; load {measuring.load()})", flush=True)
        with measuring.pinned(cpu):
            done = subprocess.run([PYTHON, os.path.join(ROOT, "bench", harness[0]), *harness[1:]])
        if done.returncode != 0:
            sys.exit(f"{harness[0]} failed with status {done.returncode}")
        record(f"harness {harness[0]} (its tables above)", cpu, "done")


def main():
    parser = argparse.ArgumentParser()
    measuring.add_baseline_argument(parser, "zanvel-calc")
    parser.add_argument("--quick", action="store_true",
                        help="small sizes and few rounds: --sizes 100000 1000000 --reps 5 "
                             "--callgrind-sizes 100000 --trace-callgrind-values 20000 "
                             "--window-reps 3 --window-mb 1 --window-key-mb 0.1 (what is given "
                             "besides holds)")
    parser.add_argument("--runs", type=int, default=2, help="the whole, this many times")
    parser.add_argument("--sizes", type=int, nargs="+")
    parser.add_argument("--reps", type=int)
    parser.add_argument("--large-reps", type=int,
                        help="rounds at 10M and more (default: half of --reps, rounded up)")
    parser.add_argument("--callgrind-sizes", type=int, nargs="*")
    parser.add_argument("--trace-callgrind-values", type=int,
                        help="values in the inputs the trace's instructions are counted on "
                             "(0: none; 100000 by default)")
    parser.add_argument("--pin", choices=["both", "off", "only"], default="both")
    parser.add_argument("--cpu", type=int, default=measuring.default_cpu())
    parser.add_argument("--churn", type=int, default=2, help="memory-churning peers (0: none)")
    parser.add_argument("--churn-mib", type=int, default=512)
    measuring.add_calc_option_argument(parser)
    parser.add_argument("--variant", action="append", default=[], metavar="OPTIONS",
                        help="a row more in the columns: zanvel-calc with these options")
    parser.add_argument("--window-reps", type=int, help="rounds of the window (default 5)")
    parser.add_argument("--window-mb", type=float, help="the line pasted (default 10 MB)")
    parser.add_argument("--window-key-mb", type=float,
                        help="the line typed at the end of (default 1 MB)")
    parser.add_argument("--window-keys", type=int, default=10, help="keys a round")
    parser.add_argument("--window-seconds", type=int, default=30,
                        help="a paste not done by then is given as over this")
    parser.add_argument("sections", nargs="*", metavar="SECTION")
    args = parser.parse_args()
    defaults = {"sizes": [100000, 1000000, 10000000], "reps": 11,
                "callgrind_sizes": [100000, 1000000], "trace_callgrind_values": 100000,
                "window_reps": 5, "window_mb": 10, "window_key_mb": 1}
    if args.quick:
        defaults.update(sizes=[100000, 1000000], reps=5, callgrind_sizes=[100000],
                        trace_callgrind_values=20000, window_reps=3, window_mb=1,
                        window_key_mb=0.1)
    for name, value in defaults.items():
        if getattr(args, name) is None:
            setattr(args, name, value)
    args.large_reps = args.large_reps or (args.reps + 1) // 2
    every = ["columns", "each-line", "trace", "start-up", "window", "harnesses"]
    sections = args.sections or every
    for section in sections:
        if section not in every:
            parser.error(f"unknown section {section} (one of {', '.join(every)})")

    tree = measuring.build(ROOT, os.path.join(ROOT, "build-bench"), BUILD_OPTIONS)
    calc = [os.path.join(tree, "cli", "zanvel-calc"), *args.calc_option]
    base_calc = None
    if args.baseline:
        base_calc = [os.path.join(measuring.baseline(args.baseline, BUILD_OPTIONS, "calc"), "cli",
                                  "zanvel-calc"), *args.calc_option]
    # One tree with the window and the benchmarks (no tests) for the window and the other
    # harnesses, and its baseline under the name and options bench/window.py gives its own.
    window_tree = None
    windows = {}
    if "window" in sections or "harnesses" in sections:
        window_tree = measuring.build(ROOT, os.path.join(ROOT, "build-bench-window"),
                                      WINDOW_OPTIONS)
    if "window" in sections:
        windows["zanvel"] = [os.path.join(window_tree, "ui", "zanvel")]
        if args.baseline:
            windows["baseline zanvel"] = [os.path.join(measuring.baseline(
                args.baseline, WINDOW_OPTIONS, "window"), "ui", "zanvel")]
    os.makedirs(OUT, exist_ok=True)
    tools = {}
    for tool, libraries in (("gen", []), ("floor", []), ("touch", []), ("churn", []),
                            ("peer_window", ["-lxcb", "-lxcb-xtest"])):
        if tool == "peer_window" and "window" not in sections:
            continue
        tools[tool] = os.path.join(OUT, tool)
        subprocess.run(["gcc", "-O2", "-Wall", "-Wextra", "-o", tools[tool],
                        os.path.join(ROOT, "bench", "compare", f"{tool}.c"), *libraries],
                       check=True)

    print(f"Machine: {os.cpu_count()} processors, load {measuring.load()}; {args.reps} rounds "
          f"({args.large_reps} at 10M and more); zanvel-calc is {' '.join(calc)}; "
          f"commit {measuring.commit()}", flush=True)
    cpus = {"both": [None, args.cpu], "off": [None], "only": [args.cpu]}[args.pin]
    COUNTS[0] = cpus[0]
    for run in range(1, args.runs + 1):
        RUN[0] = run
        print(f"\n######## run {run} of {args.runs}", flush=True)
        for cpu in cpus:
            if "columns" in sections:
                columns(args, tools, calc, base_calc, cpu)
            if "each-line" in sections:
                each_line(args, calc, base_calc, cpu)
            if "trace" in sections:
                trace(args, tools, calc, base_calc, cpu)
            if "start-up" in sections:
                start_up(args, calc, base_calc, cpu)
            if "window" in sections:
                compare_window.run(args, OUT, tools["peer_window"], windows, cpu,
                                   lambda figure, value, cpu=cpu: record(figure, cpu, value))
            if "harnesses" in sections:
                harnesses(args, window_tree, cpu)
        if run == 1 and "columns" in sections:
            counts(args, tools, calc, base_calc)
        if run == 1 and "trace" in sections and args.trace_callgrind_values:
            trace_counts(args, tools, calc, base_calc)
        if run == 1 and "start-up" in sections:
            start_up_counts(calc, base_calc)
    print_table(args.runs, [cpu is not None for cpu in cpus])
    print(f"load at the end {measuring.load()}")


if __name__ == "__main__":
    main()
