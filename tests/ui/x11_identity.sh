#!/usr/bin/env bash
# On X11 the window's class names its desktop entry, which says so in StartupWMClass; with a
# Wayland socket that leads nowhere the program falls back to the X server. The entry says
# StartupNotify=true, and the window, started as a launcher starts it (DESKTOP_STARTUP_ID set),
# ends the launch feedback with a "remove" message of that id. Run inside
# tests/ui/with-x-session.sh:
#
#   x11_identity.sh PATH-TO-zanvel PATH-TO-DESKTOP-ENTRY PATH-TO-startup_watch
set -euo pipefail
zanvel=$1
entry=$2
startup_watch=$3
desktop_id=$(basename "$entry" .desktop)
status=0
fail() {
  echo "$*" >&2
  status=1
}
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ "$startup_class" = "$desktop_id" ] ||
  fail "StartupWMClass is '$startup_class', the desktop entry is $desktop_id"

scratch=$(mktemp -d)
pid=
watch_pid=
cleanup() {
  for p in $pid $watch_pid; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -m 700 "$scratch/runtime"

# The class of the top-level window that process PID maps, once the window manager manages it;
# nothing when it has not within a minute.
window_class() {
  local id
  # Up to a minute: on a loaded machine the program takes its time to map its window.
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -oE '0x[0-9a-f]+'); do
      if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qE "= $1\$"; then
        xprop -id "$id" WM_CLASS | sed 's/^WM_CLASS(STRING) = //'
        return
      fi
    done
    kill -0 "$1" 2>/dev/null || return
    sleep 0.05
  done
}

# NAME ENV...: start the program in that environment and read its window's class.
for case in "X11 alone|" "an unreachable Wayland socket|WAYLAND_DISPLAY=zanvel-none" \
  "a Wayland session without a compositor|WAYLAND_DISPLAY=zanvel-none XDG_SESSION_TYPE=wayland"; do
  name=${case%%|*}
  read -r -a environment <<<"${case#*|}"
  env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$scratch/runtime" "${environment[@]}" "$zanvel" \
    >"$scratch/out" 2>&1 &
  pid=$!
  class=$(window_class "$pid")
  want="\"zanvel\", \"$desktop_id\""
  if [ -z "$class" ]; then
    fail "$name: waited 60 s for the window to be managed (or the program ended); output: $(cat "$scratch/out")"
  elif [ "$class" != "$want" ]; then
    fail "$name: WM_CLASS is [$class], want [$want]; output: $(cat "$scratch/out")"
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
done

# Started with a startup id, as a launcher starts a StartupNotify=true entry.
[ "$(sed -n 's/^StartupNotify=//p' "$entry")" = true ] || fail "the desktop entry lacks StartupNotify=true"
: >"$scratch/startup"
"$startup_watch" >>"$scratch/startup" 2>&1 &
watch_pid=$!
deadline=$((SECONDS + 30))
until grep -qx ready "$scratch/startup" || [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$watch_pid" 2>/dev/null; do
  sleep 0.05
done
grep -qx ready "$scratch/startup" || fail "startup_watch did not start: $(cat "$scratch/startup")"
id="zanvel-test-$$_TIME0"
env -u QT_QPA_PLATFORM DESKTOP_STARTUP_ID="$id" XDG_RUNTIME_DIR="$scratch/runtime" "$zanvel" \
  >"$scratch/out" 2>&1 &
pid=$!
deadline=$((SECONDS + 30))
until grep -q "^remove: ID=\"\?$id\"\?\$" "$scratch/startup" || [ "$SECONDS" -ge "$deadline" ]; do
  sleep 0.05
done
grep -q "^remove: ID=\"\?$id\"\?\$" "$scratch/startup" ||
  fail "waited 30 s for the window to end the startup notification $id; seen on the root window: $(cat "$scratch/startup"); output: $(cat "$scratch/out")"
exit $status
