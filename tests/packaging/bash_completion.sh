#!/usr/bin/env bash
# The completion for zanvel-calc, through bash-completion itself: options from --help after
# "-", files otherwise, nothing after an option that takes text, iconv's character sets after
# --encoding.
set -euo pipefail
calc_dir=$1
completion=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/sums.txt" "$scratch/sums-cp932.txt"
cd "$scratch"
export PATH="$calc_dir:$PATH"

# complete WORDS...: the candidates for the last word, one a line, sorted.
complete_words() {
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$0"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    _zanvel_calc zanvel-calc "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' "$completion" "$@"
}

status=0
expect() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  if [ "$got" != "$want" ]; then
    printf 'completing "%s": got [%s], want [%s]\n' "$*" "$got" "$want" >&2
    status=1
  fi
}
expect $'--each-line\n--encoding\n--explain\n--expression' zanvel-calc --e
expect $'EUC-JP\nEUC-JP-MS' zanvel-calc --encoding EUC-JP
expect '--json' zanvel-calc --stack --js
expect $'sums-cp932.txt\nsums.txt' zanvel-calc --cp932 su
expect '' zanvel-calc -e su
options=$(complete_words zanvel-calc --)
for option in --help --cp932 --stack --trace; do
  grep -qx -- "$option" <<<"$options" || { echo "-- does not offer $option" >&2; status=1; }
done
[ "$(sort <<<"$options")" = "$(sort -u <<<"$options")" ] || { echo "duplicates: $options" >&2; status=1; }
exit $status
