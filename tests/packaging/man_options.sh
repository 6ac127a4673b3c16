#!/usr/bin/env bash
# Every option zanvel-calc --help lists has its own entry (a line that starts with it) in both
# manual pages.
set -euo pipefail
calc=$1
shift
options=$("$calc" --help | grep -oE '^ +(-[a-zA-Z],)?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+')
[ -n "$options" ] || { echo "no options found in --help" >&2; exit 1; }
status=0
for page in "$@"; do
  for option in $options; do
    if ! grep -qE -- "^(\*-[a-zA-Z]\*, )?\*$option\*" "$page"; then
      echo "$(basename "$page"): $option is not described" >&2
      status=1
    fi
  done
done
exit $status
