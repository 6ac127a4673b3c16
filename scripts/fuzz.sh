#!/usr/bin/env bash
# The long fuzzing run: scripts/fuzz.sh [SECONDS per target, default 600]
# The three targets run side by side, one core each, from the kept corpus (fuzz/corpus/seeds
# and fuzz/corpus/TARGET). Their logs go to build-fuzz/TARGET.log, new inputs to
# build-fuzz/corpus-TARGET, crash inputs to build-fuzz/crashes/. Keep each crash input as
# fuzz/regressions/TARGET-NAME once it is fixed.
#
# Afterwards the inputs that widen a target's coverage beyond the seeds and what is kept are
# merged (libFuzzer's -merge=1, which keeps the smallest inputs that give the same coverage)
# into fuzz/corpus/TARGET, ready to commit; the folder's other files are those the merge kept.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
targets=(calc_fuzz cp932_fuzz number_fuzz)
scripts/deps.sh
scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DZANVEL_FUZZ=ON
mkdir -p build-fuzz/crashes
pids=()
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus-$target" "fuzz/corpus/$target"
  build-fuzz/fuzz/$target -max_total_time="$seconds" -timeout=10 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$target-" \
    "build-fuzz/corpus-$target" fuzz/corpus/seeds "fuzz/corpus/$target" \
    > "build-fuzz/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in "${targets[@]}"; do
  echo "== $target"
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::|ERROR|invariant broken|Test unit written' "build-fuzz/$target.log" || true
done

# The merge, one target at a time: a fresh folder that holds the seeds takes, of the kept and
# the new inputs, only those that add coverage; the seeds are then taken out again.
for target in "${targets[@]}"; do
  merged=build-fuzz/merge-$target
  rm -rf "$merged"
  mkdir -p "$merged"
  cp fuzz/corpus/seeds/* "$merged/"
  build-fuzz/fuzz/$target -merge=1 -timeout=10 -max_len=4096 "$merged" \
    "fuzz/corpus/$target" "build-fuzz/corpus-$target" > "build-fuzz/merge-$target.log" 2>&1
  for seed in fuzz/corpus/seeds/*; do rm -f "$merged/$(basename "$seed")"; done
  rm -rf "fuzz/corpus/$target"
  mv "$merged" "fuzz/corpus/$target"
  echo "== $target: $(find "fuzz/corpus/$target" -type f | wc -l) inputs kept besides the seeds"
  grep -E 'MERGE-OUTER: [0-9]+ new files' "build-fuzz/merge-$target.log" || true
done
exit $status
