#!/usr/bin/env bash
# zanvel-calc's signal tests on a busy machine: scripts/signals-under-load.sh [RUNS, default
# 200] [BUILD, default build]. Keeps every core busy with stress-ng (one CPU worker per core)
# while the signal tests run RUNS times in a row; stops at the first failing run. Each run
# stops some 120 zanvel-calc processes by timeout, a kill of the process group, signals back to
# back and Ctrl-C typed at a terminal, and holds them against stock programs. FILTER (a
# GoogleTest filter) picks other tests: FILTER='ZanvelCalcSignals.Every*' for the stops alone.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}
build=${2:-build}
scripts/deps.sh stress
cmake --build "$build" --target cli_tests zanvel-calc -j6
stress-ng --cpu "$(nproc)" --timeout 0 --quiet &
load=$!
trap 'kill "$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true' EXIT
sleep 2  # the workers up
filter=${FILTER:-ZanvelCalcSignals.*}
for run in $(seq 1 "$runs"); do
  start=$SECONDS
  if ! "$build"/tests/cli_tests --gtest_filter="$filter" >"$build"/signals-under-load.log 2>&1
  then
    echo "run $run: FAILED, see $build/signals-under-load.log"
    grep -E 'Failure|Which is|status' "$build"/signals-under-load.log | head -n 20 || true
    exit 1
  fi
  echo "run $run: passed ($((SECONDS - start)) s), load average $(cut -d' ' -f1 /proc/loadavg)"
done
echo "$runs of $runs runs passed in a row with $(nproc) cores kept busy"
