#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build,
# then ASan+UBSan, the concurrent suites under ThreadSanitizer, and a bounded
# run of each fuzz target.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/setup.sh"
cd "$ROOT"

step() { echo; echo "== $*"; }

step "build (release with debug info)"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
step "tests"
ctest --test-dir build --output-on-failure -j "$JOBS"

# The sanitizer build covers the engine, the platform layer, the decoders and
# the development broker; the UI runs its tests in the plain build.
step "build (ASan+UBSan)"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DQUELMO_SANITIZE=address,undefined -DQUELMO_BUILD_BENCH=OFF -DQUELMO_BUILD_UI=OFF
cmake --build build-asan -j "$JOBS"
step "tests under ASan+UBSan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS"

step "build (ThreadSanitizer, concurrent suites)"
configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DQUELMO_SANITIZE=thread -DQUELMO_BUILD_BENCH=OFF
cmake --build build-tsan -j "$JOBS" --target concurrent_tests
step "concurrent tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -L concurrent

if compgen -G "$ROOT/fuzz/*.cpp" >/dev/null; then
  step "fuzz targets (bounded)"
  CC=clang-14 CXX=clang++-14 configure build-fuzz -DCMAKE_BUILD_TYPE=Debug -DQUELMO_FUZZ=ON
  cmake --build build-fuzz -j "$JOBS"
  FUZZ_SECONDS="${FUZZ_SECONDS:-30}"
  for f in build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name="$(basename "$f")"
    corpus="$ROOT/build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "$ROOT/fuzz/corpus/${name#fuzz_}" ] && seeds=("$ROOT/fuzz/corpus/${name#fuzz_}")
    echo "-- $name for ${FUZZ_SECONDS}s"
    "$f" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "$corpus" "${seeds[@]}" 2>"$ROOT/build-fuzz/$name.log" \
      || { tail -50 "$ROOT/build-fuzz/$name.log"; exit 1; }
  done
fi

echo
echo "all test stages passed"
