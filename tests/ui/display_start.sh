#!/usr/bin/env bash
# How zanvel starts without a usable display, and --help and --version, which need none:
#
#   display_start.sh PATH-TO-zanvel VERSION
#
# Each case runs the program in an environment of its own and checks its exit status and what
# it wrote. An unreachable X server is a display number that no server holds; an unreachable
# Wayland compositor a socket name that does not exist in a fresh XDG_RUNTIME_DIR.
set -euo pipefail
zanvel=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"

# A display number with neither a socket (also abstract) nor a lock file.
free_display() {
  local n
  for n in $(seq 917 999); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] &&
      ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null; then
      echo ":$n"
      return
    fi
  done
  echo "no free display number" >&2
  exit 1
}
x_display=$(free_display)
# no_display REASON: the no-display message with that reason.
no_display() {
  echo "^zanvel: there is no display to open the window on \\($1.*\\)\\. .*zanvel-calc -e '3 と 4 を たす' \$"
}

status=0
# check NAME STATUS STREAM PATTERN ENV... -- ARGS...: the program's exit status and the
# pattern (an extended regular expression over the whole text) in its standard output or error.
check() {
  local name=$1 want=$2 stream=$3 pattern=$4
  shift 4
  local environment=()
  while [ "$1" != -- ]; do
    environment+=("$1")
    shift
  done
  shift
  local got=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
    XDG_RUNTIME_DIR="$scratch/runtime" "${environment[@]}" \
    timeout 60 "$zanvel" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null || got=$?
  local text
  text=$(tr '\n' ' ' <"$scratch/$stream")
  if [ "$got" != "$want" ] || ! grep -qE -- "$pattern" <<<"$text"; then
    printf '%s: status %s (want %s)\n  stdout: %s\n  stderr: %s\n' "$name" "$got" "$want" \
      "$(cat "$scratch/out")" "$(cat "$scratch/err")" >&2
    status=1
  fi
  # Qt's abort text never reaches the user.
  if grep -q 'Reinstalling the application' "$scratch/err"; then
    echo "$name: Qt's platform plugin text was printed" >&2
    status=1
  fi
}

check "no display set" 1 err "$(no_display "neither DISPLAY nor WAYLAND_DISPLAY is set")" --
check "X server unreachable" 1 err "$(no_display "none could be opened: DISPLAY=$x_display")" DISPLAY="$x_display" --
check "X server unreachable, session type x11" 1 err "$(no_display "")" \
  DISPLAY="$x_display" XDG_SESSION_TYPE=x11 --
check "Wayland compositor unreachable" 1 err "$(no_display "none could be opened: WAYLAND_DISPLAY=zanvel-none")" \
  WAYLAND_DISPLAY=zanvel-none --
check "Wayland session, compositor unreachable" 1 err "$(no_display "")" \
  WAYLAND_DISPLAY=zanvel-none XDG_SESSION_TYPE=wayland --
check "neither reachable" 1 err "$(no_display "none could be opened: WAYLAND_DISPLAY=zanvel-none.* DISPLAY=$x_display")" \
  WAYLAND_DISPLAY=zanvel-none DISPLAY="$x_display" --
check "empty DISPLAY" 1 err "$(no_display "neither DISPLAY")" DISPLAY= --
check "-display names an unreachable X server" 1 err "$(no_display "")" -- -display "$x_display"

check "--help without a display" 0 out '^Usage: zanvel .*--version.*Exit status' -- --help
check "-h without a display" 0 out '^Usage: zanvel ' -- -h
check "--help with an unreachable display" 0 out '^Usage: zanvel ' DISPLAY="$x_display" -- --help
check "--version without a display" 0 out "^zanvel $version \$" -- --version
check "--version with an unreachable display" 0 out "^zanvel $version \$" \
  DISPLAY="$x_display" -- --version
check "--version after another argument" 0 out "^zanvel $version \$" -- -x --version
# A usage error is one with a display, without one and with one that cannot be opened; Qt's
# own options (and their values) are no usage error, so without a display they meet the
# no-display message.
unknown="^zanvel: unknown option '--bogus' \\(zanvel --help lists the options\\) \$"
check "an unknown option" 2 err "$unknown" QT_QPA_PLATFORM=offscreen -- --bogus
check "an unknown option without a display" 2 err "$unknown" -- --bogus
check "an unknown option, X server unreachable" 2 err "$unknown" DISPLAY="$x_display" -- --bogus
check "an unknown option, compositor unreachable" 2 err "$unknown" WAYLAND_DISPLAY=zanvel-none -- --bogus
check "an unknown option after Qt's options" 2 err "$unknown" -- -style Fusion -reverse --bogus
check "an argument that is no option" 2 err "unknown option 'sentence.txt'" -- sentence.txt
check "Qt's options without a display" 1 err "$(no_display "neither DISPLAY")" \
  -- -style Fusion --reverse -stylesheet=none.qss -qwindowtitle --bogus
# A platform plugin that is not installed is named, whatever display is set.
no_plugin() {
  echo "^zanvel: Qt's platform plugin \"$1\" is not installed, so the window cannot open$2\. .*zanvel-calc -e '3 と 4 を たす' \$"
}
check "a platform plugin that is not installed" 1 err "$(no_plugin zanvel-none "")" \
  QT_QPA_PLATFORM=zanvel-none DISPLAY="$x_display" --
check "-platform names a plugin that is not installed" 1 err "$(no_plugin zanvel-none "")" \
  -- -platform zanvel-none
check "a Wayland plugin that is not installed" 1 err \
  "$(no_plugin wayland-zanvel " \\(Qt's Wayland plugin is in the package qt6-wayland\\)")" \
  QT_QPA_PLATFORM=wayland-zanvel WAYLAND_DISPLAY=zanvel-none --
exit $status
