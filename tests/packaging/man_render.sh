#!/usr/bin/env bash
# The manual pages render with man-db at 80 columns without a warning ("can't break line"
# among them), each with its name section, every line within the 80 columns (a kana or kanji
# takes two), no scdoc markup left in the text (an _ or * that did not become underline or
# bold), and the Japanese ones (a page in a folder named ja) without a space after 。 or 、:
# a line break of the source must not become one.
#
#   man_render.sh PAGE-FILE...   (NAME.1 or NAME.1.gz)
set -euo pipefail
# The pages' text is UTF-8: col and grep read it as such only in a UTF-8 locale (in C, col
# drops every byte above 127), whatever locale the test command runs in.
export LC_ALL=C.UTF-8
status=0
fail() {
  echo "$*" >&2
  status=1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# man finds the pages by name and language, as for a user (man -L ja loads groff's Japanese
# line breaking), in a manual tree of copies of the files given.
for file in "$@"; do
  dir=$scratch/man/man1
  case $file in */ja/*) dir=$scratch/man/ja/man1 ;; esac
  mkdir -p "$dir"
  cp "$file" "$dir/"
done
for file in "$@"; do
  page=$(basename "$file" .gz)
  page=${page%.1}
  language=en heading=NAME
  case $file in */ja/*) language=ja heading=名前 ;; esac
  # With groff's warnings on standard error.
  text=$(MANWIDTH=80 MANPATH=$scratch/man man --warnings -L "$language" "$page" \
    2>"$scratch/warnings" | col -b)
  [ ! -s "$scratch/warnings" ] || fail "$file: $(cat "$scratch/warnings")"
  grep -qx "$heading" <<<"$text" || fail "$file: no $heading section"
  grep -qE "^ +$page - " <<<"$text" || fail "$file: the name line is missing"
  # wc -L counts display columns in a UTF-8 locale (two for a wide character); tabs are
  # expanded first, as the terminal does.
  wide=$(expand <<<"$text" | while IFS= read -r line; do
    [ "$(printf '%s' "$line" | wc -L)" -le 80 ] || printf '%s\n' "$line"
  done)
  [ -z "$wide" ] || fail "$file: lines wider than 80 columns:"$'\n'"$wide"
  # An underscore that does not join two parts of a name (XDG_STATE_HOME), or an asterisk.
  markup=$(grep -nE '(^|[^[:alnum:]_$])_[^[:space:]_]|[^[:space:]_]_($|[^[:alnum:]_])|\*' \
    <<<"$text" || true)
  [ -z "$markup" ] || fail "$file: markup left in the text:"$'\n'"$markup"
  if [ "$language" = ja ]; then
    spaced=$(grep -nE '(。|、) ' <<<"$text" || true)
    [ -z "$spaced" ] || fail "$file: a space after 。 or 、:"$'\n'"$spaced"
  fi
done
[ $# -gt 0 ] || fail "no page given"
exit $status
