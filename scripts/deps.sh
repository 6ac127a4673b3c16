#!/usr/bin/env bash
# Installs the Debian packages that building and testing Zanvel need, when they are missing.
# This list is the one place where the project's packages are named.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config       # build
  libcli11-dev nlohmann-json3-dev       # zanvel-calc: options and JSON
  libgtest-dev libgmock-dev             # engine tests
  libbenchmark-dev                      # bench/
  locales                               # a comma-decimal locale for the number text tests
  qt6-base-dev libgl-dev                # the window
  xvfb xauth fonts-ipafont-gothic       # window tests and screenshots, Japanese font
  openbox x11-utils                     # window tests under a window manager, reading its hints
  dbus at-spi2-core python3-pyatspi     # accessibility tests: the bus a screen reader reads
  desktop-file-utils                    # checks the installed desktop entry
  scdoc                                 # manual pages
  appstream                             # checks the software-centre metadata
  librsvg2-bin python3                  # renders the icons (scripts/icons.sh)
  bash-completion                       # tests the shell completion
  clang libclang-rt-14-dev              # fuzzers and sanitizer runtimes
)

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
