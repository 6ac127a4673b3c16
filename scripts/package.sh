#!/usr/bin/env bash
# Builds the Debian source package and the binary packages zanvel and zanvel-calc into
# build/packages/, checks them with lintian, and runs their installed-package tests
# (debian/tests) with autopkgtest in a fresh Debian root.
#
# dpkg-buildpackage honours DEB_BUILD_OPTIONS (nocheck, parallel=N) and DEB_BUILD_PROFILES
# (pkg.zanvel.calc-only builds zanvel-calc alone) from the environment. ZANVEL_PACKAGE_DIR
# names another output directory; ZANVEL_LINTIAN=no skips lintian and ZANVEL_AUTOPKGTEST=no
# the installed-package tests.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${ZANVEL_AUTOPKGTEST:-yes}" != no ]; then scripts/deps.sh package; else scripts/deps.sh; fi
out=${ZANVEL_PACKAGE_DIR:-$PWD/build/packages}
# The committed changelog names the version.
changelog=$(mktemp)
trap 'rm -f "$changelog"' EXIT
git show HEAD:debian/changelog >"$changelog"
source_name=$(dpkg-parsechangelog -l "$changelog" -SSource)
version=$(dpkg-parsechangelog -l "$changelog" -SVersion)
upstream=${version%-*}
tree=$source_name-$upstream
work=$out/work
rm -rf "$work"
mkdir -p "$work/$tree"
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo "$out"/*.dsc "$out"/*.tar.*

# The upstream tarball is git archive's tar of the upstream files (everything but debian/) of
# one commit: the tag v$upstream when there is one, otherwise the last commit that changed a
# file outside debian/. Its dates are that commit's, so a new Debian revision (a commit that
# changes only debian/) gives the same tarball, bit for bit; files that are not committed are
# in neither it nor the build.
if git rev-parse -q --verify "refs/tags/v$upstream^{commit}" >/dev/null; then
  upstream_commit=$(git rev-parse "refs/tags/v$upstream^{commit}")
else
  upstream_commit=$(git log -1 --format=%H -- . ':(exclude)debian')
fi
orig=$work/${source_name}_$upstream.orig.tar.xz
git archive --format=tar --prefix="$tree/" "$upstream_commit" -- . ':(exclude)debian' |
  xz -6 -T1 >"$orig"
# dpkg-buildpackage builds that tarball's files with the committed debian/ beside them, in the
# output directory (it writes its results beside the source tree).
tar -xJf "$orig" -C "$work"
git archive --format=tar HEAD debian | tar -xf - -C "$work/$tree"
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$changelog" -STimestamp)}

# The source package and the binary packages, in one run (one .changes for both).
(cd "$work/$tree" && SOURCE_DATE_EPOCH=$epoch dpkg-buildpackage -us -uc)
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$work"/*.dsc "$work"/*.tar.* "$out/"
rm -rf "$work"
changes=$(ls "$out"/*.changes)

if [ "${ZANVEL_LINTIAN:-yes}" != no ]; then
  # Every tag, informational and pedantic ones too; an error or a warning fails the build
  # unless debian/README.source explains it (a line "- TAG (...): reason").
  lintian -I --pedantic "$changes" 2>/dev/null | tee "$out/lintian.txt"
  explained=$(sed -n '/^Lintian$/,$s/^- \([a-z0-9-]*\) (.*/\1/p' debian/README.source)
  unexplained=$(grep -E '^[EW]: ' "$out/lintian.txt" | sed -E 's/^[EW]: [^:]+: ([a-z0-9-]+).*/\1/' |
    sort -u | grep -vxF -f <(echo "$explained") || true)
  if [ -n "$unexplained" ]; then
    echo "lintian: errors or warnings that debian/README.source does not explain:" >&2
    echo "$unexplained" >&2
    exit 1
  fi
fi

if [ "${ZANVEL_AUTOPKGTEST:-yes}" != no ]; then
  # The installed-package tests (debian/tests), run by autopkgtest's null runner inside a
  # throwaway Debian 12 root that mmdebstrap makes: it holds Debian's apt variant and
  # autopkgtest itself; autopkgtest installs the built packages and each test's dependencies
  # (no Recommends), so a test sees only what the packages pull in. The log, the results and
  # the artifacts (screenshots of the window) go to build/packages/autopkgtest/.
  results=$out/autopkgtest
  rm -rf "$results"
  mkdir -p "$results"
  mirror=${ZANVEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
  security=${ZANVEL_DEBIAN_SECURITY:-http://deb.debian.org/debian-security}
  files=$(cd "$out" && echo ./*.changes ./*.dsc ./*.tar.* ./*.deb ./*.buildinfo)
  # shellcheck disable=SC2016 # "$1" is the root, for mmdebstrap's hooks
  (cd "$out" && mmdebstrap --variant=apt --include=autopkgtest,dpkg-dev \
    --customize-hook='mkdir -p "$1/srv/zanvel"' \
    --customize-hook="copy-in $files /srv/zanvel" \
    --customize-hook='chroot "$1" sh -c "cd /srv/zanvel && autopkgtest --output-dir /srv/results \
        ./*.changes -- null; echo \$? >/srv/results/exit-status"' \
    --customize-hook="sync-out /srv/results $results" \
    bookworm /dev/null "deb $mirror bookworm main" "deb $mirror bookworm-updates main" \
    "deb $security bookworm-security main") >"$results/mmdebstrap.log" 2>&1 || {
    tail -n 40 "$results/mmdebstrap.log" >&2
    echo "package.sh: the testbed could not be made (log: $results/mmdebstrap.log)" >&2
    exit 1
  }
  cat "$results/summary"
  status=$(cat "$results/exit-status")
  # autopkgtest's status: 0 all passed, 2 some were skipped, anything else a failure.
  if [ "$status" != 0 ] && [ "$status" != 2 ]; then
    echo "package.sh: autopkgtest failed with status $status (log: $results/log)" >&2
    exit 1
  fi
fi
ls "$out"/*.deb "$out"/*.dsc
