#!/usr/bin/env bash
# debian/control's Build-Depends agree with the lists in scripts/deps.sh: the plain entries are
# BUILD_DEPENDS, those marked <!nocheck> are CHECK_DEPENDS (debhelper-compat is dh's own).
set -euo pipefail
source_dir=$1
deps=$source_dir/scripts/deps.sh
control=$source_dir/debian/control

# The names in one array of deps.sh, sorted.
deps_array() {
  sed -n "/^$1=(/,/^)/p" "$deps" | sed '1d;$d; s/#.*//' | tr -s ' ' '\n' | sed '/^$/d' | sort
}
# The Build-Depends entries, one a line, without the field name.
entries=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$control" | sed '$d; s/^Build-Depends://' |
  tr ',' '\n' | sed 's/^ *//; s/ *$//; /^$/d')
control_build=$(grep -v '<!nocheck>' <<<"$entries" | grep -v '^debhelper-compat' |
  cut -d' ' -f1 | sort)
control_check=$(grep '<!nocheck>' <<<"$entries" | cut -d' ' -f1 | sort)

status=0
compare() {
  if [ "$2" != "$3" ]; then
    echo "debian/control and scripts/deps.sh $1 differ:" >&2
    diff <(echo "$2") <(echo "$3") | sed -n 's/^</  control only:/p; s/^>/  deps.sh only:/p' >&2 || true
    status=1
  fi
}
compare BUILD_DEPENDS "$control_build" "$(deps_array BUILD_DEPENDS)"
compare CHECK_DEPENDS "$control_check" "$(deps_array CHECK_DEPENDS)"
grep -q '^ debhelper-compat (= 13)' "$control" || { echo "not debhelper compat 13" >&2; status=1; }
exit $status
