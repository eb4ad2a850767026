#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build,
# then ASan+UBSan, the concurrent suites under ThreadSanitizer, and a bounded
# run of each fuzz target.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$ROOT/scripts/setup.sh"
cd "$ROOT"

step() { echo; echo "== $*"; }

# Line tables only (sanitizer reports keep their lines) and -O1 for the plain
# build: builds stay fast on small machines.
LINES_ONLY=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

# The plain build: everything, with the tests of the user interface (the
# engine's suites run under the sanitizers below).
step "build (release with debug info)"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELMO_BUILD_ENGINE_TESTS=OFF "${LINES_ONLY[@]}"
cmake --build build -j "$JOBS"
step "tests (user interface)"
ctest --test-dir build --output-on-failure -j "$JOBS"

# One clang build with ASan+UBSan (and coverage for the fuzzer) runs the
# suites of the platform, the engine, the decoders and the development
# broker, then each fuzz target for a bounded time.
step "build (clang, ASan+UBSan, tests and fuzz targets)"
CC=clang-14 CXX=clang++-14 configure build-fuzz -DCMAKE_BUILD_TYPE=Debug -DQUELMO_FUZZ=ON "${LINES_ONLY[@]}" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld-14
cmake --build build-fuzz -j "$JOBS"
step "tests under ASan+UBSan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-fuzz --output-on-failure -j "$JOBS"

step "build (ThreadSanitizer, concurrent suites)"
configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DQUELMO_SANITIZE=thread -DQUELMO_BUILD_BENCH=OFF "${LINES_ONLY[@]}"
cmake --build build-tsan -j "$JOBS" --target concurrent_tests
step "concurrent tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -L concurrent

if compgen -G "$ROOT/fuzz/*.cpp" >/dev/null; then
  step "fuzz targets (bounded)"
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
