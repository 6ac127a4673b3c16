#!/usr/bin/env bash
# Our X session (tests/ui/with-x-session.sh) beside the stock one, xvfb-run -a with the same
# window manager (Openbox, started by the command, as the stock is used with one): the same
# scenarios under both, step by step. Where the two differ, the table of expectations says so
# with the reason; the test fails when either behaves otherwise.
#
#   x_session_twin.sh PATH-TO-x_session_window
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
self=$here/$(basename "$0")
# Every wait here ends when what it waits for has happened, or after this many seconds.
bound=30

# Inside a session: x_session_twin.sh --inside RECORD ACTION [ARG]. Writes the session's
# display, authority file, X server, window manager and own process to RECORD, then acts.
if [ "${1:-}" = --inside ]; then
  record=$2
  action=$3
  # The window comes first, right at the start, as a test's first window does.
  if [ "$action" = window ]; then
    "$4" 20 &
    window=$!
  fi
  server=$(pgrep -f "^(/usr/bin/)?Xvfb .*-auth ${XAUTHORITY:-none}( |\$)" || true)
  wm=
  deadline=$((SECONDS + bound))
  while [ -z "$wm" ] && [ "$SECONDS" -lt "$deadline" ]; do
    wm=$(xprop -root _OPENBOX_PID 2>/dev/null | grep -oE '[0-9]+$' || true)
    [ -n "$wm" ] || sleep 0.05
  done
  printf '%s\n' "display=${DISPLAY:-}" "auth=${XAUTHORITY:-}" "server=$server" "wm=$wm" \
    "cmd=$$" >"$record.part"
  mv "$record.part" "$record"
  case $action in
    exit) exit "$4" ;;
    killed) kill -KILL $$ ;;
    sleep) exec sleep 300 ;;
    window)
      status=0
      wait "$window" || status=$?
      exit $status
      ;;
    environment)
      # What a client finds: a server that answers with the session's cookie and refuses a
      # client without it, the cookie filed under the display, and the platform Qt is told.
      found=()
      xdpyinfo >/dev/null 2>&1 && found+=("answers")
      XAUTHORITY=/dev/null xdpyinfo >/dev/null 2>&1 || found+=("refuses a client without the cookie")
      [ -n "$(xauth list "$DISPLAY" 2>/dev/null)" ] && found+=("cookie filed under DISPLAY")
      found+=("QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-}")
      (IFS=','; echo "${found[*]}")
      exit 0
      ;;
  esac
  exit 99
fi

window_program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unset QT_QPA_PLATFORM XDG_CONFIG_DIRS
# Both runners keep their session's files in here.
export TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR" "$scratch/stock-home/config" "$scratch/stock-home/cache"

# A window manager that takes its time to start, as Openbox on a loaded machine: its packaged
# configuration with a long menu to read at start.
mkdir -p "$scratch/slow/openbox"
cp /etc/xdg/openbox/rc.xml "$scratch/slow/openbox/"
{
  echo '<openbox_menu xmlns="http://openbox.org/3.4/menu"><menu id="root-menu" label="Menu">'
  seq 30000 | sed 's|.*|<item label="&"><action name="Execute"><command>true</command></action></item>|'
  echo '</menu></openbox_menu>'
} >"$scratch/slow/openbox/menu.xml"

# How each runner runs a command in a session of its own.
ours=("$here/with-x-session.sh")
stock=(env XDG_CONFIG_HOME="$scratch/stock-home/config" XDG_CACHE_HOME="$scratch/stock-home/cache"
  xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96"
  sh -c 'openbox --sm-disable >/dev/null 2>&1 & exec "$@"' sh)

