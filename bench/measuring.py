"""What every benchmark harness here shares: the order of interleaved rounds, the statistics
of their samples, running a program and reading what it used, and the one way to name a
baseline.

  Statistics  median, quartiles (linear between the sorted samples, as R's type 7 and Python's
              statistics.quantiles(method="inclusive")), the slowest against the median, and
              the paired ratio or difference of two programs in the same round.
  Rounds      every round runs each program once; the order changes from round to round so
              that each program follows every other one equally often (a Williams design):
              what ran just before, which on a virtual machine decides whether freed memory
              is still backed, falls on every program alike.
  Processes   a program run with its wall time, processor time (user + system) and peak
              resident memory from wait4, optionally pinned to one processor (the affinity
              `taskset -c` sets, inherited from this process, so no extra program runs).
  Baselines   --baseline REV|DIR: a directory holding a build, or a git revision, which is
              exported into build-base/REV/ with this tree's bench/ sources copied over its
              own, and built there with the same options as the build it is compared with.
"""
import argparse
import contextlib
import math
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
JOBS = os.environ.get("ZANVEL_BENCH_JOBS", "6")


# ---- statistics ---------------------------------------------------------------------------

def quantile(values, p):
    """The p-quantile (0 <= p <= 1), linear between the two nearest sorted samples."""
    if not values:
        raise ValueError("no samples")
    ordered = sorted(values)
    position = (len(ordered) - 1) * p
    low = math.floor(position)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)


def median(values):
    return quantile(values, 0.5)


def quartiles(values):
    """The lower and upper quartile."""
    return quantile(values, 0.25), quantile(values, 0.75)


def slowest_ratio(values):
    """The largest sample divided by the median: how far the slowest round strays."""
    return max(values) / median(values)


def paired(reference, values, ratio=True):
    """Each round's value against the reference program's value of the same round."""
    if len(reference) != len(values):
        raise ValueError("unpaired samples")
    return [(b / a if ratio else b - a) for a, b in zip(reference, values)]


def summary(values, unit="", digits=3):
    """'median [IQR q1–q3, range min–max]'."""
    lo, hi = quartiles(values)
    f = f"{{:.{digits}g}}"
    return (f"{f.format(median(values))}{unit} [IQR {f.format(lo)}–{f.format(hi)}, "
            f"range {f.format(min(values))}–{f.format(max(values))}]")


# ---- rounds -------------------------------------------------------------------------------

def balanced_orders(count):
    """Orders of range(count) in which each index directly follows every other index equally
    often: count orders for an even count, 2 * count for an odd one."""
    if count < 1:
        return []
    first, low, high = [0], 1, count - 1
    while len(first) < count:
        first.append(low)
        low += 1
        if len(first) < count:
            first.append(high)
            high -= 1
    rows = [[(i + shift) % count for i in first] for shift in range(count)]
    if count % 2:
        rows += [list(reversed(row)) for row in rows]
    return rows


def rounds(labels, count):
    """The order of labels in each of count rounds."""
    orders = balanced_orders(len(labels))
    return [[labels[i] for i in orders[r % len(orders)]] for r in range(count)]


def interleave(programs, count, measure, name="", quiet=False):
    """Runs measure(label, program) once for each program in every round, in the rounds'
    orders. Returns {label: [result of each round]}, results in round order."""
    labels = list(programs)
    results = {label: [] for label in labels}
    for number, order in enumerate(rounds(labels, count)):
        for label in order:
            results[label].append(measure(label, programs[label]))
        if not quiet:
            print(f"  {name}: round {number + 1} of {count}", file=sys.stderr, flush=True)
    return results


# ---- processes ----------------------------------------------------------------------------

class Usage:
    def __init__(self, seconds, processor, peak_kib, status):
        self.seconds, self.processor, self.peak_kib, self.status = (seconds, processor,
                                                                     peak_kib, status)


def launcher():
    """bench/launch.c, compiled into build-bench/ (or $ZANVEL_BENCH_TOOLS) when it is missing
    or older."""
    source = os.path.join(ROOT, "bench", "launch.c")
    binary = os.path.join(os.environ.get("ZANVEL_BENCH_TOOLS", os.path.join(ROOT, "build-bench")),
                          "launch")
    if not os.path.exists(binary) or os.path.getmtime(binary) < os.path.getmtime(source):
        os.makedirs(os.path.dirname(binary), exist_ok=True)
        subprocess.run(["gcc", "-O2", "-Wall", "-Wextra", "-o", binary + ".new", source],
                       check=True)
        os.replace(binary + ".new", binary)
    return binary


