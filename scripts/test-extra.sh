#!/usr/bin/env bash
# scripts/test-extra.sh [FUZZ-SECONDS]: the checks beyond the normal test suite.
#   1. the fuzz target for FUZZ-SECONDS (60 when not given), libFuzzer with ASan and UBSan;
#   2. the whole test suite once more, built with -DTVC_SANITIZE=ON (ASan and UBSan);
#   3. a conversion and a failed one under valgrind: no error, no leak.
# Build folders: build-fuzz, build-asan and build-valgrind in the repository, or the
# folders named by TVC_FUZZ_BUILD, TVC_ASAN_BUILD and TVC_VALGRIND_BUILD.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FUZZ_SECONDS=${1:-60}
ASAN_BUILD=${TVC_ASAN_BUILD:-$ROOT/build-asan}
VALGRIND_BUILD=${TVC_VALGRIND_BUILD:-$ROOT/build-valgrind}
JOBS=${TVC_JOBS:-2}

step() { printf '\n=== %s\n' "$*"; }

step "fuzzing for $FUZZ_SECONDS seconds"
"$ROOT/fuzz/run.sh" "$FUZZ_SECONDS"

step "the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$ROOT" -B "$ASAN_BUILD" -DTVC_SANITIZE=ON -DTVC_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$ASAN_BUILD" -j"$JOBS"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
  ctest --test-dir "$ASAN_BUILD" --output-on-failure -j"$JOBS"

step "valgrind"
cmake -S "$ROOT" -B "$VALGRIND_BUILD" -DTVC_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$VALGRIND_BUILD" -j"$JOBS" --target midi2tvc
sh "$ROOT/tests/fault/valgrind_run.sh" "$(command -v valgrind)" "$VALGRIND_BUILD/src/midi2tvc" "$ROOT/fuzz/corpus"

step "all extra checks passed"
