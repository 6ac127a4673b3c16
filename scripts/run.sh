#!/usr/bin/env bash
# Installs what is missing of what building and running the window needs, builds the programs
# without tests in build-run/, installs them into build-run/prefix and starts the Zanvel
# window. With arguments, runs zanvel-calc on them instead: scripts/run.sh -e '3 と 4 を たす'
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$PWD/build-run/prefix
scripts/deps.sh run
# A tree of its own: the test command's build/ keeps its tests. The window opens its help file
# at the path compiled in, so it runs from an installed tree.
scripts/build.sh build-run -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_TESTING=OFF \
  -DZANVEL_BUILD_BENCH=OFF
cmake --install build-run >/dev/null
if [ $# -gt 0 ]; then
  exec "$prefix/bin/zanvel-calc" "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MESSAGE
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the Zanvel window
cannot open. Run this from a desktop session, or on a virtual display with
  xvfb-run -a scripts/run.sh      (xvfb-run is in the Debian package xvfb)
or use the terminal calculator, which is built and installed as well:
  $prefix/bin/zanvel-calc -e '3 と 4 を たす'
MESSAGE
  exit 1
fi
exec "$prefix/bin/zanvel"
