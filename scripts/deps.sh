#!/usr/bin/env bash
# Installs the Debian packages that building and testing Zanvel need, when they are missing
# (scripts/deps.sh run: only what building and running the window needs).
# These lists are the one place where the project's packages are named.
set -euo pipefail

# What building the Debian packages needs: debian/control's Build-Depends (a test checks that
# the two agree).
BUILD_DEPENDS=(
  cmake ninja-build g++ pkg-config       # build
  libcli11-dev nlohmann-json3-dev       # zanvel-calc: options; the JSON writer's twin test
  qt6-base-dev libgl-dev libxcb1-dev    # the window; its X11 window manager hints
  scdoc                                 # manual pages
  libedit-dev                           # zanvel-calc's line editing (BSD-licensed)
)
# What the packages' own test run needs besides: Build-Depends marked <!nocheck>.
CHECK_DEPENDS=(
  libgtest-dev libgmock-dev             # engine tests
  locales                               # a comma-decimal locale for the number text tests
  fonts-ipafont-gothic                  # the window tests' Japanese font
  desktop-file-utils                    # checks the installed desktop entry
  appstream                             # checks the software-centre metadata
  python3                               # the interactive zanvel-calc on a pseudo-terminal
  qt6ct                                 # its colour schemes: the reading aid readable in them
)
# The rest of what the developers' scripts and the whole test command need.
DEVELOPER_PACKAGES=(
  build-essential                       # dpkg-buildpackage's own check (the package tests)
  libbenchmark-dev                      # bench/
  xvfb xauth                            # window tests and screenshots
  fonts-noto-cjk fonts-vlgothic         # the other Japanese fonts the window may be given
  openbox x11-utils                     # window tests under a window manager, reading its hints
  weston qt6-wayland                    # the window as a Wayland client of a headless compositor
  dbus at-spi2-core python3-pyatspi     # accessibility tests: the bus a screen reader reads
  orca xdotool                          # the window under the real screen reader, real keys;
                                        # the X session's probe of its window manager (with xev)
  speech-dispatcher                     # Orca's speech, written to a file (orca_twin_test)
  fcitx5 fcitx5-mozc fcitx5-frontend-qt6  # the window with the real Japanese input method
  librsvg2-bin                          # renders the icons (scripts/icons.sh, with python3)
  bash-completion                       # tests the shell completion
  debhelper dpkg-dev fakeroot lintian   # Debian packages (scripts/package.sh)
  man-db                                # the packaged manual pages rendered in a test
  clang libclang-rt-14-dev              # fuzzers and sanitizer runtimes
  clang-format-14                       # the format check of the sources
)
# What running the window needs besides building it without tests (scripts/run.sh, which asks
# for scripts/deps.sh run): the design's Japanese font, and Qt's Wayland plugin for a Wayland
# desktop, as the package recommends it.
RUN_PACKAGES=(
  fonts-ipafont-gothic
  qt6-wayland
)
if [ "${1:-}" = run ]; then
  PACKAGES=("${BUILD_DEPENDS[@]}" "${RUN_PACKAGES[@]}")
else
  PACKAGES=("${BUILD_DEPENDS[@]}" "${CHECK_DEPENDS[@]}" "${DEVELOPER_PACKAGES[@]}")
fi
# Only for the benchmarks (scripts/deps.sh bench): for bench/compare.sh the programs it
# compares with (the window's peers SpeedCrunch and galculator among them) and the instruction
# counter; for bench/window.sh and compare.sh's window key presses through the X server's
# XTEST extension and a clipboard held by another program.
if [ "${1:-}" = bench ]; then
  PACKAGES+=(mawk bc dc python3 valgrind libxcb-xtest0-dev xclip speedcrunch galculator)
fi
# Only for scripts/package.sh (scripts/deps.sh package): the throwaway Debian root and the
# runner of the installed-package tests.
if [ "${1:-}" = package ]; then
  PACKAGES+=(mmdebstrap autopkgtest)
fi
# Only for scripts/ui-under-load.sh (scripts/deps.sh stress): the load it puts on every core.
if [ "${1:-}" = stress ]; then
  PACKAGES+=(stress-ng)
fi

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing Debian packages: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