def run(argv, stdin=None, stdout=None, stderr=None, env=None):
    """Runs argv with stdin from a file and its output to files (each /dev/null unless
    named); returns its Usage, as bench/launch.c measures it."""
    read, write = os.pipe()
    written = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
    actions = [(os.POSIX_SPAWN_OPEN, 0, stdin or os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, stdout or os.devnull, written, 0o644),
               (os.POSIX_SPAWN_OPEN, 2, stderr or os.devnull, written, 0o644),
               (os.POSIX_SPAWN_DUP2, write, 3)]
    try:
        pid = os.posix_spawn(launcher(), [launcher(), *argv],
                             env if env is not None else os.environ, file_actions=actions)
    finally:
        os.close(write)
    with os.fdopen(read) as report:
        line = report.read()
    _, status = os.waitpid(pid, 0)
    if status != 0 or not line:
        raise RuntimeError(f"could not run {argv[0]}")
    seconds, processor, peak, code = line.split()
    return Usage(float(seconds), float(processor), int(peak), int(code))


@contextlib.contextmanager
def pinned(cpu):
    """Within the block, programs started by this process run on processor cpu alone (None:
    on any)."""
    if cpu is None:
        yield
        return
    before = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {cpu})
    try:
        yield
    finally:
        os.sched_setaffinity(0, before)


def add_cpu_argument(parser):
    parser.add_argument("--cpu", type=int,
                        help="run the programs measured on this processor alone (as taskset -c)")


def pin(cpu):
    """From now on, programs started by this process run on processor cpu alone (None: no
    change)."""
    if cpu is not None:
        os.sched_setaffinity(0, {cpu})


def default_cpu():
    """The processor to pin to: the highest this process may use."""
    return max(os.sched_getaffinity(0))


def commit():
    """The checked-out commit of this tree, and whether it has changes."""
    done = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"],
                          capture_output=True, text=True)
    return done.stdout.strip() or "unknown"


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def instructions(argv, stdin=None):
    """The instructions callgrind counts for a whole run of argv (all threads)."""
    with open(stdin or os.devnull, "rb") as source:
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                               *argv], stdin=source, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
    for line in done.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split("Collected :")[1].split()[0])
    raise RuntimeError(f"callgrind counted nothing for {argv[0]}: {done.stderr[-500:]}")


# ---- builds and baselines -----------------------------------------------------------------

def build(source, directory, options):
    """Configures and builds one tree (Ninja, ZANVEL_BENCH_JOBS jobs, 6 by default)."""
    subprocess.run(["cmake", "-S", source, "-B", directory, "-G", "Ninja", *options],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", directory, "-j", JOBS], check=True,
                   stdout=subprocess.DEVNULL)
    return directory


def add_baseline_argument(parser, what):
    parser.add_argument("--baseline", metavar="REV|DIR",
                        help=f"measure beside {what} of another commit: a git revision (built "
                             "into build-base/REV/ with this tree's bench/ sources) or a build "
                             "directory")


def add_calc_option_argument(parser):
    parser.add_argument("--calc-option", action="append", default=[], metavar="OPTION",
                        help="an option given to zanvel-calc (and its baseline) in every run")


def baseline(named, options, name):
    """The baseline's build directory: named itself if it is a directory, else the git
    revision it names, built (once) into build-base/<commit>-<name>/build with options."""
    if os.path.isdir(named):
        return os.path.abspath(named)
    commit = subprocess.run(["git", "-C", ROOT, "rev-parse", "--verify", "--short=10",
                             f"{named}^{{commit}}"], check=True, capture_output=True,
                            text=True).stdout.strip()
    home = os.path.join(ROOT, "build-base", f"{commit}-{name}")
    source, tree = os.path.join(home, "src"), os.path.join(home, "build")
    if not os.path.isdir(source):
        os.makedirs(home, exist_ok=True)
        partial = source + ".partial"
        shutil.rmtree(partial, ignore_errors=True)
        os.makedirs(partial)
        archive = subprocess.Popen(["git", "-C", ROOT, "archive", commit],
                                   stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", partial], stdin=archive.stdout, check=True)
        if archive.wait() != 0:
            sys.exit(f"git archive {commit} failed")
        # The same benchmark sources in both builds, so that only the code measured differs.
        shutil.rmtree(os.path.join(partial, "bench"), ignore_errors=True)
        shutil.copytree(os.path.join(ROOT, "bench"), os.path.join(partial, "bench"))
        os.rename(partial, source)
    print(f"baseline {named} ({commit}): building {tree}", file=sys.stderr, flush=True)
    return build(source, tree, options)


def main():
    """A command-line face for scripts: `measuring.py summary` prints the summary of the
    numbers on standard input."""
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["summary"])
    parser.add_argument("--divide", type=float, default=1.0)
    parser.add_argument("--unit", default="")
    args = parser.parse_args()
    values = [float(w) / args.divide for w in sys.stdin.read().split()]
    print(summary(values, args.unit))


if __name__ == "__main__":
    main()
