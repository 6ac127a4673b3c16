#!/usr/bin/env bash
# Builds the real zanvel-calc package (alone, without running the tests again), unpacks it into
# a scratch root and runs the program from there.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" DEB_BUILD_PROFILES="pkg.zanvel.calc-only nocheck" \
  ZANVEL_PACKAGE_DIR="$scratch/packages" ZANVEL_LINTIAN=no ZANVEL_AUTOPKGTEST=no \
  "$source_dir/scripts/package.sh" >"$scratch/build.log" 2>&1 || {
  tail -n 40 "$scratch/build.log" >&2
  exit 1
}
deb=$(echo "$scratch"/packages/zanvel-calc_*.deb)
dpkg-deb --field "$deb" Package | grep -qx zanvel-calc
dpkg -x "$deb" "$scratch/root"
calc=$scratch/root/usr/bin/zanvel-calc

status=0
fail() {
  echo "$*" >&2
  status=1
}
answer=$("$calc" -e '3 と 4 を たす')
[ "$answer" = 7 ] || fail "zanvel-calc from the package: got '$answer', want 7"
# No desktop toolkit: neither in the package's dependencies nor among the libraries it loads.
depends=$(dpkg-deb --field "$deb" Depends)
grep -q libc6 <<<"$depends" || fail "Depends lacks the shared libraries: $depends"
grep -qi qt <<<"$depends" && fail "zanvel-calc depends on Qt: $depends"
readelf --dynamic "$calc" | grep NEEDED | grep -qi qt && fail "zanvel-calc links Qt"
for page in usr/share/man/man1/zanvel-calc.1.gz usr/share/man/ja/man1/zanvel-calc.1.gz; do
  text=$(MANWIDTH=80 man --local-file "$scratch/root/$page" 2>/dev/null | head -n 5)
  grep -q 'zanvel-calc' <<<"$text" || fail "$page does not render"
done
[ -f "$scratch/root/usr/share/bash-completion/completions/zanvel-calc" ] ||
  fail "no bash completion in the package"
exit $status
