#!/usr/bin/env bash
# The walk-through of a new user, repeatable: builds the program as run.sh
# does, starts a private X server (Xvfb), the development broker on free
# ports and the program with a fresh home folder, then drives the window
# with xdotool through the guide, the login, both markets' orders,
# positions and an IPO subscription (scripts/walk.py), keeping a PNG of
# each step. Exits nonzero naming the step that failed.
#
#   scripts/walk.sh                     PNGs and logs in walk-out/
#   WALK_OUT=/tmp/w scripts/walk.sh     elsewhere
#   scripts/walk.sh --push-ms 200       further options go to the broker
#   scripts/walk.sh --clock 2026-12-16T10:00
#                                       the broker's clock inside the Hong Kong
#                                       morning: the minute chart's line is checked
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The keychain needs a D-Bus session; without one, run inside a fresh one.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${QUELMO_WALK_OWN_BUS:-}" ]; then
  export QUELMO_WALK_OWN_BUS=1
  exec dbus-run-session -- "$0" "$@" 2> >(grep -v "Failed to set fd limit" >&2)
fi

out="${WALK_OUT:-$ROOT/walk-out}"

# Only the walk needs these: input and screen grabs on the X server.
install_missing walk.sh xdotool x11-apps

"$ROOT/scripts/setup.sh"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "walk.sh: building the program and the development broker..."
cmake --build "$ROOT/build" -j "$JOBS" --target devbroker quelmo
cd "$ROOT"

work="$(mktemp -d)"
session_name="walk.sh"
source "$ROOT/scripts/devsession.sh"
trap session_stop EXIT
trap 'exit 130' INT TERM

mkdir -p "$out"
# Only what an earlier walk left there.
rm -f "$out"/*.png "$out"/quelmo.log "$out"/broker.log "$out"/xvfb.log

session_start_xvfb "$out/xvfb.log"

# Free ports, so a broker already running here is never in the way; a state
# file of the walk's own, started from the fixtures, as a new user finds it.
# The market trades around the clock: the walk checks the screens' fills and
# positions at any hour (the tests check the sessions).
session_start_broker --trade-port 0 --quote-port 0 --short-port 0 --http-port 0 --push-ms 300 \
  --state "$work/broker-state.db" --fresh --always-open "$@"
session_start_keyring

# A fresh home: the program's first start, with the guide.
mkdir -p "$work/home"
echo "walk.sh: starting the program on $display; the PNGs go to $out"
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u QUELMO_HOME HOME="$work/home" DISPLAY="$display" \
  QUELMO_CONFIG="$work/servers.json" "$ROOT/build/app/quelmo" >"$out/quelmo.log" 2>&1 &
program=$!

# A broker clock given here tells the walk which sessions run (the minute
# chart draws its line only inside them).
walk_args=()
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  if [ "${args[i]}" = "--clock" ]; then walk_args=(--broker-clock "${args[i + 1]}"); fi
done

set +e
DISPLAY="$display" python3 "$ROOT/scripts/walk.py" --out "$out" --pid "$program" "${walk_args[@]}"
rc=$?
set -e
cp "$work/broker.log" "$out/broker.log" 2>/dev/null || true
if [ "$rc" -eq 0 ]; then echo "walk.sh: every step passed; the PNGs are in $out"; fi
exit "$rc"
