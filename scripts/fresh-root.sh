#!/usr/bin/env bash
# The README's test command as a new developer meets it: a pristine Debian 12 root (made by
# mmdebstrap with sudo and git only), a user with sudo, a fresh clone of this repository's
# committed HEAD, and COMMAND (by default scripts/test.sh) run RUNS times in a row, each run in a
# mount and PID namespace of its own with /proc, /dev, /dev/shm, /tmp and /sys. Run as root:
#   scripts/fresh-root.sh ROOT [RUNS [COMMAND]]
# ROOT is made when it does not exist; the log of run N is ROOT.logs/run-N.log and the times
# and the machine's load stand in ROOT.logs/series.txt. The first run installs the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(realpath -m "$1")
runs=${2:-10}
command=${3:-scripts/test.sh}
logs=$root.logs
mkdir -p "$logs"
if [ ! -d "$root" ]; then
  scripts/deps.sh package
  mmdebstrap --variant=apt --include=sudo,git,ca-certificates bookworm "$root"
  chroot "$root" useradd --create-home --shell /bin/bash dev
  echo 'dev ALL=(ALL) NOPASSWD:ALL' >"$root/etc/sudoers.d/dev"
  chmod 0440 "$root/etc/sudoers.d/dev"
  echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"  # sudo looks the host up
  git clone --quiet "$PWD" "$root/home/dev/zanvel"
  chroot "$root" chown -R dev:dev /home/dev/zanvel
fi
for n in $(seq 1 "$runs"); do
  echo "run $n: start $(date -u +%H:%M:%S), before: $(uptime)" >>"$logs/series.txt"
  start=$(date +%s)
  status=0
  unshare --mount --pid --fork --mount-proc="$root/proc" bash -c '
    root=$1 command=$2
    mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
    chroot "$root" su - dev -c "cd zanvel && $command"
  ' bash "$root" "$command" >"$logs/run-$n.log" 2>&1 || status=$?
  echo "run $n: status $status, $(($(date +%s) - start)) s, end $(date -u +%H:%M:%S)," \
    "after: $(uptime)" >>"$logs/series.txt"
  if [ "$status" -ne 0 ]; then
    echo "run $n failed: see $logs/run-$n.log" >&2
    exit 1
  fi
done
echo "$runs runs passed: $logs/series.txt"
