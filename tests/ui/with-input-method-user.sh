#!/usr/bin/env bash
# Runs a command as a user whom a Japanese input method serves, with a home, configuration and
# runtime folder of its own, on the X display of the caller's session:
#
#   tests/ui/with-input-method-user.sh CMD [ARGS...]
#
# Mozc's server refuses to run as root, so under root (as in CI) the command runs as "nobody";
# any other user runs it as itself. The folders are made afresh and removed when CMD ends; CMD
# sees HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR, DISPLAY and an
# XAUTHORITY of its own. Run it inside tests/ui/with-x-session.sh.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "$0: no DISPLAY; run it inside tests/ui/with-x-session.sh" >&2
  exit 2
fi

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/zanvel-im.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
# The display's cookie, readable by that user.
if [ -n "${XAUTHORITY:-}" ] && [ -r "$XAUTHORITY" ]; then
  cp "$XAUTHORITY" "$home/Xauthority"
fi
if [ ${#as_user[@]} -gt 0 ]; then
  chown -R nobody:nogroup "$home"
fi

status=0
"${as_user[@]}" env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" XAUTHORITY="$home/Xauthority" \
  "$@" || status=$?
exit "$status"
