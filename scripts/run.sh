#!/usr/bin/env bash
# Installs what is missing, builds, and runs Zanvel.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
if [ $# -gt 0 ]; then
  exec build/cli/zanvel-calc "$@"
fi
echo "zanvel-calc -e '3 と 4 を たす'"
exec build/cli/zanvel-calc -e '3 と 4 を たす'
