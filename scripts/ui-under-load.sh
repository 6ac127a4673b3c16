#!/usr/bin/env bash
# The window tests on a busy machine: scripts/ui-under-load.sh [RUNS, default 20]
# Keeps every core busy with stress-ng (one CPU worker per core) while every test that starts a
# window (the labels ui, a11y, x11, fonts and wayland) runs RUNS times in a row, as the test
# command runs them (side by side); prints each run's result and time with the load average,
# then how many runs passed and how often each test failed, and ends the load with the last
# run. Exits non-zero when any run failed; each failed run's output is kept in
# build/under-load-N.log.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
scripts/deps.sh stress
scripts/build.sh build -DZANVEL_WERROR=ON
stress-ng --cpu "$(nproc)" --timeout 0 --quiet &
load=$!
trap 'kill "$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true' EXIT
sleep 2  # the workers up
passed=0
failures=()
for run in $(seq 1 "$runs"); do
  log=build/under-load-$run.log
  start=$SECONDS
  if ctest --test-dir build -L 'ui|a11y|x11|fonts|wayland' --output-on-failure -j "$(nproc)" >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "run $run: passed ($((SECONDS - start)) s), load average $(cut -d' ' -f1 /proc/loadavg)"
    rm -f "$log"
  else
    echo "run $run: FAILED ($((SECONDS - start)) s), see $log"
    grep -E 'FAIL!|waited [0-9]+ s|timed out|Error:' "$log" | head -n 20 || true
    failures+=($(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*/\1/p' "$log"))
  fi
done
echo "$passed of $runs runs passed with $(nproc) cores kept busy"
if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n' "${failures[@]}" | sort | uniq -c | sed 's/^ *\([0-9]*\) \(.*\)/  \2 failed in \1 runs/'
fi
[ "$passed" -eq "$runs" ]
