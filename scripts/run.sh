#!/usr/bin/env bash
# Installs what is missing, builds, and starts the development broker on
# loopback (the application's default server).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/setup.sh"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$ROOT/build" -j "$JOBS" --target devbroker
# Without options the servers take the ports config/servers.json names.
if [ "$#" -eq 0 ]; then set -- --trade-port 9527 --short-port 9528 --http-port 8080; fi
cd "$ROOT"
exec "$ROOT/build/devbroker/devbroker" "$@"
