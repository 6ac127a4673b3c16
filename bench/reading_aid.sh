#!/usr/bin/env bash
# The input box's reading aid on and off side by side on a private X server with a window
# manager (bench/reading_aid.py says what it measures):
#   bench/reading_aid.sh [--build DIR] [--reps N] [CASE...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
exec tests/ui/with-x-session.sh python3 bench/reading_aid.py "$@"
