#!/usr/bin/env bash
# zanvel-calc --each-line on a file of more than 1 GiB, named and as standard input
# (bench/each_line_memory.py says what and how):
#   bench/each_line_memory.sh [--build DIR] [--reps N] [--baseline REV|DIR] [--copies N]
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 bench/each_line_memory.py "$@"
