#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: one clang ASan+UBSan
# build (which also checks each file's includes) for the suites of the
# platform, engine, decoders, development broker and user interface, a g++
# build of everything with the concurrent suites under ThreadSanitizer, and a
# bounded run of each fuzz target. Ends with the minutes of each stage beside
# the time budget. The suites run inside a private D-Bus session with a
# throwaway unlocked keyring (scripts/with-test-keyring.sh), never against the
# user's own.
#
# Builds go to build-asan/ and build-tsan/, apart from the build/ of
# scripts/run.sh, so neither undoes the other.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Minutes a full run may take on a fresh two-core machine without a compiler
# cache (see README): 30 on a quiet machine, 40 with its other cores busy.
BUDGET_MINUTES="${BUDGET_MINUTES:-30}"

STAGE_NAMES=()
STAGE_WALL=()
STAGE_CPU=()
RUN_START=$SECONDS
stage_name=""
stage_start=0
stage_cpu=0

# CPU seconds of every finished child of this shell (user + system), into
# CPU_NOW. `times` must run in this shell: a command substitution is a fresh
# process whose children have used nothing yet.
CPU_FILE="$(mktemp)"
# What this run wrote is newer than this mark.
touch "$CPU_FILE.start"
read_cpu() {
  times >"$CPU_FILE"
  CPU_NOW="$(python3 -c '
import re, sys
line = open(sys.argv[1]).read().splitlines()[-1]
total = 0.0
for m, s in re.findall(r"(\d+)m([\d.]+)s", line):
    total += int(m) * 60 + float(s)
print(f"{total:.1f}")' "$CPU_FILE")"
}

end_stage() {
  [ -n "$stage_name" ] || return 0
  read_cpu
  STAGE_NAMES+=("$stage_name")
  STAGE_WALL+=($((SECONDS - stage_start)))
  STAGE_CPU+=("$(python3 -c "print(f'{$CPU_NOW - $stage_cpu:.0f}')")")
  stage_name=""
}

stage() {
  end_stage
  stage_name="$*"
  stage_start=$SECONDS
  read_cpu
  stage_cpu="$CPU_NOW"
  echo
  echo "== $*"
}

report() {
  local rc=$?
  end_stage
  echo
  echo "== stage times (wall minutes, CPU minutes)"
  local i
  for i in "${!STAGE_NAMES[@]}"; do
    printf '%6.1f %7.1f  %s\n' "$(python3 -c "print(${STAGE_WALL[$i]}/60)")" \
      "$(python3 -c "print(${STAGE_CPU[$i]}/60)")" "${STAGE_NAMES[$i]}"
  done
  local total=$((SECONDS - RUN_START))
  read_cpu
  rm -f "$CPU_FILE"
  printf '%6.1f %7.1f  whole run, budget %d minutes (two cores, no compiler cache, quiet machine; 40 busy)\n' \
    "$(python3 -c "print($total/60)")" "$(python3 -c "print($CPU_NOW/60)")" "$BUDGET_MINUTES"
  if [ "$rc" -eq 0 ]; then echo "all test stages passed"; else why_failed; echo "FAILED (exit $rc)"; fi
  rm -f "$CPU_FILE.start"
}

# A failing suite's output sits in the middle of a long log; its verdict
# lines (sanitizer reports with their first frames, failed assertions) are
# repeated at the end, where a reader of the log's tail finds them.
why_failed() {
  local log
  for log in "$ROOT"/build-asan/Testing/Temporary/LastTest.log "$ROOT"/build-tsan/Testing/Temporary/LastTest.log; do
    [ -f "$log" ] && [ "$log" -nt "$CPU_FILE.start" ] || continue
    echo
    echo "== why: ${log#"$ROOT"/}"
    grep -a -A6 -E 'runtime error|ERROR: (Address|Leak|Thread|UndefinedBehavior)Sanitizer|WARNING: ThreadSanitizer|terminate called|Assertion .* failed|Failure$|^\[  FAILED  \]' "$log" \
      | grep -av -E ' (VERBOSE|INFO|WARN) ' | head -80 || true
  done
}
trap report EXIT

stage "setup"
"$ROOT/scripts/setup.sh"
cd "$ROOT"
# Each file includes only the layers below its own (the map and its edges are
# in the script), and only what its target links.
python3 "$ROOT/scripts/check-layers.py"
# Lines changed since .clang-format was set follow it; the guide's file:line
# anchors point at lines that exist.
"$ROOT/scripts/check-format.sh"
python3 "$ROOT/scripts/check-doc-anchors.py"
# The ThreadSanitizer build compiles each target as one batch (the ASan+UBSan
# build each suite program): same-named file-local functions, types or
# constants of a target would meet there.
python3 "$ROOT/scripts/check-unity-names.py"
# Colours are named once, in ui/uikit/Palette.h; no screen writes one out.
python3 "$ROOT/scripts/check-colours.py"

# Line tables only (sanitizer reports keep their lines): builds stay fast on
# small machines.
LINES_ONLY=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

