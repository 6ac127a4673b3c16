#!/usr/bin/env bash
# zanvel-calc side by side with the floor program (read the file in one block, strtold every
# number, add them), the machine's limit (read the file in one block, touch every byte once),
# mawk and python3 on the same generated files, in one run, interleaved; then --each-line
# against python3, --trace against the same run without it, and start-up against dc and bc.
# Prints ratios to the first program (median of the paired ratios of every repetition,
# interquartile range, min-max), peak resident memory, processor time, and callgrind's
# instruction counts as ratios to the floor's.
#
#   bench/compare.sh                 # 100k, 1M and 10M numbers
#   SIZES="100000" REPS=21 bench/compare.sh
#   BASE_CALC=/path/to/old/zanvel-calc bench/compare.sh   # adds that build as a row
#   CALLGRIND_SIZES="" bench/compare.sh                    # no instruction counts
#
# Installs what it needs that the tests do not (mawk, bc, dc, python3, valgrind) through
# scripts/deps.sh, and builds its own tree, build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
SIZES=${SIZES:-100000 1000000 10000000}
CALLGRIND_SIZES=${CALLGRIND_SIZES-100000 1000000}
REPS=${REPS:-11}

scripts/deps.sh bench
scripts/build.sh build-bench -DZANVEL_BUILD_UI=OFF -DZANVEL_BUILD_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
out=build-bench/compare
mkdir -p "$out"
for tool in gen floor touch measure; do
  gcc -O2 -Wall -Wextra -o "$out/$tool" "bench/compare/$tool.c"
done
calc=$PWD/build-bench/cli/zanvel-calc
# Debian's own interpreter, not whatever a PATH may put first.

# "limit": reading the file in one block and touching every byte once, which no program that
# reads the whole file can beat on this machine.
programs=(floor limit zanvel-calc mawk python3)
[ -n "${BASE_CALC:-}" ] && programs=(floor limit zanvel-calc base-calc mawk python3)

# The command line of program $1 on file $2, into the array argv.
command_of() {
  case $1 in
    floor) argv=("$out/floor" "$2") ;;
    limit) argv=("$out/touch" "$2") ;;
    zanvel-calc) argv=("$calc" "$2") ;;
    base-calc) argv=("$BASE_CALC" "$2") ;;
    mawk) argv=(mawk '{ s += $1 } END { printf("%.15g\n", s) }' "$2") ;;
    python3)
      argv=(/usr/bin/python3 -c 'import sys; print(sum(map(float, open(sys.argv[1], "rb").read().split()[:-1])))'
        "$2")
      ;;
  esac
}

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

label() {
  case $1 in
    100000) echo 100k ;;
    1000000) echo 1M ;;
    10000000) echo 10M ;;
    *) echo "$1" ;;
  esac
}

echo "Machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg); $REPS repetitions"
for n in $SIZES; do
  file=$out/numbers-$n.txt
  [ -s "$file" ] || "$out/gen" "$n" 1 >"$file"
  reps=$REPS
  [ "$n" -ge 10000000 ] && reps=$(((REPS + 1) / 2))
  echo
  echo "== column sum, $(label "$n") numbers ($(du -m "$file" | cut -f1) MB), $reps repetitions"
  args=()
  for p in "${programs[@]}"; do
    command_of "$p" "$file"
    printf '%-12s answer %s\n' "$p" "$("${argv[@]}")"
    [ ${#args[@]} -eq 0 ] || args+=(---)
    args+=("$p" "${argv[@]}")
  done
  "$out/measure" "$reps" - "${args[@]}"
  if [[ " $CALLGRIND_SIZES " == *" $n "* ]]; then
    command_of floor "$file"
    base=$(instructions "${argv[@]}")
    printf '%-12s %16s %8s\n' program instructions ratio
    for p in "${programs[@]}"; do
      command_of "$p" "$file"
      count=$(instructions "${argv[@]}")
      printf '%-12s %16s %8.3f\n' "$p" "$count" "$(echo "$count / $base" | bc -l)"
    done
  fi
done

# --each-line: 200,000 short sentences, against python3 evaluating the same expressions.
sentences=$out/sentences.txt
expressions=$out/expressions.py.txt
# Exactly 200,000 lines each, written without head: under pipefail a writer that head leaves
# behind ends the script by SIGPIPE.
if [ ! -s "$sentences" ]; then
  awk 'BEGIN { split("3 と 4 を たす|2 の 平方根|30 正弦|100 の 常用対数|10 から 3 を 引く|6 を 3 で割る", s, "|")
               for (i = 0; i < 200000; i++) print s[i % 6 + 1] }' >"$sentences"
  awk 'BEGIN { split("3+4|math.sqrt(2)|math.sin(30)|math.log10(100)|10-3|6/3", s, "|")
               for (i = 0; i < 200000; i++) print s[i % 6 + 1] }' >"$expressions"
fi
echo
echo "== --each-line, 200,000 sentences, $REPS repetitions (µs a sentence: median ms / 200)"
"$out/measure" "$REPS" - \
  python3 /usr/bin/python3 -c 'import math,sys
for l in open(sys.argv[1]): print(eval(l))' "$expressions" --- \
  zanvel-calc "$calc" --each-line "$sentences"

# --trace on 10 MB of 「1 」 (5 million numbers and as many dropped spaces: 10 million steps,
# one line each), against the same run without it.
traced=$out/trace-10mb.txt
[ -s "$traced" ] || awk 'BEGIN { for (i = 0; i < 5000000; i++) printf "1 " }' >"$traced"
echo
echo "== --trace on 10 MB against the same run without it, $REPS repetitions"
trace_args=(plain "$calc" "$traced" --- trace "$calc" --trace "$traced")
[ -n "${BASE_CALC:-}" ] &&
  trace_args+=(--- base-plain "$BASE_CALC" "$traced" --- base-trace "$BASE_CALC" --trace "$traced")
"$out/measure" "$REPS" - "${trace_args[@]}"

# Start-up: one tiny calculation each, many paired runs.
echo 1 >"$out/one"
echo
echo "== start-up: zanvel-calc -e 1 against dc -e 1p and bc <<< 1, $((REPS * 20 + 1)) repetitions"
"$out/measure" $((REPS * 20 + 1)) "$out/one" dc dc -e 1p --- bc bc --- zanvel-calc "$calc" -e 1
