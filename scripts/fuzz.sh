#!/usr/bin/env bash
# Runs the fuzz targets for as long as asked: scripts/fuzz.sh [SECONDS per target, default 600]
# New corpus entries go to build-fuzz/corpus-TARGET; crashes to build-fuzz/crashes/. Keep
# each crash input as fuzz/regressions/TARGET-NAME once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
scripts/deps.sh
scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DZANVEL_FUZZ=ON
mkdir -p build-fuzz/crashes
pids=()
for target in calc_fuzz cp932_fuzz number_fuzz; do
  mkdir -p "build-fuzz/corpus-$target"
  build-fuzz/fuzz/$target -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crashes/$target-" \
    "build-fuzz/corpus-$target" fuzz/corpus > "build-fuzz/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in calc_fuzz cp932_fuzz number_fuzz; do
  echo "== $target"; tail -n 12 "build-fuzz/$target.log"
done
exit $status
