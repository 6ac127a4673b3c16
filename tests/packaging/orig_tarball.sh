#!/usr/bin/env bash
# The upstream tarball of scripts/package.sh, built in a clone of the repository for the Debian
# revisions -1 and -2 of one upstream version (-2 a commit that changes only debian/): the
# same bytes both times, holding exactly the committed files outside debian/ (not a file that
# is new or changed in the working tree), as the .dsc of each revision names it.
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
repo=$scratch/repo
git clone -q "$source_dir" "$repo"
# The scripts under test as they are in the source tree (perhaps not committed yet).
cp "$source_dir/scripts/package.sh" "$source_dir/scripts/deps.sh" "$repo/scripts/"
git -C "$repo" -c user.name=test -c user.email=test@example.org commit -q --allow-empty \
  -m "the scripts under test" -- scripts/package.sh scripts/deps.sh

# build NAME: the source package and zanvel-calc alone, without tests, into $scratch/NAME.
build() {
  DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" DEB_BUILD_PROFILES="pkg.zanvel.calc-only nocheck" \
    ZANVEL_PACKAGE_DIR="$scratch/$1" ZANVEL_LINTIAN=no ZANVEL_AUTOPKGTEST=no \
    "$repo/scripts/package.sh" >"$scratch/$1.log" 2>&1 || {
    tail -n 40 "$scratch/$1.log" >&2
    exit 1
  }
}
status=0
fail() {
  echo "$*" >&2
  status=1
}

build first
# The working tree gains a new file and a changed one, neither committed.
echo "not committed" >"$repo/untracked-file"
echo "not committed" >>"$repo/README.md"
# Revision -2: a new changelog entry, committed a day later.
{
  printf 'zanvel (%s) unstable; urgency=medium\n\n' "$(dpkg-parsechangelog -l "$repo/debian/changelog" -SVersion | sed 's/-[^-]*$/-2/')"
  printf '  * A second Debian revision of the same upstream files.\n\n'
  printf ' -- Zanvel developers <zanvel@example.org>  %s\n\n' "$(date -R -d '@2000000000')"
  cat "$repo/debian/changelog"
} >"$scratch/changelog"
cp "$scratch/changelog" "$repo/debian/changelog"
GIT_COMMITTER_DATE="$(date -R -d '+1 day')" git -C "$repo" -c user.name=test \
  -c user.email=test@example.org commit -q -m "Debian revision -2" -- debian/changelog
build second

first=$(echo "$scratch"/first/*.orig.tar.xz)
second=$(echo "$scratch"/second/*.orig.tar.xz)
[ -f "$first" ] && [ -f "$second" ] || fail "no upstream tarball: $first $second"
[ "$(basename "$first")" = "$(basename "$second")" ] || fail "tarball names differ: $first $second"
cmp -s "$first" "$second" || fail "the tarballs of -1 and -2 differ: $(sha256sum "$first" "$second")"
ls "$scratch"/second/*-2.dsc >/dev/null 2>&1 || fail "no .dsc of revision -2"
sum=$(sha256sum "$first" | cut -d' ' -f1)
for dsc in "$scratch"/first/*.dsc "$scratch"/second/*.dsc; do
  grep -q "^ $sum [0-9]* $(basename "$first")\$" "$dsc" || fail "$dsc does not name the tarball's checksum"
done

# Exactly the committed files outside debian/, with their committed contents.
tree=$(tar -tJf "$second" | sed -n 1p | cut -d/ -f1)
listed=$(tar -tJf "$second" | grep -v '/$' | sed "s|^$tree/||" | sort)
committed=$(git -C "$repo" ls-tree -r --name-only HEAD | grep -v '^debian/' | sort)
[ "$listed" = "$committed" ] || fail "the tarball's files are not the committed ones:
$(diff <(echo "$committed") <(echo "$listed") | grep '^[<>]' | head -n 10)"
tar -xJf "$second" -O "$tree/README.md" | cmp -s - <(git -C "$repo" show HEAD:README.md) ||
  fail "the tarball's README.md is not the committed one"
exit $status
