#!/usr/bin/env bash
# Builds the Debian packages zanvel and zanvel-calc into build/packages/ and checks them with
# lintian. dpkg-buildpackage honours DEB_BUILD_OPTIONS (nocheck, parallel=N) and
# DEB_BUILD_PROFILES (pkg.zanvel.calc-only builds zanvel-calc alone) from the environment;
# ZANVEL_PACKAGE_DIR names another output directory, ZANVEL_LINTIAN=no skips lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
out=${ZANVEL_PACKAGE_DIR:-$PWD/build/packages}
work=$out/work
rm -rf "$work"
mkdir -p "$work/zanvel"
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo

# dpkg-buildpackage writes its results beside the source tree, so it builds a copy of the
# checkout's files (tracked or new, not ignored) inside the output directory.
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$work/zanvel"
(cd "$work/zanvel" && dpkg-buildpackage -us -uc -b)
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out/"
rm -rf "$work"

if [ "${ZANVEL_LINTIAN:-yes}" != no ]; then
  # Errors fail the build; warnings are listed with their reasons in debian/README.source.
  lintian --fail-on error --info "$out"/*.changes
fi
ls "$out"/*.deb
