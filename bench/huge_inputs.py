#!/usr/bin/env python3
"""zanvel-calc and the window fed huge and hostile inputs, then zanvel-calc's peak memory on
large inputs (bench/measuring.py).

    bench/huge-inputs.sh [--build DIR] [--baseline REV|DIR] [--repeat N] [--scale F]
                         [--calc-option OPTION]...

First each input once through BUILD/cli/zanvel-calc, with its answer, the start of its
messages, wall time and peak resident memory (expected answers are checked), and through the
window (BUILD/bench/ui_huge_inputs, offscreen) when it is built. Then the peak memory of
large inputs, N rounds each (3 by default), as the median [IQR, range]; with a baseline only
that part runs, for both builds interleaved. --scale shrinks every input (0.01: a quick
check that the harness works).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measuring  # noqa: E402


def write_repeated(path, piece, size):
    """size bytes of piece over and over (as `yes PIECE | head -c SIZE` with a line break in
    the piece)."""
    data = piece.encode()
    block = data * max(1, (1 << 20) // len(data))  # whole pieces, so blocks join seamlessly
    with open(path, "wb") as f:
        left = size
        while left >= len(block):
            f.write(block)
            left -= len(block)
        f.write(block[:left])


def once(calc, work, scale):
    n = max(10, int(1000000 * scale))
    files = {}

    def make(name, lines):
        files[name] = os.path.join(work, name)
        with open(files[name], "w", encoding="utf-8") as f:
            f.writelines(lines)
        return files[name]

    make("column.txt", [f"{i} と\n" for i in range(1, n + 1)] + ["合計\n"])  # each line ends in と
    make("bare-column.txt", [f"{i}\n" for i in range(1, n + 1)] + ["合計\n"])  # lines join
    make("million.txt", [f"{i} \n" for i in range(1, n + 1)])  # values left on the stack
    line_n = int(n * 1.4)
    make("long-line.txt", [" ".join(str(i) for i in range(1, line_n + 1)) + " 合計\n"])
    files["random.bin"] = os.path.join(work, "random.bin")
    with open(files["random.bin"], "wb") as f:
        f.write(os.urandom(int(100000000 * scale)))
    files["lead-nul.bin"] = os.path.join(work, "lead-nul.bin")
    with open(files["lead-nul.bin"], "wb") as f:  # ends in a lone lead byte
        f.write(b"\x81\x00\x9f\x00 1 \x00" * (n // 2) + b"\x81")
    for name, path in sorted(files.items()):
        print(f"{name:16} {os.path.getsize(path):12d} bytes")

    out, err = os.path.join(work, "out"), os.path.join(work, "err")

    def run(name, expect, *arguments):
        done = measuring.run([*calc, *arguments], stdout=out, stderr=err)
        with open(out, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        with open(err, encoding="utf-8", errors="replace") as f:
            message = f.read()[:60].replace("\n", " ")
        answer = lines[0] if lines else "<empty>"
        print(f"{name:34} {'answer=' + answer + ' ' + message:40} {done.seconds:.2f} s, "
              f"{done.peak_kib} KiB")
        if expect is not None and answer != expect:
            sys.exit(f"  expected {expect}")
        return lines

    run("column, 合計", str(n * (n + 1) // 2), files["column.txt"])
    run("bare column (joined), 合計", None, files["bare-column.txt"])
    lines = run("values left, --stack", str(n), "--stack", files["million.txt"])
    print(f"  stack lines: {len(lines) - 1}")
    run("long line, 合計", str(line_n * (line_n + 1) // 2), files["long-line.txt"])
    run("random bytes, --cp932", None, "--cp932", files["random.bin"])
    run("random bytes, UTF-8", None, files["random.bin"])
    run("lone lead bytes and NULs", "1", "--cp932", files["lead-nul.bin"])
    return files


def through_window(ui, files, work):
    print("Through the window:")
    for name in ("column.txt", "bare-column.txt", "million.txt", "long-line.txt",
                 "lead-nul.bin", "random.bin"):
        done = subprocess.run([ui, files[name]], capture_output=True, text=True)
        sys.stdout.write(done.stdout.replace(work + "/", ""))


def peaks(calc, base_calc, work, repeat, scale):
    """Peak memory against the input's size. The stack of 「1 と」 is one value per 6 bytes of
    input."""
    print(f"Peak memory ({repeat} rounds each, median [IQR, range]; load {measuring.load()}):")
    cases = [(True, "1 と\n", 100000000, []),
             (True, "1 と\n", 500000000, []),
             (True, "1 ", 1000000, ["--trace"]),
             (True, "1 ", 1000000, ["--trace", "--json"]),
             (False, "1 ", 10000000, ["--trace"]),
             (False, "1 ", 10000000, ["--trace", "--json"])]
    for both, piece, size, arguments in cases:
        size = int(size * scale)
        name = " ".join([f"{size / 1e6:g} MB of {piece.strip()}", *arguments])
        path = os.path.join(work, "large.txt")
        write_repeated(path, piece, size)
        programs = {"new": [*calc, *arguments, path]}
        if base_calc and both:
            programs["baseline"] = [*base_calc, *arguments, path]
        results = measuring.interleave(programs, repeat,
                                       lambda label, argv: measuring.run(argv), name, True)
        kib = os.path.getsize(path) / 1024
        for label, runs in results.items():
            peak = [r.peak_kib for r in runs]
            print(f"{name:28} {label:8} peak {measuring.summary([p / 1024 for p in peak], ' MiB')}"
                  f", {measuring.median(peak) / kib:.2f} x input; "
                  f"{measuring.summary([r.seconds for r in runs], ' s')}")
        os.remove(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    measuring.add_baseline_argument(parser, "zanvel-calc")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--scale", type=float, default=1.0)
    measuring.add_calc_option_argument(parser)
    args = parser.parse_args()
    calc = os.path.join(args.build, "cli", "zanvel-calc")
    if not os.access(calc, os.X_OK):
        sys.exit(f"{calc} is missing (build first)")
    base_calc = None
    if args.baseline:
        base_calc = [os.path.join(
            measuring.baseline(args.baseline, ["-DZANVEL_BUILD_UI=OFF", "-DZANVEL_BUILD_BENCH=OFF",
                                               "-DBUILD_TESTING=OFF"], "calc"),
            "cli", "zanvel-calc"), *args.calc_option]
    calc = [calc, *args.calc_option]
    work = tempfile.mkdtemp(prefix="zanvel-huge-")
    try:
        if not base_calc:
            files = once(calc, work, args.scale)
            ui = os.path.join(args.build, "bench", "ui_huge_inputs")
            if os.access(ui, os.X_OK):
                through_window(ui, files, work)
            for path in files.values():
                os.remove(path)
        peaks(calc, base_calc, work, args.repeat, args.scale)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
