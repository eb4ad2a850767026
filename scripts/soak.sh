#!/usr/bin/env bash
# A long session, measured: builds the program as run.sh does, starts a
# private X server (Xvfb), the development broker on free ports with the
# push interval asked for, its clock inside the Hong Kong market's morning
# session (so the day's minutes lie inside the sessions), and the program
# with a fresh home folder, logs in as the walk-through does
# (scripts/walk.py), then stays a set time on each screen asked for while
# sampling the program's resident memory, CPU time and voluntary context
# switches from /proc (scripts/soak.py). Prints a line per screen: MB per
# hour after the warm-up, % of one core, wakeups a second (all threads, and
# the main thread's), and the machine's load meanwhile. Not part of the test
# command. Nothing is built or written inside the checkout unless asked:
# the build goes to a folder of the user's cache, the pictures, samples and
# logs to a fresh folder under /tmp (both printed).
#
#   scripts/soak.sh                                  every screen, 15 minutes each
#   scripts/soak.sh --minutes 35 --warmup 5 --screens watch,quote-minute
#   scripts/soak.sh --push-ms 100 --minutes 30       the fast-push run
#   scripts/soak.sh --watch-rows 50 --screens watch  a watch list of 50 stocks
#   scripts/soak.sh --build build --out soak-out     the checkout's own build, results in the checkout
#   scripts/soak.sh --list                           the screens it knows
#
# Options: --push-ms N (the broker's quote push interval, default 1000),
# --minutes M (time on each screen, default 15), --warmup W (minutes left
# out of the memory slope, default 5), --interval S (seconds between
# samples, default 5), --screens a,b,... (default all), --watch-rows N
# (demo's watch list grown to N stocks), --out DIR (default a new folder
# under /tmp), --make DIR (build there, RelWithDebInfo as run.sh; default
# $XDG_CACHE_HOME/quelmo/soak-build), --build DIR (run the program and
# broker already built in DIR, e.g. a copy kept from an earlier commit, to
# compare; nothing is built), --clock YYYY-MM-DDTHH:MM (the broker's clock
# start, Hong Kong time; default 09:35 of the last weekday before today).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The keychain needs a D-Bus session; without one, run inside a fresh one.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${QUELMO_SOAK_OWN_BUS:-}" ]; then
  export QUELMO_SOAK_OWN_BUS=1
  exec dbus-run-session -- "$0" "$@" 2> >(grep -v "Failed to set fd limit" >&2)
fi

push_ms=1000
watch_rows=0
built=""
make_dir="${XDG_CACHE_HOME:-$HOME/.cache}/quelmo/soak-build"
out=""
clock=""
soak_args=()
while [ "$#" -gt 0 ]; do
  case "$1" in
    --push-ms) push_ms="$2"; shift 2 ;;
    --watch-rows) watch_rows="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --build) built="$(cd "$2" && pwd)"; shift 2 ;;
    --make) make_dir="$2"; shift 2 ;;
    --clock) clock="$2"; shift 2 ;;
    --minutes|--warmup|--interval|--screens) soak_args+=("$1" "$2"); shift 2 ;;
    --list) exec python3 "$ROOT/scripts/soak.py" --list ;;
    *) echo "soak.sh: unknown option $1 (see the head of scripts/soak.sh)" >&2; exit 2 ;;
  esac
done

install_missing soak.sh xdotool x11-apps
if [ -z "$built" ]; then
  "$ROOT/scripts/setup.sh"
  mkdir -p "$make_dir"
  make_dir="$(cd "$make_dir" && pwd)"
  echo "soak.sh: building the program and the development broker in $make_dir..."
  cmake -S "$ROOT" -B "$make_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$make_dir" -j "$JOBS" --target devbroker quelmo
  built="$make_dir"
fi
cd "$ROOT"
# walk.py is imported from scripts/: no byte-code folder left there.
export PYTHONDONTWRITEBYTECODE=1
if [ -z "$out" ]; then out="$(mktemp -d /tmp/quelmo-soak.XXXXXX)"; fi
if [ -z "$clock" ]; then
  # 09:35 in Hong Kong on the last weekday before today there: the morning
  # session has begun, so the minutes pushed from the start are the day's.
  clock="$(python3 -c '
import datetime
day = (datetime.datetime.utcnow() + datetime.timedelta(hours=8)).date() - datetime.timedelta(days=1)
while day.weekday() >= 5:
    day -= datetime.timedelta(days=1)
print(day.isoformat() + "T09:35")')"
fi

work="$(mktemp -d)"
session_name="soak.sh"
source "$ROOT/scripts/devsession.sh"
trap session_stop EXIT
trap 'exit 130' INT TERM

mkdir -p "$out"
rm -f "$out"/*.png "$out"/quelmo.log "$out"/broker.log "$out"/xvfb.log "$out"/samples.csv

session_start_xvfb "$out/xvfb.log"

# The market trades around the clock, so that every screen has its pushes
# however long the stay; the clock starts inside the day's first session.
broker_args=(--trade-port 0 --quote-port 0 --short-port 0 --http-port 0 --push-ms "$push_ms" --always-open
  --clock "$clock" --state "$work/broker-state.db" --fresh)
if [ "$watch_rows" -gt 0 ]; then
  # demo's watch list grown to the rows asked for, from the broker's universe.
  python3 - "$ROOT/devbroker/fixtures/accounts.json" "$ROOT/resources/universe.json" "$watch_rows" \
    "$work/accounts.json" <<'PY'
import json, sys
accounts = json.load(open(sys.argv[1]))
stocks = json.load(open(sys.argv[2]))["stocks"]
want = int(sys.argv[3])
demo = next(a for a in accounts["accounts"] if a["loginName"] == "demo")
codes = list(demo.get("watchList", []))[:want]
for s in stocks:
    if len(codes) >= want:
        break
    if s["code"] not in codes and not s["code"].startswith("BK") and s.get("warrantType", 0) == 0:
        codes.append(s["code"])
demo["watchList"] = codes
json.dump(accounts, open(sys.argv[4], "w"), ensure_ascii=False)
PY
  broker_args+=(--accounts "$work/accounts.json")
fi
session_start_broker "${broker_args[@]}"
session_start_keyring

mkdir -p "$work/home"
echo "soak.sh: starting the program on $display (pushes every $push_ms ms, the broker's clock from $clock" \
  "Hong Kong time); pictures and logs go to $out"
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u QUELMO_HOME HOME="$work/home" DISPLAY="$display" \
  QUELMO_CONFIG="$work/servers.json" "$built/app/quelmo" >"$out/quelmo.log" 2>&1 &
program=$!

set +e
DISPLAY="$display" python3 "$ROOT/scripts/soak.py" --out "$out" --pid "$program" --push-ms "$push_ms" \
  --watch-rows "$watch_rows" "${soak_args[@]}"
rc=$?
set -e
cp "$work/broker.log" "$out/broker.log" 2>/dev/null || true
echo "soak.sh: pictures, samples and logs in $out"
exit "$rc"
