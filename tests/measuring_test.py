#!/usr/bin/env python3
"""The benchmark harnesses' statistics and round orders (bench/measuring.py)."""
import itertools
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import measuring  # noqa: E402


class Statistics(unittest.TestCase):
    def test_median_and_quartiles(self):
        # (samples, median, lower quartile, upper quartile); quartiles linear between the
        # sorted samples, as statistics.quantiles(method="inclusive").
        cases = [
            ([7], 7, 7, 7),
            ([4, 2], 3, 2.5, 3.5),
            ([3, 1, 2], 2, 1.5, 2.5),
            ([1, 2, 3, 4], 2.5, 1.75, 3.25),
            ([5, 1, 4, 2, 3], 3, 2, 4),
            ([1, 2, 3, 4, 5, 6], 3.5, 2.25, 4.75),
            ([2, 2, 2, 9], 2, 2, 3.75),          # ties below
            ([1, 5, 5, 5, 5], 5, 5, 5),          # ties above
            ([10, 1, 1, 10], 5.5, 1, 10),        # two pairs of ties
        ]
        for values, middle, low, high in cases:
            with self.subTest(values=values):
                self.assertAlmostEqual(measuring.median(values), middle)
                lo, hi = measuring.quartiles(values)
                self.assertAlmostEqual(lo, low)
                self.assertAlmostEqual(hi, high)

    def test_samples_are_left_in_their_order(self):
        values = [3, 1, 2]
        measuring.median(values)
        self.assertEqual(values, [3, 1, 2])

    def test_no_samples_is_an_error(self):
        with self.assertRaises(ValueError):
            measuring.median([])

    def test_slowest_against_the_median(self):
        self.assertAlmostEqual(measuring.slowest_ratio([1, 2, 2, 3, 6]), 3.0)
        self.assertAlmostEqual(measuring.slowest_ratio([2, 4]), 4 / 3)

    def test_pairs_are_taken_round_by_round(self):
        self.assertEqual(measuring.paired([1, 2, 4], [2, 2, 1]), [2, 1, 0.25])
        self.assertEqual(measuring.paired([1, 2, 4], [2, 2, 1], ratio=False), [1, 0, -3])
        with self.assertRaises(ValueError):
            measuring.paired([1, 2], [1])


class Rounds(unittest.TestCase):
    def test_each_program_follows_every_other_equally_often(self):
        for count in range(1, 9):
            with self.subTest(count=count):
                orders = measuring.balanced_orders(count)
                self.assertEqual(len(orders), count if count % 2 == 0 else 2 * count)
                for order in orders:
                    self.assertEqual(sorted(order), list(range(count)))
                follows = {}
                for order in orders:
                    for before, after in zip(order, order[1:]):
                        follows[before, after] = follows.get((before, after), 0) + 1
                pairs = list(itertools.permutations(range(count), 2))
                self.assertEqual(sorted(follows), sorted(pairs))
                self.assertEqual(len(set(follows.values())), 1 if pairs else 0)
                # And each program comes first equally often.
                firsts = [order[0] for order in orders]
                self.assertEqual(sorted(set(firsts.count(i) for i in range(count))),
                                 [len(orders) // count])

    def test_rounds_run_every_program_once_and_repeat_the_design(self):
        labels = ["a", "b", "c"]
        made = measuring.rounds(labels, 8)
        self.assertEqual(len(made), 8)
        for order in made:
            self.assertEqual(sorted(order), labels)
        self.assertEqual(made[6], made[0])
        self.assertNotEqual(made[1], made[0])

    def test_interleave_keeps_results_in_round_order(self):
        seen = []

        def measure(label, program):
            seen.append(label)
            return (program, len(seen))

        results = measuring.interleave({"x": 1, "y": 2}, 3, measure, quiet=True)
        self.assertEqual(seen, ["x", "y", "y", "x", "x", "y"])
        self.assertEqual(results, {"x": [(1, 1), (1, 4), (1, 5)], "y": [(2, 2), (2, 3), (2, 6)]})


class Processes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The launcher is compiled here, not into the source tree.
        cls.tools = tempfile.TemporaryDirectory()
        os.environ["ZANVEL_BENCH_TOOLS"] = cls.tools.name

    @classmethod
    def tearDownClass(cls):
        cls.tools.cleanup()

    def test_a_run_reports_its_status_and_its_memory(self):
        done = measuring.run(["sh", "-c", "exit 3"])
        self.assertEqual(done.status, 3)
        # A program that holds some 64 MiB shows it in its peak.
        big = measuring.run([sys.executable, "-c", "b = bytearray(64 << 20); b[::4096] = b'x' * (16 << 10)"])
        self.assertEqual(big.status, 0)
        self.assertGreater(big.peak_kib, 60 << 10)
        self.assertGreater(big.seconds, 0)

    def test_a_small_program_is_not_charged_with_the_harness_memory(self):
        # A peak is counted from the process a program starts in: this one holds 128 MiB,
        # `true` must not show them.
        held = bytearray(128 << 20)
        held[::4096] = b"x" * (32 << 10)
        self.assertLess(measuring.run(["true"]).peak_kib, 32 << 10)
        del held


if __name__ == "__main__":
    unittest.main()
