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

# The keychain needs a D-Bus session; without one, run inside a fresh one.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${QUELMO_RUN_OWN_BUS:-}" ]; then
  export QUELMO_RUN_OWN_BUS=1
  exec dbus-run-session -- "$0" "$@" 2> >(grep -v "Failed to set fd limit" >&2)
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display to open the window on (run it on a desktop, or under xvfb-run)" >&2
  exit 1
fi

"$ROOT/scripts/setup.sh"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "run.sh: building the program and the development broker..."
cmake --build "$ROOT/build" -j "$JOBS" --target devbroker quelmo
# Without options the servers take the ports config/servers.json names.
if [ "$#" -eq 0 ]; then set -- --trade-port 9527 --short-port 9528 --http-port 8080; fi
cd "$ROOT"

work="$(mktemp -d)"
broker=""
keyring=""
program=""
stop() {
  # Run by a signal to this script: the program goes too.
  if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
    kill -TERM "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  fi
  if [ -n "$broker" ] && kill -0 "$broker" 2>/dev/null; then
    kill -TERM "$broker" 2>/dev/null || true
    wait "$broker" 2>/dev/null || true
    echo "run.sh: development broker stopped"
  fi
  if [ -n "$keyring" ]; then kill "$keyring" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

"$ROOT/build/devbroker/devbroker" "$@" >"$work/broker.log" 2>&1 &
broker=$!
line=""
for _ in $(seq 1 300); do
  line="$(grep -m1 '^devbroker trade=' "$work/broker.log" || true)"
  [ -n "$line" ] && break
  if ! kill -0 "$broker" 2>/dev/null; then
    echo "run.sh: the development broker did not start:" >&2
    cat "$work/broker.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$line" ]; then
  echo "run.sh: the development broker did not report its ports in 30 s" >&2
  cat "$work/broker.log" >&2
  exit 1
fi
echo "$line"

# The program's server settings: the broker's ports.
python3 - "$line" "$ROOT/config/servers.json" "$work/servers.json" <<'PY'
import json, sys
ports = dict(part.split("=", 1) for part in sys.argv[1].split()[1:])
config = json.load(open(sys.argv[2]))
def port(kind):
    return int(ports[kind].rsplit(":", 1)[1])
def host(kind):
    return ports[kind].rsplit(":", 1)[0]
config["loginPort"] = port("trade")
config["shortDataPort"] = port("short")
config["production"]["loginServers"] = [host("trade")] * 3
config["production"]["shortDataServer"] = host("short")
config["webHost"] = "http://%s:%d" % (host("http"), port("http"))
json.dump(config, open(sys.argv[3], "w"), indent=2)
PY

# A throwaway unlocked keyring when no Secret Service runs here.
has_keyring() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}
if ! has_keyring; then
  mkdir -m 700 "$work/keyring-runtime"
  printf '%s' "throwaway-$RANDOM$RANDOM" |
    XDG_DATA_HOME="$work/keyring" XDG_RUNTIME_DIR="$work/keyring-runtime" \
      gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  for _ in $(seq 1 50); do has_keyring && break; sleep 0.1; done
  echo "run.sh: no keyring running here: using a throwaway one for this session"
fi

echo "run.sh: starting the program; log in as demo / demo1234. Close its window to stop."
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
