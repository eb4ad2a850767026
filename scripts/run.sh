#!/usr/bin/env bash
# Installs what is missing, builds, and starts the development broker on
# loopback (the application's default server).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/setup.sh"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$ROOT/build" -j "$JOBS" --target devbroker
exec "$ROOT/build/devbroker/devbroker" "$@"
