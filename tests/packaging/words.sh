#!/usr/bin/env bash
# zanvel-calc --words lists every word of the vocabulary once, and every example it shows
# gives the answer shown when zanvel-calc runs it; the manual pages' word sections show the
# same examples with the same answers.
#
#   words.sh PATH-TO-zanvel-calc EN-PAGE JA-PAGE   (zanvel-calc.1 or zanvel-calc.1.gz)
set -euo pipefail
# The pages' text is UTF-8: col and grep read it as such only in a UTF-8 locale (in C, col
# drops every byte above 127), whatever locale the test command runs in.
export LC_ALL=C.UTF-8
calc=$1
en_page=$2
ja_page=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() {
  echo "$*" >&2
  status=1
}

"$calc" --words >"$scratch/words"
# Each word: a heading line (the keyword first) and, indented, an example line.
keywords=$(grep -E '^[^ ]' "$scratch/words" | sed -n '3,$p' | cut -d' ' -f1)
[ "$(wc -l <<<"$keywords")" = 82 ] || fail "--words lists $(wc -l <<<"$keywords") words, not 82"
[ -z "$(sort <<<"$keywords" | uniq -d)" ] || fail "--words lists a word twice: $(sort <<<"$keywords" | uniq -d)"
grep -E '^    例: ' "$scratch/words" | sed 's/^    例: //' >"$scratch/examples"
[ "$(wc -l <"$scratch/examples")" = 82 ] || fail "--words shows $(wc -l <"$scratch/examples") examples, not 82"

# The manual pages rendered on one long line per paragraph, as man shows them.
mkdir -p "$scratch/man/man1" "$scratch/man/ja/man1"
cp "$en_page" "$scratch/man/man1/"
cp "$ja_page" "$scratch/man/ja/man1/"
for language in en ja; do
  MANWIDTH=4000 MANPATH=$scratch/man man -L "$language" zanvel-calc 2>/dev/null |
    col -b >"$scratch/page.$language"
done

while IFS= read -r line; do
  sentence=${line% → *}
  answer=${line##* → }
  got=$("$calc" -e "$sentence" 2>&1) || fail "「$sentence」: exit status $?"
  [ "$got" = "$answer" ] || fail "「$sentence」 gives [$got], --words says [$answer]"
  grep -qF "「$sentence」 gives $answer." "$scratch/page.en" ||
    fail "the English page lacks 「$sentence」 gives $answer."
  grep -qF "「$sentence」は $answer。" "$scratch/page.ja" ||
    fail "the Japanese page lacks 「$sentence」は $answer。"
done <"$scratch/examples"
exit $status
