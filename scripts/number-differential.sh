#!/usr/bin/env bash
# The number reader's differential test at scale: COUNT random number texts (default
# 20,000,000) for each SEED given (default 1 2 3), through the one-scan conversion and through
# the number text and strtold, in parallel.   scripts/number-differential.sh [COUNT [SEED...]]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-20000000}
shift || true
seeds=(1 2 3)
[ $# -gt 0 ] && seeds=("$@")
scripts/build.sh build >/dev/null
pids=()
for seed in "${seeds[@]}"; do
  ZANVEL_NUMBER_TEXTS=$count ZANVEL_NUMBER_SEED=$seed \
    build/tests/engine_tests --gtest_filter='NumberDifferential.RandomTexts' --gtest_brief=1 \
    > "build/number-differential-$seed.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "seed ${seeds[$i]}: $count texts agree"
  else
    status=1
  fi
done
for seed in "${seeds[@]}"; do
  grep -h -A3 "Failure" "build/number-differential-$seed.log" || true
done
exit $status
