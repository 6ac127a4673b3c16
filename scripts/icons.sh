#!/usr/bin/env bash
# Renders the hicolor icons into ui/icons/ (or into DIR: scripts/icons.sh DIR). The 32-pixel
# icon is ui/zanvel.xpm pixel for pixel, as the window and the About box show it; every other
# size is drawn from the vector source ui/icons/zanvel.svg.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-ui/icons}
mkdir -p "$out"
for size in 16 22 24 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" ui/icons/zanvel.svg --output "$out/zanvel-$size.png"
done
# The XPM as an SVG of one square per pixel, rendered at its own size.
python3 - ui/zanvel.xpm <<'PY' | rsvg-convert --width 32 --height 32 --output "$out/zanvel-32.png"
import re
import sys

rows = re.findall(r'^"(.*)",?$', open(sys.argv[1], encoding="utf-8").read(), re.M)
width, height, colours, _ = map(int, rows[0].split())
palette = {}
for line in rows[1 : 1 + colours]:
    palette[line[0]] = line.split()[-1]
print(f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
      'shape-rendering="crispEdges">')
for y, row in enumerate(rows[1 + colours : 1 + colours + height]):
    for x, key in enumerate(row):
        if palette[key] != "None":
            print(f'<rect x="{x}" y="{y}" width="1" height="1" fill="{palette[key]}"/>')
print("</svg>")
PY
