#!/usr/bin/env bash
# Feeds zanvel-calc the huge and hostile inputs and reports each one's answer, wall time and
# peak memory: scripts/huge-inputs.sh [build dir, default build] [baseline zanvel-calc]
# Then the peak memory of large inputs, three times each (ZANVEL_REPEAT), as median and range.
# With a baseline (another build's zanvel-calc), only that part runs, for both side by side
# and interleaved.
set -euo pipefail
cd "$(dirname "$0")/.."
calc=${1:-build}/cli/zanvel-calc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian package: time)"; exit 2; }

if [ -z "${2:-}" ]; then
  seq 1 1000000 | sed 's/$/ と/' > "$work/column.txt"          # 1M numbers, each line ends in と
  echo 合計 >> "$work/column.txt"
  seq 1 1000000 > "$work/bare-column.txt"                       # lines join into one number
  echo 合計 >> "$work/bare-column.txt"
  seq 1 1000000 | sed 's/$/ /' > "$work/million.txt"            # 1M values left on the stack
  { seq 1 1400000 | tr '\n' ' '; echo 合計; } > "$work/long-line.txt"  # ~10 MB, no line break
  head -c 100000000 /dev/urandom > "$work/random.bin"
  { for i in $(seq 1 500000); do printf '\x81\x00\x9f\x00 1 \x00'; done; printf '\x81'; } > "$work/lead-nul.bin"  # ends in a lone lead byte

  run() {
    local name=$1 expect=$2
    shift 2
    /usr/bin/time -f '%e s, %M KiB' -o "$work/time" "$calc" "$@" > "$work/out" 2> "$work/err" || true
    local answer
    answer=$(head -n 1 "$work/out")
    printf '%-34s %-40s %s\n' "$name" "answer=${answer:-<empty>} $(head -c 60 "$work/err" | tr '\n' ' ')" "$(tail -n 1 "$work/time")"
    if [ -n "$expect" ] && [ "$answer" != "$expect" ]; then
      echo "  expected $expect"
      exit 1
    fi
  }

  ls -l "$work" | awk 'NR > 1 {printf "%-16s %12d bytes\n", $9, $5}'
  run "column of 1M numbers, 合計" 500000500000 "$work/column.txt"
  run "bare column (joined), 合計" "" "$work/bare-column.txt"
  run "1M values left, --stack" 1000000 --stack "$work/million.txt"
  echo "  stack lines: $(($(wc -l < "$work/out") - 1))"
  run "10 MB line, 合計" 980000700000 "$work/long-line.txt"
  run "100 MB random bytes, --cp932" "" --cp932 "$work/random.bin"
  run "100 MB random bytes, UTF-8" "" "$work/random.bin"
  run "lone lead bytes and NULs" 1 --cp932 "$work/lead-nul.bin"

  # The same files pasted into the window and calculated (offscreen platform).
  ui=${1:-build}/bench/ui_huge_inputs
  if [ -x "$ui" ]; then
    echo "Through the window:"
    for f in column.txt bare-column.txt million.txt long-line.txt lead-nul.bin random.bin; do
      "$ui" "$work/$f" 2>/dev/null | sed "s|$work/||"
    done
  fi
fi

# Peak memory against the input's size. The stack of 「1 と」 is one value per 6 bytes of input
# (32 bytes a node), so the bound is input + 2 x input + stack.
baseline=${2:-}
repeat=${ZANVEL_REPEAT:-3}
{ yes '1 と' || true; } | head -c 100000000 > "$work/100mb.txt"
{ yes '1 ' || true; } | head -c 10000000 > "$work/trace-10mb.txt"
head -c 1000000 "$work/trace-10mb.txt" > "$work/trace-1mb.txt"

# The median (min..max) of the numbers on standard input, each divided by $1.
stats() {
  awk -v d="$1" '{ print $1 / d }' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.1f (%.1f..%.1f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# measure NAME BOTH FILE ARGS...: BOTH=1 runs the baseline too, interleaved.
measure() {
  local name=$1 both=$2 file=$3
  shift 3
  local programs=("$calc")
  [ -n "$baseline" ] && [ "$both" = 1 ] && programs+=("$baseline")
  local i p
  : > "$work/samples"
  for i in $(seq 1 "$repeat"); do
    for p in "${programs[@]}"; do
      /usr/bin/time -f '%M %e' -o "$work/time" "$p" "$@" "$file" > /dev/null 2>&1 || true
      echo "$p $(tail -n 1 "$work/time")" >> "$work/samples"
    done
  done
  local size who
  size=$(stat -c %s "$file")
  for p in "${programs[@]}"; do
    who=new
    [ "$p" = "$calc" ] || who=baseline
    printf '%-28s %-8s peak %s MiB, %s x input; %s s\n' "$name" "$who" \
      "$(grep -F "$p " "$work/samples" | awk '{ print $2 }' | stats 1024)" \
      "$(grep -F "$p " "$work/samples" | awk '{ print $2 }' | stats "$((size / 1024))")" \
      "$(grep -F "$p " "$work/samples" | awk '{ print $3 }' | stats 1)"
  done
}

echo "Peak memory ($repeat runs each, median (min..max)):"
measure "100 MB of 1 と" 1 "$work/100mb.txt"
{ yes '1 と' || true; } | head -c 500000000 > "$work/500mb.txt"
measure "500 MB of 1 と" 1 "$work/500mb.txt"
rm -f "$work/500mb.txt"
measure "1 MB of 1, --trace" 1 "$work/trace-1mb.txt" --trace
measure "1 MB of 1, --trace --json" 1 "$work/trace-1mb.txt" --trace --json
measure "10 MB of 1, --trace" 0 "$work/trace-10mb.txt" --trace
measure "10 MB of 1, --trace --json" 0 "$work/trace-10mb.txt" --trace --json
