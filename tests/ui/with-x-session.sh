#!/usr/bin/env bash
# Runs a command in a private X session: a virtual X server (Xvfb) on a free display number,
# with its own authority cookie, and a real window manager (Openbox) managing it. CMD starts
# once the window manager manages and focuses a window mapped then.
#
#   tests/ui/with-x-session.sh CMD [ARGS...]
#
# CMD sees DISPLAY and XAUTHORITY of the session and QT_QPA_PLATFORM=xcb. The session is
# stopped and its files removed when CMD ends, also when this script is interrupted; the exit
# status is CMD's. ZANVEL_X_SCREEN overrides the screen (default 1024x768x24); ZANVEL_X_FONT_DPI
# sets the desktop's font resolution (Xft.dpi).
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi
for tool in Xvfb xauth openbox xprop xev xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is missing (scripts/deps.sh installs it)" >&2
    exit 2
  fi
done

session=$(mktemp -d "${TMPDIR:-/tmp}/zanvel-x.XXXXXX")
xvfb_pid=
wm_pid=
cmd_pid=
watcher_pid=
cleanup() {
  if [ -n "${probe_pid:-}" ]; then kill "$probe_pid" 2>/dev/null || true; fi
  if [ -n "$cmd_pid" ]; then
    kill "$cmd_pid" 2>/dev/null || true
    wait "$cmd_pid" 2>/dev/null || true
  fi
  # The window manager first, so that it does not see its display vanish.
  if [ -n "$wm_pid" ]; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$session"
  if [ -n "$watcher_pid" ]; then kill "$watcher_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The authority file holds one cookie; the server accepts only clients that present it. The
# server loads every cookie of the file at start, whatever display an entry names, so the
# cookie goes in before the display number is known (under a placeholder number) and again
# under the real number for the clients.
export XAUTHORITY=$session/Xauthority
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
touch "$XAUTHORITY"
xauth -q add ":65535" . "$cookie"

# Xvfb picks a free display number itself and writes it to the pipe once it accepts clients,
# so parallel sessions never race for a number.
mkfifo "$session/displayfd"
# -noreset: without it the server resets whenever its last client leaves (the readiness
# probe below can be that client) and refuses a window manager that connects meanwhile.
Xvfb -displayfd 3 -screen 0 "${ZANVEL_X_SCREEN:-1024x768x24}" -dpi 96 -nolisten tcp -noreset \
  -auth "$XAUTHORITY" 3>"$session/displayfd" >"$session/xvfb.log" 2>&1 &
xvfb_pid=$!
# Every wait here ends when what it waits for has happened, or after this many seconds:
# generous, for a machine busy with other builds.
bound=60
display=
if ! read -r -t "$bound" display <"$session/displayfd" || [ -z "$display" ]; then
  echo "$0: waited $bound s for Xvfb to accept clients:" >&2
  cat "$session/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$display
xauth -q add "$DISPLAY" . "$cookie"

# Openbox with its packaged configuration, its caches and settings kept in the session.
export XDG_CONFIG_HOME=$session/config XDG_CACHE_HOME=$session/cache \
  XDG_DATA_HOME=$session/data XDG_RUNTIME_DIR=$session/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
openbox --sm-disable >"$session/wm.log" 2>&1 &
wm_pid=$!

# Should this script be killed outright (a test driver's timeout sends SIGKILL), a watcher
# stops the servers and removes the session's files.
script_pid=$$
(
  trap '' INT TERM
  while kill -0 "$script_pid" 2>/dev/null; do sleep 1; done
  if [ -f "$session/cmd.pid" ]; then kill "$(cat "$session/cmd.pid")" 2>/dev/null; fi
  kill "$wm_pid" "$xvfb_pid" 2>/dev/null
  rm -rf "$session"
) </dev/null >/dev/null 2>&1 &
watcher_pid=$!

# Ready once the window manager manages a window mapped now and gives it the focus, as the
# command's first window needs. Openbox announces itself on the root window before its event
# loop runs, and a window mapped in between may never be managed or focused; how long that
# takes grows with the machine's load. So probe windows prove it (xev, which needs no fonts),
# one after the other: each is given twice as long as the one before, and one not managed and
# focused in its time is closed and the next one mapped.
wm_gone() {
  echo "$0: the window manager ended:" >&2
  cat "$session/wm.log" >&2
  exit 1
}
# The ids in a window property of the root window (a list, or a single window).
root_windows() { xprop -root "$1" 2>/dev/null | grep -oE '0x[0-9a-f]+' || true; }
# The focused window's id, in decimal (1 is PointerRoot, 0 None).
focus() { xdotool getwindowfocus -f 2>/dev/null || echo 0; }
deadline=$((SECONDS + bound))
# First the announcement, so that no probe is mapped before the manager has begun.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  kill -0 "$wm_pid" 2>/dev/null || wm_gone
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "$0: waited $bound s for the window manager to announce itself:" >&2
    cat "$session/wm.log" >&2
    exit 1
  fi
  sleep 0.05
done
probe_pid=
probe=
attempt=0
patience=1
while [ -z "$probe" ] && [ "$SECONDS" -lt "$deadline" ]; do
  attempt=$((attempt + 1))
  name="zanvel-x-probe-$attempt"
  xev -name "$name" >/dev/null 2>&1 &
  probe_pid=$!
  until_probe=$((SECONDS + patience))
  while [ "$SECONDS" -lt "$until_probe" ] && [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$wm_pid" 2>/dev/null || wm_gone
    kill -0 "$probe_pid" 2>/dev/null || break
    for id in $(root_windows _NET_CLIENT_LIST); do
      if [ "$(focus)" = "$((id))" ] && xprop -id "$id" WM_NAME 2>/dev/null | grep -qF "\"$name\""; then
        probe=$id
        break 2
      fi
    done
    sleep 0.05
  done
  kill "$probe_pid" 2>/dev/null || true
  wait "$probe_pid" 2>/dev/null || true
  probe_pid=
  patience=$((patience * 2))
done
if [ -z "$probe" ]; then
  echo "$0: waited $bound s for the window manager to manage and focus a window:" >&2
  cat "$session/wm.log" >&2
  exit 1
fi
# Then the probes gone from its list, and the focus that returned to the root window taken
# back by the window manager (onto a window of its own), so that the command's windows meet a
# manager with nothing left to do for the probes.
settled=
while [ "$SECONDS" -lt "$deadline" ]; do
  kill -0 "$wm_pid" 2>/dev/null || wm_gone
  focused=$(focus)
  if [ -z "$(root_windows _NET_CLIENT_LIST)" ] && [ "$focused" != 0 ] && [ "$focused" != 1 ] &&
    [ "$focused" != "$((probe))" ]; then
    settled=1
    break
  fi
  sleep 0.05
done
if [ -z "$settled" ]; then
  echo "$0: waited $bound s for the window manager to let go of its probe windows:" >&2
  cat "$session/wm.log" >&2
  exit 1
fi

# A font resolution of the desktop's, as a desktop session sets it (Xft.dpi), when asked for.
if [ -n "${ZANVEL_X_FONT_DPI:-}" ]; then
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	${ZANVEL_X_FONT_DPI}
"
fi

# In the background, so that an interrupt reaches the traps at once and stops CMD too.
export QT_QPA_PLATFORM=xcb
"$@" &
cmd_pid=$!
echo "$cmd_pid" >"$session/cmd.pid"
status=0
wait "$cmd_pid" || status=$?
cmd_pid=
exit "$status"
