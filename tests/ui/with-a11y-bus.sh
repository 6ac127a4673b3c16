#!/usr/bin/env bash
# Runs a command on a private D-Bus session bus with the accessibility bus (at-spi2-core)
# started on it, as a desktop session starts it for a screen reader:
#
#   tests/ui/with-a11y-bus.sh CMD [ARGS...]
#
# Qt programs that CMD starts export their windows to the accessibility bus
# (QT_LINUX_ACCESSIBILITY_ALWAYS_ON). The buses and the services they started end with CMD;
# the exit status is CMD's. Run it inside an X session (tests/ui/with-x-session.sh).
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi

if [ "${1-}" != "--on-session-bus" ]; then
  if ! command -v dbus-run-session >/dev/null || ! command -v dbus-send >/dev/null ||
    [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
    echo "$0: dbus or at-spi2-core is missing (scripts/deps.sh installs them)" >&2
    exit 2
  fi
  # Nothing of the caller's own session may leak in: its bus or an accessibility bus.
  unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
  exec dbus-run-session -- "$0" --on-session-bus "$@"
fi
shift

# Asking for the accessibility bus's address starts it; a program looks for it only once,
# when it starts, and stays silent when it is not there yet.
# Bounded generously, for a machine busy with other builds.
bound=30
if ! timeout "$bound" dbus-send --session --reply-timeout=$((bound * 1000)) \
  --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null; then
  echo "$0: waited $bound s for the accessibility bus to give its address" >&2
  exit 1
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