# alive PID: the process runs (a zombie has ended).
alive() {
  [ -n "$1" ] && [ -r "/proc/$1/status" ] && ! grep -qE '^State:[[:space:]]+Z' "/proc/$1/status"
}
field() { sed -n "s/^$1=//p" "$2"; }
# stopped RECORD: which of the session's processes and files are still there, once they have
# had 15 s to go. What is left is ended here, so that the test leaves nothing behind.
stopped() {
  local record=$1 left=() deadline=$((SECONDS + 15)) name pid
  while :; do
    left=()
    for name in cmd server wm; do
      pid=$(field "$name" "$record")
      if alive "$pid"; then left+=("$name"); fi
    done
    [ -e "$(field auth "$record")" ] && left+=("authority file")
    if [ ${#left[@]} -eq 0 ] || [ "$SECONDS" -ge "$deadline" ]; then break; fi
    sleep 0.1
  done
  if [ ${#left[@]} -eq 0 ]; then
    echo "session stopped"
  else
    (IFS=','; echo "left: ${left[*]}")
    for name in cmd wm server; do
      kill "$(field "$name" "$record")" 2>/dev/null || true
    done
    rm -rf "$(dirname "$(field auth "$record")")"
  fi
}

# SCENARIO RUNNER: one line saying what happened.
scenario() {
  local name=$1 record=$scratch/record-$1-$2 out=$scratch/out-$1-$2 status=0
  local -n runner=$2
  case $name in
    window)
      XDG_CONFIG_DIRS=$scratch/slow:/etc/xdg "${runner[@]}" "$self" --inside "$record" window \
        "$window_program" >"$out" 2>&1 || status=$?
      echo "window: $(tail -n 1 "$out"), status $status; $(stopped "$record")"
      ;;
    environment)
      "${runner[@]}" "$self" --inside "$record" environment >"$out" 2>&1 || status=$?
      echo "$(tail -n 1 "$out"), status $status; $(stopped "$record")"
      ;;
    exit7)
      "${runner[@]}" "$self" --inside "$record" exit 7 >"$out" 2>&1 || status=$?
      echo "status $status; $(stopped "$record")"
      ;;
    killed)
      "${runner[@]}" "$self" --inside "$record" killed >"$out" 2>&1 || status=$?
      echo "status $status; $(stopped "$record")"
      ;;
    TERM | KILL)
      "${runner[@]}" "$self" --inside "$record" sleep >"$out" 2>&1 &
      local session=$! deadline=$((SECONDS + bound))
      while [ ! -e "$record" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
      if [ ! -e "$record" ]; then
        kill "$session" 2>/dev/null || true
        echo "waited $bound s for the command to start: $(cat "$out")"
        return
      fi
      kill "-$name" "$session"
      wait "$session" || status=$?
      echo "status $status; $(stopped "$record")"
      ;;
  esac
}

# SCENARIO | ours | stock | why they differ
expectations=(
  "window|window: managed and active, status 0; session stopped|window: not managed, status 1; session stopped|xvfb-run waits for its server only: the command's window manager has not begun to manage windows when the window maps, and Openbox never manages a window mapped before its event loop runs; ours starts the command once a probe window is managed and focused"
  "environment|answers,refuses a client without the cookie,cookie filed under DISPLAY,QT_QPA_PLATFORM=xcb, status 0; session stopped|answers,refuses a client without the cookie,cookie filed under DISPLAY,QT_QPA_PLATFORM=, status 0; session stopped|ours tells Qt the platform, so that a Wayland session's variables cannot take the window elsewhere; xvfb-run leaves the environment as it is"
  "exit7|status 7; session stopped|status 7; session stopped|"
  "killed|status 137; session stopped|status 137; session stopped|"
  "TERM|status 143; session stopped|status 143; left: cmd,server,wm,authority file|xvfb-run (sh) is ended by the signal without its clean-up: the command, its server, the window manager on that server and its folder stay; ours stops them on the signal"
  "KILL|status 137; session stopped|status 137; left: cmd,server,wm,authority file|nothing of xvfb-run runs after SIGKILL; ours has a watcher that stops the command, the window manager and the server when the script has gone"
)

failed=0
for row in "${expectations[@]}"; do
  IFS='|' read -r name want_ours want_stock why <<<"$row"
  got_ours=$(scenario "$name" ours)
  got_stock=$(scenario "$name" stock)
  printf '%s\n  ours:  %s\n  stock: %s\n' "$name" "$got_ours" "$got_stock"
  [ -n "$why" ] && printf '  differ: %s\n' "$why"
  if [ "$got_ours" != "$want_ours" ]; then
    printf '  FAIL: ours should give: %s\n' "$want_ours"
    failed=1
  fi
  if [ "$got_stock" != "$want_stock" ]; then
    printf '  FAIL: the stock should give: %s\n' "$want_stock"
    failed=1
  fi
done
exit $failed
