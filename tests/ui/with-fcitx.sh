#!/usr/bin/env bash
# Runs a Qt program with the real Japanese input method: Fcitx 5 with a profile of a US keyboard
# and Mozc, started for this run and stopped after it, with Mozc's server and renderer.
#
#   tests/ui/with-fcitx.sh CMD [ARGS...]
#
# CMD sees QT_IM_MODULE=fcitx and XMODIFIERS=@im=fcitx. Run it inside tests/ui/with-x-session.sh,
# tests/ui/with-input-method-user.sh (Mozc refuses root) and a session bus
# (tests/ui/with-a11y-bus.sh).
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi
for tool in fcitx5 fcitx5-remote dbus-send; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is missing (scripts/deps.sh installs it)" >&2
    exit 2
  fi
done
if [ ! -x /usr/lib/mozc/mozc_server ]; then
  echo "$0: Mozc is missing (scripts/deps.sh installs fcitx5-mozc)" >&2
  exit 2
fi

mkdir -p "$XDG_CONFIG_HOME/fcitx5"
cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'PROFILE'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
PROFILE

fcitx5 >"$HOME/fcitx5.txt" 2>&1 &
fcitx_pid=$!
stop() {
  kill "$fcitx_pid" 2>/dev/null || true
  wait "$fcitx_pid" 2>/dev/null || true
  # Mozc's server and renderer leave their parent: the ones started for this HOME.
  for dir in /proc/[0-9]*; do
    comm=$(cat "$dir/comm" 2>/dev/null) || continue
    case $comm in mozc_server | mozc_renderer) ;; *) continue ;; esac
    if tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qx "HOME=$HOME"; then
      kill -9 "${dir#/proc/}" 2>/dev/null || true
    fi
  done
}
trap stop EXIT

# Ready once it has taken its name on the session bus (asked of the bus itself: a call to the
# name would start a second Fcitx) and answers (0 with no input context yet, 1 off, 2 on); bounded, for a busy machine.
owns_name() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q true
}
deadline=$((SECONDS + 30))
until owns_name && [[ "$(fcitx5-remote 2>/dev/null)" =~ ^[012]$ ]]; do
  if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$fcitx_pid" 2>/dev/null; then
    echo "$0: Fcitx did not answer within 30 s:" >&2
    cat "$HOME/fcitx5.txt" >&2
    exit 1
  fi
  sleep 0.1
done

status=0
QT_IM_MODULE=fcitx XMODIFIERS=@im=fcitx "$@" || status=$?
exit "$status"
