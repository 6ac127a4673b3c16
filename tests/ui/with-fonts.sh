#!/usr/bin/env bash
# Runs a command with only the fonts of some Debian packages, as on a machine that has
# installed nothing else: a fontconfig configuration of its own (FONTCONFIG_FILE) that lists
# the font folders of fonts-dejavu-core, which every desktop has, and of the named packages,
# with the system's usual rules (/etc/fonts/conf.d) and a cache of its own.
#
#   tests/ui/with-fonts.sh [PACKAGE...] -- CMD [ARGS...]
set -euo pipefail
packages=(fonts-dejavu-core)
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  packages+=("$1")
  shift
done
if [ $# -lt 2 ]; then
  echo "usage: $0 [PACKAGE...] -- CMD [ARGS...]" >&2
  exit 2
fi
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
  echo '<fontconfig>'
  for package in "${packages[@]}"; do
    if ! files=$(dpkg-query -L "$package" 2>/dev/null); then
      echo "$0: the package $package is not installed (scripts/deps.sh installs it)" >&2
      exit 2
    fi
    grep -E '\.(ttf|ttc|otf)$' <<<"$files" | xargs -r -n1 dirname | sort -u | sed 's|.*|  <dir>&</dir>|'
  done
  echo "  <cachedir>$scratch/cache</cachedir>"
  echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
  echo '</fontconfig>'
} >"$scratch/fonts.conf"
export FONTCONFIG_FILE=$scratch/fonts.conf
"$@"