# The test stages run with a private, unlocked Secret Service of their own
# (a D-Bus session and a throwaway keyring), so the keychain suites and the
# shell's run against the broker use a real keyring and never the user's.
WITH_KEYRING="$ROOT/scripts/with-test-keyring.sh"
# ctest runs each suite program as one process (or a few shards of one), its
# cases in an order shuffled by a seed taken from the commit: the same commit
# gives the same order on any machine, and a case that leans on what another
# left shows up as the commits go by. GTEST_RANDOM_SEED=N replays an order.
GTEST_RANDOM_SEED="${GTEST_RANDOM_SEED:-$(( (16#$(git -C "$ROOT" rev-parse --short=6 HEAD 2>/dev/null || echo 1) % 99999) + 1 ))}"
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED
echo "test order: GTEST_RANDOM_SEED=$GTEST_RANDOM_SEED"

# One clang build with ASan+UBSan (and coverage for the fuzzer) runs the
# suites of the platform, the engine, the decoders, the development broker
# and the user interface, then each fuzz target for a bounded time.
# It compiles the program, the broker and every library file by file, so a
# file that leans on a neighbour's includes fails here; each library
# precompiles the standard headers its files would each parse again (two
# fifths less compile time), so only our own includes stay checked file by
# file. Each suite program is one batch (unity build): the heavy headers are
# read once a program, and its files' includes are checked nowhere else.
# One build doing both costs a quarter less than a separate unoptimised
# file-by-file build beside a batched sanitizer one.
stage "build: ASan+UBSan (clang; libraries file by file, suites batched)"
CC=clang-14 CXX=clang++-14 configure build-asan -DCMAKE_BUILD_TYPE=Debug -DQUELMO_FUZZ=ON \
  -DQUELMO_UNITY=ON -DQUELMO_UNITY_LIBRARIES=OFF -DQUELMO_UNITY_BATCH=0 -DQUELMO_PCH=ON \
  -DQUELMO_BUILD_BENCH=OFF -DQUELMO_WEBENGINE=OFF "${LINES_ONLY[@]}" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld-14
cmake --build build-asan -j "$JOBS"
stage "tests: everything under ASan+UBSan"
# Many suites wait on their brokers and sockets part of the time: two
# programs a core keep the cores busy.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$WITH_KEYRING" ctest --no-tests=error --test-dir build-asan --output-on-failure -j "$((JOBS * 2))"

# g++ at -O2, as the default build (`-DCMAKE_BUILD_TYPE=RelWithDebInfo` with
# the system compiler) compiles: every library, the program, the broker, the
# concurrent suites and the benchmarks, so a warning only g++'s optimiser
# gives (such as a false -Warray-bounds) fails here and not on the next user's
# first build (scripts/run.sh builds the program and the broker). Only the
# concurrent suites run, under ThreadSanitizer (which works at -O2). The other
# suites ran under ASan+UBSan above, compiled by clang with warnings as errors;
# compiling them again with g++ would cost a quarter of the two-core budget
# and run nothing. The
# benchmarks compile here without instrumentation or debug info, while every
# library keeps both. lld links in half the time of the default linker.
stage "build: g++ -O2 with ThreadSanitizer (libraries, program, concurrent suites, benchmarks)"
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELMO_SANITIZE=thread -DQUELMO_SANITIZE_CONCURRENT_ONLY=ON \
  -DQUELMO_UNITY=ON -DQUELMO_UNITY_BATCH=0 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
cmake --build build-tsan -j "$JOBS" --target quelmo devbroker concurrent_tests benchmarks
stage "tests: concurrent suites under ThreadSanitizer"
# These cases spend much of their time waiting on their own threads, sockets
# and the broker: two per core keep the cores busy (a quarter less wall time).
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/sanitizers/glib-tsan.supp" \
  "$WITH_KEYRING" ctest --no-tests=error --test-dir build-tsan --output-on-failure -j "$((JOBS * 2))" -L concurrent

if compgen -G "$ROOT/fuzz/*.cpp" >/dev/null; then
  stage "fuzz targets (bounded)"
  # Every seed of the kept corpus is replayed first; the time left explores.
  # Longer runs: FUZZ_SECONDS=600 scripts/test.sh, or a target by hand.
  FUZZ_SECONDS="${FUZZ_SECONDS:-10}"
  # The targets run side by side, JOBS at a time, each for its full time.
  fuzz_one() {
    local f="$1" name corpus seeds=()
    name="$(basename "$f")"
    corpus="$ROOT/build-asan/corpus/$name"
    mkdir -p "$corpus"
    [ -d "$ROOT/fuzz/corpus/${name#fuzz_}" ] && seeds=("$ROOT/fuzz/corpus/${name#fuzz_}")
    if "$f" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "$corpus" "${seeds[@]}" \
        >"$ROOT/build-asan/$name.log" 2>&1; then
      echo "-- $name: ${FUZZ_SECONDS}s, no finding"
    else
      echo "-- $name FAILED"; tail -50 "$ROOT/build-asan/$name.log"; return 1
    fi
  }
  export -f fuzz_one
  export ROOT FUZZ_SECONDS
  printf '%s\n' build-asan/fuzz/fuzz_* | xargs -P "$JOBS" -I{} bash -c 'fuzz_one "$1"' _ {}
fi
