#!/usr/bin/env bash
# fuzz/run.sh [SECONDS]: builds the fuzz target with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs it for SECONDS (60 when not given) from the
# seed corpus, the inputs in fuzz/regress and the examples. Exits non-zero on any
# finding; the input that broke a check is left in the build folder's artifacts/.
# TVC_FUZZ_BUILD names the build folder (build-fuzz in the repository by default).
set -euo pipefail
SECONDS_TO_RUN=${1:-60}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${TVC_FUZZ_BUILD:-$ROOT/build-fuzz}
CXX=${TVC_FUZZ_CXX:-$(command -v clang++ || command -v clang++-14)}
FLAGS=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=all -Wall -Wextra -I"$ROOT/src" -I"$ROOT/libtvc" -I"$ROOT/tests"
       -I"$ROOT/fuzz")
SOURCES=("$ROOT"/fuzz/fuzz_midi2tvc.cpp "$ROOT"/fuzz/platform_mem.cpp "$ROOT"/fuzz/driver_in_process.cpp
         "$ROOT"/src/checkio.cpp "$ROOT"/src/listing.cpp "$ROOT"/tests/fixture.cpp "$ROOT"/libtvc/*.cpp)

mkdir -p "$OUT/obj" "$OUT/corpus" "$OUT/artifacts"
rm -f "$OUT"/artifacts/*
OBJECTS=()
for SOURCE in "${SOURCES[@]}"; do  # two at a time
  RELATIVE=${SOURCE#"$ROOT"/}
  OBJECTS+=("$OUT/obj/${RELATIVE//\//_}.o")
  "$CXX" "${FLAGS[@]}" -c "$SOURCE" -o "${OBJECTS[-1]}" &
  if [ $(( ${#OBJECTS[@]} % 2 )) -eq 0 ]; then wait -n; fi
done
while :; do  # the rest; a failed compile stops the script
  STATUS=0
  wait -n || STATUS=$?
  [ "$STATUS" -eq 127 ] && break  # no job left
  [ "$STATUS" -eq 0 ] || exit "$STATUS"
done
"$CXX" "${FLAGS[@]}" "${OBJECTS[@]}" -o "$OUT/fuzz_midi2tvc"

SEEDS=("$ROOT/fuzz/corpus" "$ROOT/fuzz/regress")
[ -d "$ROOT/examples" ] && SEEDS+=("$ROOT/examples")
STATUS=0
"$OUT/fuzz_midi2tvc" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$OUT/artifacts/" "$OUT/corpus" "${SEEDS[@]}" || STATUS=$?
if [ "$STATUS" -ne 0 ] || [ -n "$(ls -A "$OUT/artifacts")" ]; then
  echo "fuzz: a finding; keep it as a fixture: cp $OUT/artifacts/<file> $ROOT/fuzz/regress/<name>.mid" >&2
  exit 1
fi
echo "fuzz: no finding in $SECONDS_TO_RUN seconds"
