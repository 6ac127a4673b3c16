#!/usr/bin/env bash
# The window benchmarks on a private X server with a window manager (bench/window.py says
# what they measure): bench/window.sh [--build DIR] [--baseline REV|DIR] [--reps N] [CASE...]
# Installs what only they need (scripts/deps.sh bench: the XTEST library for the key presses,
# xclip for a clipboard held by another program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
exec tests/ui/with-x-session.sh python3 bench/window.py "$@"
