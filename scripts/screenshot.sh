#!/usr/bin/env bash
# Renders the window after a calculation on a virtual display into docs/zanvel-window.png, the
# picture in the README: scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/deps.sh
scripts/build.sh "$dir"
mkdir -p docs
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$dir/ui/zanvel-screenshot" docs/zanvel-window.png
echo "docs/zanvel-window.png"
