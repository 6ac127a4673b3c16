#!/usr/bin/env bash
# zanvel --help and -h fit a terminal of 80 columns, where a wide East Asian character (kana,
# kanji, the full-width forms) takes two, in whatever environment the script is run in (with
# a display or without one):
#
#   help_columns.sh PATH-TO-zanvel
set -euo pipefail
zanvel=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for option in --help -h; do
  got=0
  timeout 60 "$zanvel" "$option" >"$scratch/out" 2>"$scratch/err" </dev/null || got=$?
  if [ "$got" != 0 ] || ! head -n 1 "$scratch/out" | grep -q '^Usage: zanvel '; then
    printf '%s: status %s\n  stdout: %s\n  stderr: %s\n' "$option" "$got" \
      "$(cat "$scratch/out")" "$(cat "$scratch/err")" >&2
    status=1
    continue
  fi
  wide=$(python3 -c '
import sys, unicodedata
for line in sys.stdin.read().splitlines():
    columns = sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)
    if columns > 80:
        print(columns, line)
' <"$scratch/out")
  if [ -n "$wide" ]; then
    printf '%s: lines wider than 80 columns:\n%s\n' "$option" "$wide" >&2
    status=1
  fi
done
exit $status
