#!/usr/bin/env bash
# Qt's own options are no usage error of zanvel: where a display is open, Qt takes each of them
# (and its value) and the window comes up; without a display, zanvel knows them too and gives
# the no-display message (status 1), not the usage error (status 2) that an option Qt does not
# take gets in both places. Run inside tests/ui/with-x-session.sh:
#
#   qt_options.sh PATH-TO-zanvel
set -euo pipefail
zanvel=$1
scratch=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -m 700 "$scratch/runtime"

# Each row: the arguments, and "taken" or "refused" (Qt leaves them: a usage error).
rows=(
  "-platform xcb|taken" "-platformpluginpath $scratch|taken" "-platformtheme none|taken"
  "-plugin none|taken" "-qwindowgeometry 300x300|taken" "-qwindowicon none|taken"
  "-qwindowtitle T|taken" "-session s|taken" "-display @DISPLAY@|taken"
  "-geometry 300x300|taken" "-title T|taken" "-icon none|taken" "-name n|taken"
  "-visual 0x21|taken" "-reverse|taken" "--reverse|taken" "-widgetcount|taken"
  "-nograb|taken" "-dograb|taken" "-testability|taken" "-style Fusion|taken"
  "--style Fusion|taken" "-style=Fusion|taken" "-stylesheet /dev/null|taken"
  "-stylesheet=/dev/null|taken" "-qmljsdebugger=port:1|taken" "-qmljsdebugger port:1|taken"
  "-sync|refused" "-platform=xcb|refused"
)

# With the display, every row at once: "taken" once the window is managed, "refused" when the
# program ended with status 2, within a minute on a loaded machine.
outcome() {
  local pid=$1 deadline=$((SECONDS + 60)) id
  while [ "$SECONDS" -lt "$deadline" ]; do
    for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -oE '0x[0-9a-f]+'); do
      if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qE "= $pid\$"; then
        echo taken
        return
      fi
    done
    if ! kill -0 "$pid" 2>/dev/null; then
      local status=0
      wait "$pid" || status=$?
      [ "$status" = 2 ] && echo refused || echo "ended with status $status"
      return
    fi
    sleep 0.1
  done
  echo "neither managed nor ended within 60 s"
}
status=0
for i in "${!rows[@]}"; do
  read -r -a args <<<"${rows[$i]%|*}"
  args=("${args[@]/@DISPLAY@/$DISPLAY}")
  env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$scratch/runtime" "$zanvel" "${args[@]}" \
    >"$scratch/out.$i" 2>&1 &
  pids[$i]=$!
done
for i in "${!rows[@]}"; do
  want=${rows[$i]#*|}
  got=$(outcome "${pids[$i]}")
  if [ "$got" != "$want" ]; then
    echo "with a display, ${rows[$i]%|*}: $got, want $want; output: $(cat "$scratch/out.$i")" >&2
    status=1
  fi
done
for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done

# Without a display (-display names one that no server holds), one at a time: taken means the
# no-display message.
for row in "${rows[@]}"; do
  read -r -a args <<<"${row%|*}"
  args=("${args[@]/@DISPLAY@/:917}")
  want=$([ "${row#*|}" = taken ] && echo 1 || echo 2)
  got=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$scratch/runtime" \
    timeout 60 "$zanvel" "${args[@]}" >"$scratch/out" 2>&1 </dev/null || got=$?
  if [ "$got" != "$want" ]; then
    echo "without a display, ${row%|*}: status $got, want $want; output: $(cat "$scratch/out")" >&2
    status=1
  fi
done
exit $status
