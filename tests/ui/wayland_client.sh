#!/usr/bin/env bash
# zanvel as a Wayland client: a headless Weston compositor on a socket of its own, and the
# program started with only WAYLAND_DISPLAY set. The Wayland library's own protocol log
# (WAYLAND_DEBUG) shows the window's top-level surface and its app id, which must be the
# desktop entry's name.
#
#   wayland_client.sh PATH-TO-zanvel
set -euo pipefail
zanvel=$1
for tool in weston; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done
scratch=$(mktemp -d)
weston_pid=
zanvel_pid=
cleanup() {
  for pid in $zanvel_pid $weston_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE

weston --backend=headless-backend.so --socket=zanvel-test --idle-time=0 --no-config \
  >"$scratch/weston.log" 2>&1 &
weston_pid=$!
# Every wait here ends when what it waits for has happened, or after this many seconds:
# generous, for a machine busy with other builds.
bound=30
deadline=$((SECONDS + bound))
while [ "$SECONDS" -lt "$deadline" ]; do
  [ -S "$XDG_RUNTIME_DIR/zanvel-test" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -S "$XDG_RUNTIME_DIR/zanvel-test" ]; then
  echo "$0: waited $bound s for weston to open its socket:" >&2
  cat "$scratch/weston.log" >&2
  exit 1
fi

WAYLAND_DISPLAY=zanvel-test WAYLAND_DEBUG=client "$zanvel" >"$scratch/out" 2>"$scratch/protocol" &
zanvel_pid=$!
app_id='xdg_toplevel@[0-9]+\.set_app_id\("org\.example\.Zanvel"\)'
title='xdg_toplevel@[0-9]+\.set_title\("Zanvel for Win32"\)'
# The surface is shown once the compositor has configured it and the client acknowledged it.
configured='xdg_surface@[0-9]+\.ack_configure'
deadline=$((SECONDS + bound))
while [ "$SECONDS" -lt "$deadline" ]; do
  if grep -qE "$app_id" "$scratch/protocol" && grep -qE "$title" "$scratch/protocol" &&
    grep -qE "$configured" "$scratch/protocol"; then
    exit 0
  fi
  kill -0 "$zanvel_pid" 2>/dev/null || break
  sleep 0.05
done
echo "$0: waited $bound s for zanvel to show its window as a Wayland client with the app id org.example.Zanvel (or it ended)" >&2
grep -vE '^\[ *[0-9.]+\] ' "$scratch/protocol" >&2 || true
grep -E 'set_app_id|set_title|xdg_wm_base' "$scratch/protocol" >&2 || true
exit 1
