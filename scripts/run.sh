#!/usr/bin/env bash
# Installs what is missing, builds the program and the development broker,
# starts the broker on loopback in the background, then the program in a
# window against it; quitting the program stops the broker.
#
#   scripts/run.sh                      the broker on its usual ports
#   scripts/run.sh --push-ms 500 ...    the broker's own options (see README)
#
# Without a desktop keyring (Secret Service) it starts a throwaway unlocked
# one for the session, so remembered passwords work and vanish afterwards.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Install first: the D-Bus session below and the xvfb-run that the display
# check suggests come with the packages (once, before the re-run in a bus).
if [ -z "${QUELMO_RUN_SET_UP:-}" ]; then
  "$ROOT/scripts/setup.sh"
  export QUELMO_RUN_SET_UP=1
fi

# The keychain needs a D-Bus session; without one, run inside a fresh one.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${QUELMO_RUN_OWN_BUS:-}" ]; then
  export QUELMO_RUN_OWN_BUS=1
  exec dbus-run-session -- "$0" "$@" 2> >(grep -v "Failed to set fd limit" >&2)
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display to open the window on (run it on a desktop, or under xvfb-run: xvfb-run -a scripts/run.sh)" >&2
  exit 1
fi

configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "run.sh: building the program and the development broker..."
cmake --build "$ROOT/build" -j "$JOBS" --target devbroker quelmo
# Without options the servers take the ports config/servers.json names.
if [ "$#" -eq 0 ]; then set -- --trade-port 9527 --short-port 9528 --http-port 8080; fi
cd "$ROOT"

work="$(mktemp -d)"
session_name="run.sh"
source "$ROOT/scripts/devsession.sh"
# Run by a signal to this script: the program goes too.
trap session_stop EXIT
trap 'exit 130' INT TERM

session_start_broker "$@"
session_start_keyring

echo "run.sh: starting the program; log in as demo / demo1234 (trade password 135790). Close its window to stop."
# In the background and waited for, so a signal to this script is handled
# at once rather than after the window closes.
QUELMO_CONFIG="$work/servers.json" "$ROOT/build/app/quelmo" &
program=$!
set +e
wait "$program"
rc=$?
set -e
program=""
exit "$rc"
