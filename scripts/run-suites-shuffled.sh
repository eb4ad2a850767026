#!/usr/bin/env bash
# Runs every suite program of a build as one process each, its cases shuffled
# and repeated, so a case that leans on what an earlier one left (or leaves
# something behind) fails here. A summary line per program and seed; the
# exit status is non-zero when any run failed.
#
#   scripts/run-suites-shuffled.sh build-asan            # seeds 1, 2 and 3
#   SUITES='^(kit|ipo)_' scripts/run-suites-shuffled.sh build-tsan 7
#
# Environment: REPEAT (rounds per run, 2), JOBS (programs side by side, 2),
# SUITES (a regular expression the program names must match), TIMEOUT
# (seconds a run may take, 1800), LOGS (folder of the logs, <build>/shuffled).
# Sanitizer options are the test command's unless already set.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ "$#" -lt 1 ]; then
  echo "usage: $0 <build-dir> [seed...]" >&2
  exit 2
fi

# One private keyring session for all the runs.
if [ -z "${QUELMO_TEST_KEYRING:-}" ]; then
  exec "$ROOT/scripts/with-test-keyring.sh" "$0" "$@"
fi

build="$(cd "$1" && pwd)"
shift
seeds=("$@")
[ "${#seeds[@]}" -gt 0 ] || seeds=(1 2 3)
export REPEAT="${REPEAT:-2}"
export TIMEOUT="${TIMEOUT:-1800}"
export LOGS="${LOGS:-$build/shuffled}"
mkdir -p "$LOGS"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/sanitizers/glib-tsan.supp}"

programs=()
while IFS= read -r p; do
  programs+=("$p")
done < <(find "$build/tests" -type f -perm -u+x -name '*_tests' | sort)
# A build that instruments only the concurrent suites leaves the others
# uninstrumented beside instrumented libraries, where the sanitizer misses
# their atomics and reports races that are not there: only the concurrent
# suites are its to run, as in the test command.
if grep -q '^QUELMO_SANITIZE_CONCURRENT_ONLY:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
  filtered=()
  for p in "${programs[@]}"; do
    if [[ "$(basename "$p")" == *_concurrent_tests ]]; then filtered+=("$p"); fi
  done
  programs=("${filtered[@]}")
fi
if [ -n "${SUITES:-}" ]; then
  filtered=()
  for p in "${programs[@]}"; do
    if [[ "$(basename "$p")" =~ $SUITES ]]; then filtered+=("$p"); fi
  done
  programs=("${filtered[@]}")
fi
if [ "${#programs[@]}" -eq 0 ]; then
  echo "no suite program under $build/tests" >&2
  exit 2
fi

run_one() {
  local program="$1" seed="$2" name log rc failed
  name="$(basename "$program")"
  log="$LOGS/$name.$seed.log"
  # The suites find their source files from their own folder, as under ctest.
  rc=0
  (cd "$(dirname "$program")" &&
    timeout "$TIMEOUT" "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_repeat="$REPEAT") \
    >"$log" 2>&1 || rc=$?
  failed="$(grep -c '^\[  FAILED  \] [A-Za-z0-9_/]*\.[A-Za-z0-9_/]* (' "$log" || true)"
  if [ "$rc" -eq 0 ]; then
    printf '%-32s seed %-5s passed\n' "$name" "$seed"
  else
    printf '%-32s seed %-5s FAILED (exit %s, %s failed cases; %s)\n' "$name" "$seed" "$rc" "$failed" "$log"
    return 1
  fi
}
export -f run_one

status=0
for seed in "${seeds[@]}"; do
  printf '%s\n' "${programs[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seed" || status=1
done
exit "$status"
