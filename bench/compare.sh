#!/usr/bin/env bash
# zanvel-calc side by side with the floor, mawk, python3, dc and bc (bench/compare.py says
# what and how): bench/compare.sh [--baseline REV|DIR] [--sizes N...] [--reps N] [SECTION...]
# Installs what only the benchmarks need (scripts/deps.sh bench: mawk, bc, dc, python3,
# valgrind) and builds its own tree, build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
exec python3 bench/compare.py "$@"
