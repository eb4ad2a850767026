#!/usr/bin/env bash
# Runs a command with a private Secret Service: a D-Bus session of its own
# and an unlocked throwaway keyring in a temporary folder, both gone when the
# command ends. The keychain tests need it (they fail without one when
# QUELMO_TEST_KEYRING=1, which this sets, and skip otherwise).
#
#   scripts/with-test-keyring.sh ctest --test-dir build -R '^platform/Keychain'
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: $0 command [args...]" >&2
  exit 2
fi

# First pass: the same script again inside a fresh session bus.
if [ -z "${QUELMO_TEST_KEYRING_BUS:-}" ]; then
  export QUELMO_TEST_KEYRING_BUS=1
  # dbus-daemon complains that it may not raise its file limit: noise.
  exec dbus-run-session -- "$0" "$@" 2> >(grep -v "Failed to set fd limit" >&2)
fi

folder="$(mktemp -d)"
cleanup() { rm -rf "$folder"; }
trap cleanup EXIT
mkdir -m 700 "$folder/runtime"
# Only the daemon sees the temporary data and runtime folders: the keyring
# file goes there, and the command keeps its own environment. The daemon
# leaves with the session bus.
printf '%s' "throwaway-$RANDOM$RANDOM" |
  XDG_DATA_HOME="$folder/data" XDG_RUNTIME_DIR="$folder/runtime" \
    gnome-keyring-daemon --unlock --components=secrets >/dev/null

export QUELMO_TEST_KEYRING=1
# GLib's slice allocator keeps per-thread caches whose locking ThreadSanitizer
# cannot see (GLib is not instrumented); plain malloc instead, which it can.
export G_SLICE=always-malloc
"$@"
