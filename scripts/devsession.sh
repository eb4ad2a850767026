# Shared by run.sh, walk.sh and soak.sh: the development broker in the
# background, the program's server settings pointed at its ports, a
# throwaway keyring where no Secret Service runs, and a private X server.
# Needs ROOT, and a private folder in $work; messages start with
# $session_name. Sets $broker, $broker_line, $keyring, $xserver and $display;
# session_stop ends what was started (and $program, if set).

broker=""
broker_line=""
keyring=""
program=""
xserver=""
display=""

# session_stop [quiet]: the program, the broker, the keyring, the folder.
session_stop() {
  if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
    kill -TERM "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  fi
  if [ -n "$broker" ] && kill -0 "$broker" 2>/dev/null; then
    kill -TERM "$broker" 2>/dev/null || true
    wait "$broker" 2>/dev/null || true
    echo "$session_name: development broker stopped"
  fi
  if [ -n "$keyring" ]; then kill "$keyring" 2>/dev/null || true; fi
  if [ -n "$xserver" ]; then kill "$xserver" 2>/dev/null || true; wait "$xserver" 2>/dev/null || true; fi
  rm -rf "$work"
}

# session_start_xvfb LOG: a display of its own, the first free number, as
# the server reports it; sets $display (":N").
session_start_xvfb() {
  Xvfb -displayfd 3 -screen 0 640x800x24 -nolisten tcp 3>"$work/display" 2>"$1" &
  xserver=$!
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ ! -s "$work/display" ]; then
    echo "$session_name: Xvfb did not start:" >&2
    cat "$1" >&2
    exit 1
  fi
  display=":$(tr -d '\n' <"$work/display")"
}

# session_start_broker BROKER-ARGS...: starts it (the one of $built, default
# build/) and waits for its ports line.
session_start_broker() {
  "${built:-$ROOT/build}/devbroker/devbroker" "$@" >"$work/broker.log" 2>&1 &
  broker=$!
  broker_line=""
  for _ in $(seq 1 300); do
    broker_line="$(grep -m1 '^devbroker trade=' "$work/broker.log" || true)"
    [ -n "$broker_line" ] && break
    if ! kill -0 "$broker" 2>/dev/null; then
      echo "$session_name: the development broker did not start:" >&2
      cat "$work/broker.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  if [ -z "$broker_line" ]; then
    echo "$session_name: the development broker did not report its ports in 30 s" >&2
    cat "$work/broker.log" >&2
    exit 1
  fi
  echo "$broker_line"

  # The program's server settings: the broker's ports.
  python3 - "$broker_line" "$ROOT/config/servers.json" "$work/servers.json" <<'PY'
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
}

# A throwaway unlocked keyring when no Secret Service runs here.
session_has_keyring() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}
session_start_keyring() {
  session_has_keyring && return 0
  mkdir -m 700 "$work/keyring-runtime"
  printf '%s' "throwaway-$RANDOM$RANDOM" |
    XDG_DATA_HOME="$work/keyring" XDG_RUNTIME_DIR="$work/keyring-runtime" \
      gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  for _ in $(seq 1 50); do session_has_keyring && break; sleep 0.1; done
  echo "$session_name: no keyring running here: using a throwaway one for this session"
}
