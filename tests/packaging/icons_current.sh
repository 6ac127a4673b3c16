#!/usr/bin/env bash
# The checked-in icons are what scripts/icons.sh renders from their sources today.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$source_dir/scripts/icons.sh" "$scratch"
status=0
for size in 16 22 24 32 48 64 128 256; do
  if ! cmp -s "$scratch/zanvel-$size.png" "$source_dir/ui/icons/zanvel-$size.png"; then
    echo "ui/icons/zanvel-$size.png differs from its source: run scripts/icons.sh" >&2
    status=1
  fi
done
exit $status
