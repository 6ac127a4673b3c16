#!/usr/bin/env bash
# Writes the seed corpus that every target starts from: one CP932 file per line of
# sentences.txt (the engine reads CP932).
set -euo pipefail
cd "$(dirname "$0")"
rm -f corpus/seeds/seed-*
n=0
while IFS= read -r line; do
  n=$((n + 1))
  printf '%s' "$line" | iconv -f UTF-8 -t CP932 > "$(printf 'corpus/seeds/seed-%02d' "$n")"
done < sentences.txt
