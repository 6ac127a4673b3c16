#!/usr/bin/env bash
# zanvel-calc --each-line on a file of more than 1 GiB, named on the command line and given as
# standard input, side by side: peak resident memory (GNU time's maximum RSS), wall time, and
# the time until the first answer reaches a pipe (the program ends there, by SIGPIPE).
#   bench/each_line_memory.sh [BUILD, default build] [REPS, default 3] [BASELINE zanvel-calc]
# With a baseline (another build's zanvel-calc) it is measured the same way, interleaved.
# Prints each run, then the median and (min..max) of each.
set -euo pipefail
cd "$(dirname "$0")/.."
calc=$(realpath "${1:-build}/cli/zanvel-calc")
reps=${2:-3}
baseline=${3:-}
[ -x /usr/bin/time ] || { echo "needs GNU time (scripts/deps.sh bench)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

# Lines of some 204 bytes: a comment, then an addition. 100 copies of 55,000 lines: 1.12 GB.
awk 'BEGIN { c = "{"; for (k = 0; k < 30; k++) c = c "メモ"; c = c "}"
             for (i = 0; i < 55000; i++) print c " " i % 1000 " と " i % 7 " を たす" }' \
  > "$work/piece.txt"
for i in $(seq 1 100); do cat "$work/piece.txt"; done > "$work/big.txt"
rm "$work/piece.txt"
size=$(stat -c %s "$work/big.txt")
echo "input: $size bytes, $(wc -l < "$work/big.txt") lines"

programs=("file:$calc" "stdin:$calc")
[ -n "$baseline" ] && programs+=("baseline file:$baseline" "baseline stdin:$baseline")
results=$work/results
: > "$results"
for rep in $(seq 1 "$reps"); do
  for entry in "${programs[@]}"; do
    label=${entry%%:*}
    program=${entry#*:}
    if [[ $label == *stdin ]]; then
      /usr/bin/time -f '%M %e' -o "$work/time" "$program" --each-line < "$work/big.txt" > "$work/out"
    else
      /usr/bin/time -f '%M %e' -o "$work/time" "$program" --each-line "$work/big.txt" > "$work/out"
    fi
    lines=$(wc -l < "$work/out")
    start=$(date +%s.%N)
    if [[ $label == *stdin ]]; then
      "$program" --each-line < "$work/big.txt" | head -c 1 > /dev/null || true
    else
      "$program" --each-line "$work/big.txt" | head -c 1 > /dev/null || true
    fi
    first=$(echo "$(date +%s.%N) - $start" | bc)
    read -r rss seconds < "$work/time"
    echo "rep $rep, $label: $((rss / 1024)) MiB, $seconds s, first answer after $first s, $lines answers"
    echo "$label $rss $seconds $first" >> "$results"
  done
done

# Median and range of a column for one label.
summary() {
  local label=$1 column=$2 scale=$3
  awk -v l="$label" -v c="$column" -v s="$scale" '{ n = split($0, f, " ")
       name = f[1]; for (i = 2; i <= n - 3; i++) name = name " " f[i]
       if (name == l) print f[n - 3 + c] / s }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.3f (%.3f..%.3f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
echo
echo "| Input | Peak RSS, MiB | Wall time, s | First answer, s |"
echo "|---|---|---|---|"
for entry in "${programs[@]}"; do
  label=${entry%%:*}
  echo "| $label | $(summary "$label" 1 1024) | $(summary "$label" 2 1) | $(summary "$label" 3 1) |"
done
