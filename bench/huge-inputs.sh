#!/usr/bin/env bash
# zanvel-calc and the window fed huge and hostile inputs, then zanvel-calc's peak memory
# (bench/huge_inputs.py says what and how):
#   bench/huge-inputs.sh [--build DIR] [--baseline REV|DIR] [--repeat N] [--scale F]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
exec python3 bench/huge_inputs.py "$@"
