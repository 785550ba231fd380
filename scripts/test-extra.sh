#!/usr/bin/env bash
# scripts/test-extra.sh [FUZZ-SECONDS]: the checks beyond the normal test suite.
#   1. every fuzz target for FUZZ-SECONDS each (20 when not given), libFuzzer with ASan
#      and UBSan (the fuzz preset);
#   2. the whole test suite once more under ASan and UBSan (the asan preset);
#   3. a conversion and a failed one under valgrind, from the programs' own build (the
#      default preset): no error, no leak.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
FUZZ_SECONDS=${1:-20}
JOBS=${JOBS:-2}

step() { printf '\n=== %s\n' "$*"; }

step "fuzzing for $FUZZ_SECONDS seconds per target"
bash fuzz/run.sh "$FUZZ_SECONDS"

step "the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j"$JOBS"
ctest --preset asan -j"$JOBS"

step "valgrind"
cmake --preset default
cmake --build --preset default -j"$JOBS" --target midi2tvc
sh tests/fault/valgrind_run.sh "$(command -v valgrind)" build/src/midi2tvc fuzz/corpus/midi2tvc

step "all extra checks passed"
