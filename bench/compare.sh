#!/usr/bin/env bash
# zanvel-calc and the window side by side with the floor, mawk, python3, dc, bc, SpeedCrunch
# and galculator (bench/compare.py says what and how):
#   bench/compare.sh [--quick] [--runs N] [--baseline REV|DIR] [--sizes N...] [--reps N] [SECTION...]
# Installs what only the benchmarks need (scripts/deps.sh bench: mawk, bc, dc, python3,
# valgrind, SpeedCrunch, galculator, the XTEST library, xclip), builds its own trees
# (build-bench/, and build-bench-window/ for the window), and runs in a private X session
# (Xvfb and Openbox) for the window's section.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
exec tests/ui/with-x-session.sh python3 bench/compare.py "$@"
